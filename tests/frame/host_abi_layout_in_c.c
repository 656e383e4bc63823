/* The interface's records as a C compiler reads them from frame/host_abi.h: the
   size of each and the offset of its last field, for the C++ side of the test
   to compare with its own. */
#include "host_abi_layout_in_c.h"

#include "frame/host_abi.h"

const struct RecordLayout kRecordLayoutsInC[] = {
    {"PropertyDefinition", sizeof(PropertyDefinition), offsetof(PropertyDefinition, reserved1)},
    {"MethodDefinition", sizeof(MethodDefinition), offsetof(MethodDefinition, flags)},
    {"EventDefinition", sizeof(EventDefinition), offsetof(EventDefinition, reserved)},
    {"ConstantDefinition", sizeof(ConstantDefinition), offsetof(ConstantDefinition, reserved)},
    {"ClassDefinition", sizeof(ClassDefinition), offsetof(ClassDefinition, classMethodCount)},
    {"ModuleDefinition", sizeof(ModuleDefinition), offsetof(ModuleDefinition, reserved)},
};
const int kRecordLayoutInCCount = (int)(sizeof kRecordLayoutsInC / sizeof kRecordLayoutsInC[0]);
