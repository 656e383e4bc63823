// The entry table and the call wrappers. Each wrapper finds its entry through
// BoundEntry, which applies the lazy binding rule, and then either calls through
// the cached address, as a HostFunction of the entry's signature, with its
// arguments unchanged, or yields its fallback.
#include "frame/host_entries.h"

#include <cstring>

namespace {

// Written once, by REALPluginMain; never cleared.
HostResolver gHostResolver = nullptr;

// Each enumerator indexes gEntries, so its order must match the table's names one for one:
// kLockPictureDescriptionTyped (2) pairs with "REALLockPictureDescription" and
// kLockPictureDescription (3) with "lockPictureDescription". kEntryCount, 20, sizes the table and
// bounds the scan in HostOffersEntry and the range of HostEntryName.
enum EntryIndex {
  kLockObject,
  kUnlockObject,
  kLockPictureDescriptionTyped,
  kLockPictureDescription,
  kUnlockPictureDescription,
  kNewPicture,
  kPictureGraphicsGetter,
  kLoadObjectMethod,
  kGetPropValueInt,
  kPictureClearCache,
  kRegisterClassExtension,
  kRegisterClass,
  kRegisterModule,
  kNewInstance,
  kBuildString,
  kSetStringEncoding,
  kSetPropValueString,
  kRaiseException,
  kUnlockString,
  kCreateBoundedArray,
  kEntryCount
};

// Each slot is written by BoundEntry alone, once, while it is still null.
HostEntry gEntries[kEntryCount] = {
    {"REALLockObject", nullptr},
    {"REALUnlockObject", nullptr},
    {"REALLockPictureDescription", nullptr},
    {"lockPictureDescription", nullptr},
    {"unlockPictureDescription", nullptr},
    {"newPicture", nullptr},
    {"pluginPictureGraphicsGetter", nullptr},
    {"REALLoadObjectMethod", nullptr},
    {"REALGetPropValueInt", nullptr},
    {"REALPictureClearCache", nullptr},
    {"PluginRegisterClassExtension", nullptr},
    {"PluginRegisterClass", nullptr},
    {"PluginRegisterModule", nullptr},
    {"PluginNewInstance", nullptr},
    {"REALBuildString", nullptr},
    {"REALSetStringEncoding", nullptr},
    {"REALSetPropValueString", nullptr},
    {"RuntimeRaiseException", nullptr},
    {"REALUnlockString", nullptr},
    {"RuntimeArrayCreateSingleDimBoundedArray", nullptr},
};

// The entry's address as a function of type Function, binding it on first use;
// null while the host does not offer it.
template <typename Function>
Function BoundEntry(EntryIndex index) {
  // A reference, so the address found is written into the table slot itself and later calls skip
  // the resolver.
  HostEntry& entry = gEntries[index];
  // Only a null slot asks the resolver, so an entry the host lacks is asked for again on every
  // call, while a found address is never replaced. Before StoreHostResolver runs, AskHostResolver
  // answers null and nothing is cached.
  if (entry.address == nullptr) {
    entry.address = AskHostResolver(entry.name);
  }
  // The table keeps only an untyped address; each wrapper's template argument is the one place
  // that entry's signature is written down.
  return reinterpret_cast<Function>(entry.address);
}

}  // namespace

// Entries bind lazily through this resolver. Storing another one later leaves addresses already
// cached in place.
void StoreHostResolver(HostResolver resolver) { gHostResolver = resolver; }

// Uncached: REALPluginMain and ReadHostVersion use it directly for names outside the table, and
// each such call asks the resolver again.
void* AskHostResolver(const char* entryName) { return gHostResolver != nullptr ? gHostResolver(entryName) : nullptr; }

// Only names in the table are recognised. Any other name, or null, answers false even if the
// resolver knows it. A recognised name is bound as a side effect, so a later wrapper call finds it
// cached.
bool HostOffersEntry(const char* entryName) {
  if (entryName == nullptr) return false;
  for (int index = 0; index < kEntryCount; ++index) {
    if (std::strcmp(gEntries[index].name, entryName) == 0) {
      // Bound as void* because only the address's nullness is tested here.
      return BoundEntry<void*>(static_cast<EntryIndex>(index)) != nullptr;
    }
  }
  return false;
}

int HostEntryCount() { return kEntryCount; }

// Index 19 gives "RuntimeArrayCreateSingleDimBoundedArray". A negative index, or 20 and above,
// gives null.
const char* HostEntryName(int index) { return index >= 0 && index < kEntryCount ? gEntries[index].name : nullptr; }

// Void wrappers do nothing when the host lacks the entry, so the caller cannot tell the call was
// skipped.
void REALLockObject(HostObject object) {
  if (auto call = BoundEntry<HostFunction<void, HostObject>>(kLockObject)) call(object);
}

void REALUnlockObject(HostObject object) {
  if (auto call = BoundEntry<HostFunction<void, HostObject>>(kUnlockObject)) call(object);
}

// Bool wrappers answer false when the entry is missing, the same answer as the host's own failure.
// The && keeps the null pointer from being called.
bool REALLockPictureDescription(HostObject picture, HostPictureDescription description, int32_t type) {
  auto call = BoundEntry<HostFunction<bool, HostObject, HostPictureDescription, int32_t>>(kLockPictureDescriptionTyped);
  return call != nullptr && call(picture, description, type);
}

void lockPictureDescription(HostObject picture, HostPictureDescription description) {
  if (auto call = BoundEntry<HostFunction<void, HostObject, HostPictureDescription>>(kLockPictureDescription)) {
    call(picture, description);
  }
}

void unlockPictureDescription(HostObject picture) {
  if (auto call = BoundEntry<HostFunction<void, HostObject>>(kUnlockPictureDescription)) call(picture);
}

// Object wrappers answer nullptr when the entry is missing, which cannot be told apart from the
// host returning nil.
HostObject newPicture(int32_t width, int32_t height, int32_t depth) {
  auto call = BoundEntry<HostFunction<HostObject, int32_t, int32_t, int32_t>>(kNewPicture);
  return call != nullptr ? call(width, height, depth) : nullptr;
}

HostObject pluginPictureGraphicsGetter(HostObject picture) {
  auto call = BoundEntry<HostFunction<HostObject, HostObject>>(kPictureGraphicsGetter);
  return call != nullptr ? call(picture) : nullptr;
}

void* REALLoadObjectMethod(HostObject object, const char* declaration) {
  auto call = BoundEntry<HostFunction<void*, HostObject, const char*>>(kLoadObjectMethod);
  return call != nullptr ? call(object, declaration) : nullptr;
}

bool REALGetPropValueInt(HostObject object, const char* propertyName, int32_t* value) {
  auto call = BoundEntry<HostFunction<bool, HostObject, const char*, int32_t*>>(kGetPropValueInt);
  return call != nullptr && call(object, propertyName, value);
}

void REALPictureClearCache(HostObject picture) {
  if (auto call = BoundEntry<HostFunction<void, HostObject>>(kPictureClearCache)) call(picture);
}

void PluginRegisterClassExtension(ClassDefinition* definition) {
  if (auto call = BoundEntry<HostFunction<void, ClassDefinition*>>(kRegisterClassExtension)) call(definition);
}

// RegisterClassAligned ends here. A host without PluginRegisterClass drops the registration
// without any report.
void PluginRegisterClass(ClassDefinition* definition) {
  if (auto call = BoundEntry<HostFunction<void, ClassDefinition*>>(kRegisterClass)) call(definition);
}

void PluginRegisterModule(ModuleDefinition* definition) {
  if (auto call = BoundEntry<HostFunction<void, ModuleDefinition*>>(kRegisterModule)) call(definition);
}

HostObject PluginNewInstance(const char* className) {
  auto call = BoundEntry<HostFunction<HostObject, const char*>>(kNewInstance);
  return call != nullptr ? call(className) : nullptr;
}

// The pointer and count go to the host exactly as given; nothing here checks them.
HostString REALBuildString(const char* bytes, int32_t byteCount) {
  auto call = BoundEntry<HostFunction<HostString, const char*, int32_t>>(kBuildString);
  return call != nullptr ? call(bytes, byteCount) : nullptr;
}

void REALSetStringEncoding(HostString text, uint32_t encoding) {
  if (auto call = BoundEntry<HostFunction<void, HostString, uint32_t>>(kSetStringEncoding)) call(text, encoding);
}

bool REALSetPropValueString(HostObject object, const char* propertyName, HostString text) {
  auto call = BoundEntry<HostFunction<bool, HostObject, const char*, HostString>>(kSetPropValueString);
  return call != nullptr && call(object, propertyName, text);
}

void RuntimeRaiseException(HostObject exception) {
  if (auto call = BoundEntry<HostFunction<void, HostObject>>(kRaiseException)) call(exception);
}

void REALUnlockString(HostString text) {
  if (auto call = BoundEntry<HostFunction<void, HostString>>(kUnlockString)) call(text);
}

HostObject RuntimeArrayCreateSingleDimBoundedArray(int32_t elementType, int32_t upperBound) {
  auto call = BoundEntry<HostFunction<HostObject, int32_t, int32_t>>(kCreateBoundedArray);
  return call != nullptr ? call(elementType, upperBound) : nullptr;
}
