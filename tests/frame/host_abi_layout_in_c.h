/* What host_abi_layout_in_c.c, compiled as C, found of each record. */
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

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
