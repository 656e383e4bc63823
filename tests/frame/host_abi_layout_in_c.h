/* What host_abi_layout_in_c.c, compiled as C, found of each record. */
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// Each record with its last field; X(record, field) for each, so that the C and
// the C++ side list the same records from one list.
#define KWZ_RECORDS_AND_LAST_FIELDS(X) \
  X(PropertyDefinition, reserved1)     \
  X(MethodDefinition, flags)           \
  X(EventDefinition, reserved)         \
  X(ConstantDefinition, reserved)      \
  X(ClassDefinition, classMethodCount) \
  X(ModuleDefinition, reserved)

#define KWZ_RECORD_LAYOUT(record, field) {#record, sizeof(record), offsetof(record, field)},

struct RecordLayout {
  const char* name;
  size_t size;
  size_t lastFieldOffset;
};

extern const struct RecordLayout kRecordLayoutsInC[];
extern const int kRecordLayoutInCCount;

#ifdef __cplusplus
}
#endif
