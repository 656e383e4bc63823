// The records of frame/host_abi.h read by a C compiler have the layout the C++
// side has: the same size and the same offset of their last field each.
#include <gtest/gtest.h>

#include <cstddef>
#include <iterator>
#include <string>

#include "frame/host_abi.h"
#include "host_abi_layout_in_c.h"

namespace {

const RecordLayout kRecordLayoutsInCxx[] = {KWZ_RECORDS_AND_LAST_FIELDS(KWZ_RECORD_LAYOUT)};

TEST(HostAbiInC, EveryRecordHasTheLayoutCxxGivesIt) {
  ASSERT_EQ(static_cast<size_t>(kRecordLayoutInCCount), std::size(kRecordLayoutsInCxx));
  for (int i = 0; i < kRecordLayoutInCCount; ++i) {
    const RecordLayout& c = kRecordLayoutsInC[i];
    const RecordLayout& cxx = kRecordLayoutsInCxx[i];
    SCOPED_TRACE(cxx.name);
    EXPECT_EQ(std::string(c.name), cxx.name);
    EXPECT_EQ(c.size, cxx.size);
    EXPECT_EQ(c.lastFieldOffset, cxx.lastFieldOffset);
  }
}

}  // namespace
