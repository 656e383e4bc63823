// Instances: PluginNewInstance and project code's New, the instance data of
// registered classes, their constructors and destructors, and the host's own
// access to properties kept in the data.
#include <cctype>
#include <cstring>
#include <map>
#include <memory>

#include "classes/class_chain.h"
#include "core/host_parts.h"
#include "simhost/faults.h"
#include "simhost/instances.h"

namespace simhost {
namespace {

// A chain longer than this is taken for a cycle of superclass names.
constexpr size_t kLongestChain = 64;

// One class's share of an instance's data: its bytes are sized by that class's instanceDataSize
// and start zero-filled.
struct ClassData {
  std::string className;
  std::vector<unsigned char> bytes;
};

// Everything ResetInstances discards in one assignment.
struct InstanceState {
  // Per instance, the data of each class of its chain, nearest first.
  std::map<const void*, std::vector<ClassData>> data;
  std::vector<std::string> unknownClasses;  // PluginNewInstance answers null for these
};

// A function-local static, created on its first use.
InstanceState& State() {
  static InstanceState state;
  return state;
}

std::map<const void*, std::vector<ClassData>>& InstanceData() { return State().data; }

bool IsUnknownClass(const std::string& name) {
  for (const std::string& unknown : State().unknownClasses) {
    if (unknown == name) return true;
  }
  return false;
}

// The call is recorded before any check, so even failed or refused calls appear in the record, and
// a null name is recorded as an empty string. An injected failure is tested before the null and
// unknown-class checks.
HostObject NewInstanceEntry(const char* className) {
  const std::string name = className == nullptr ? std::string() : std::string(className);
  RecordCall("PluginNewInstance", {name});
  if (CallFails("PluginNewInstance")) return nullptr;
  if (className == nullptr || IsUnknownClass(name)) return nullptr;
  return NewInstance(name);
}

// Only Class registrations count, and the first one with the name wins, so later duplicates are
// never reached.
const Registration* FindClass(const std::string& name) {
  for (const Registration& r : Registrations()) {
    if (r.kind == RegistrationKind::Class && r.name == name) return &r;
  }
  return nullptr;
}

// Classes without a constructor or destructor have a null function here and are skipped.
void CallLifecycleFunction(PluginFunction function, HostObject instance) {
  if (function != nullptr) reinterpret_cast<void(KWZ_CDECL*)(HostObject)>(function)(instance);
}

// Runs destructors nearest class first, the reverse of construction, and only then drops the data,
// so each destructor can still see every class's bytes. The chain is looked up again by class name
// at destruction time.
void DestroyInstance(HostObject instance) {
  for (const Registration* r : ClassChain(ClassNameOf(instance))) {
    CallLifecycleFunction(r->destructorFunction, instance);
  }
  InstanceData().erase(instance);
}

// Case-insensitive, so "Integer" and "INTEGER" both match.
bool IsIntegerType(const std::string& type) {
  std::string lowered = type;
  for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lowered == "integer";
}

// The 4 bytes of the integer property name in instance's data, or null (and a
// ledger problem) where the host could not reach them itself.
unsigned char* IntegerPropertyBytes(HostObject instance, const std::string& name) {
  auto data = InstanceData().find(instance);
  if (data == InstanceData().end() || !IsAlive(instance)) {
    LedgerProblem("property " + name + " of something that is not a live instance of a registered class");
    return nullptr;
  }
  // Nearest class first, so a property in a subclass hides one of the same name in a superclass.
  for (ClassData& classData : data->second) {
    const Registration* r = FindClass(classData.className);
    // A class whose registration can no longer be found is skipped.
    if (r == nullptr) continue;
    for (const CapturedProperty& property : r->properties) {
      if (property.name != name) continue;
      if (!IsIntegerType(property.type) || property.getter != kHostAccessor || property.setter != kHostAccessor) {
        LedgerProblem("property " + name + " of " + r->name + " is not an integer the host keeps itself");
        return nullptr;
      }
      // param is the property's byte offset in its class's data. With 8 bytes, param 4 needs bytes
      // 4..7 and fits, while param 5 would need byte 8 and is refused.
      if (property.param < 0 || static_cast<size_t>(property.param) + 4 > classData.bytes.size()) {
        LedgerProblem("property " + name + " of " + r->name + " lies outside its instance data");
        return nullptr;
      }
      return classData.bytes.data() + property.param;
    }
  }
  LedgerProblem("no property " + name + " in class " + ClassNameOf(instance));
  return nullptr;
}

}  // namespace

void DefineInstanceEntries() { DefineEntry("PluginNewInstance", &NewInstanceEntry); }

// Drops all instance data and unknown classes without running any destructor.
void ResetInstances() { State() = InstanceState{}; }

// Repeated names are harmless, because IsUnknownClass only asks whether a name is present.
void SetUnknownClass(const std::string& className) { State().unknownClasses.push_back(className); }

// Nearest class first, following superclassName until a name has no Class registration. A cycle
// such as A→B→A stops at kLongestChain entries instead of looping.
std::vector<const Registration*> ClassChain(const std::string& className) {
  std::vector<const Registration*> chain;
  for (const Registration* r = FindClass(className); r != nullptr && chain.size() < kLongestChain;
       r = r->superclassName ? FindClass(*r->superclassName) : nullptr) {
    chain.push_back(r);
  }
  return chain;
}

// An unregistered class gets a plain object with no data and no destructor callback. Only classes
// found in the chain get data and lifecycle calls.
HostObject NewInstance(const std::string& className) {
  const std::vector<const Registration*> chain = ClassChain(className);
  if (chain.empty()) return CreateObject(ObjectKind::Instance, className);
  // The destructors need the handle, which exists only once the object does.
  auto self = std::make_shared<HostObject>(nullptr);
  // The callback reads *self when it runs, so it sees the handle stored on the next line. Sharing
  // the pointer keeps every copy of the lambda on that same slot.
  HostObject instance = CreateObject(ObjectKind::Instance, className, [self] { DestroyInstance(*self); });
  *self = instance;
  // operator[] creates the entry that DestroyInstance later erases.
  std::vector<ClassData>& data = InstanceData()[instance];
  // One block per class, in chain order. A zero or negative instanceDataSize gives an empty block.
  for (const Registration* r : chain) {
    data.push_back(
        {r->name, std::vector<unsigned char>(r->instanceDataSize > 0 ? static_cast<size_t>(r->instanceDataSize) : 0)});
  }
  // Constructors run from the topmost superclass down to the class itself, and only after every
  // class's block exists.
  for (auto r = chain.rbegin(); r != chain.rend(); ++r) CallLifecycleFunction((*r)->constructorFunction, instance);
  return instance;
}

// memcpy reads the 4 bytes at any alignment, in the host's byte order.
std::optional<int32_t> ReadIntegerProperty(HostObject instance, const std::string& name) {
  const unsigned char* bytes = IntegerPropertyBytes(instance, name);
  if (bytes == nullptr) return std::nullopt;
  int32_t value = 0;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

bool AssignIntegerProperty(HostObject instance, const std::string& name, int32_t value) {
  unsigned char* bytes = IntegerPropertyBytes(instance, name);
  if (bytes == nullptr) return false;
  std::memcpy(bytes, &value, sizeof value);
  return true;
}

// Empty for an instance without data or a class outside its chain. A class with no data answers 0,
// not empty.
std::optional<size_t> InstanceDataSize(HostObject instance, const std::string& className) {
  auto data = InstanceData().find(instance);
  if (data == InstanceData().end()) return std::nullopt;
  for (const ClassData& classData : data->second) {
    if (classData.className == className) return classData.bytes.size();
  }
  return std::nullopt;
}

}  // namespace simhost
