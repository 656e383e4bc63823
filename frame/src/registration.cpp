// RegisterClassAligned, AdaptFlagWord and AdaptFlagsToHost.
#include "frame/registration.h"

#include "frame/host_entries.h"
#include "frame/plugin_entry.h"

namespace {

// Compared as a double against HostVersion, so a host reporting exactly 2010.029 qualifies.
constexpr double kFlagAdaptationVersion = 2010.029;

template <typename Record>
void AdaptListFlags(Record* records, int32_t count) {
  // A negative count such as -1 is treated like an empty list, so the loop never runs with a bad
  // bound.
  if (records == nullptr || count <= 0) return;
  for (int32_t i = 0; i < count; ++i) {
    records[i].flags = AdaptFlagWord(records[i].flags);
  }
}

}  // namespace

void RegisterClassAligned(ClassDefinition* definition) {
  // Computed in 64 bits: a size near the 32-bit limit must not wrap into a small one.
  const int64_t size = definition->instanceDataSize;
  // This adds the distance up to the next multiple of 16. Size 20 gives 20 + 12 = 32, and 32 stays
  // 32. A negative size such as -5 gives -5 + 5 = 0, because % keeps the sign. INT32_MAX would
  // round to 2147483648, which fails the test below and is left as it is.
  const int64_t rounded = size + (16 - size % 16) % 16;
  if (rounded <= INT32_MAX) {
    definition->instanceDataSize = static_cast<int32_t>(rounded);
  }
  PluginRegisterClass(definition);
}

uint32_t AdaptFlagWord(uint32_t flags) {
  // A word with neither request bit returns before HostVersion is read.
  if ((flags & (kFlagAsksFor04 | kFlagAsksFor08)) == 0) return flags;
  if (!(HostVersion >= kFlagAdaptationVersion)) return flags;  // older host, or NaN
  // For example, 0x40000 becomes 0x40004 and 0xC0000 becomes 0xC000C.
  if ((flags & kFlagAsksFor04) != 0) flags |= kFlag04;
  if ((flags & kFlagAsksFor08) != 0) flags |= kFlag08;
  return flags;
}

// Events and constants keep their words. HostVersion must already be read, which REALPluginMain
// ensures by calling ReadHostVersion before RegisterDefinitions.
void AdaptFlagsToHost(ClassDefinition* definition) {
  definition->flags = AdaptFlagWord(definition->flags);
  AdaptListFlags(definition->methods, definition->methodCount);
  AdaptListFlags(definition->classMethods, definition->classMethodCount);
  AdaptListFlags(definition->properties, definition->propertyCount);
  AdaptListFlags(definition->classProperties, definition->classPropertyCount);
}
