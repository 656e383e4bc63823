/* The interface's records as a C compiler reads them from frame/host_abi.h: the
   size of each and the offset of its last field, for the C++ side of the test
   to compare with its own. */
#include "host_abi_layout_in_c.h"

#include "frame/host_abi.h"

const struct RecordLayout kRecordLayoutsInC[] = {KWZ_RECORDS_AND_LAST_FIELDS(KWZ_RECORD_LAYOUT)};
const int kRecordLayoutInCCount = (int)(sizeof kRecordLayoutsInC / sizeof kRecordLayoutsInC[0]);
