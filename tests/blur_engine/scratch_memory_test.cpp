// The simulated host's scratch memory accounting itself, in this build's
// GlobalAlloc (our stand-in natively, kernel32 under Wine).
#include <gtest/gtest.h>

#include <cstdint>

#include "blur/win32.h"
#include "simhost/faults.h"
#include "simhost/host.h"

namespace {

class ScratchMemory : public ::testing::Test {
 protected:
  // SetUp asserts that the interception is in place before anything else, and Reset then brings
  // the request and live-block counts to 0, so each test's expected counts start from nothing.
  void SetUp() override {
    ASSERT_TRUE(simhost::InterceptScratchMemory());
    simhost::Reset();
  }
  // Drops any failure plan so that a refusal planned by one test cannot refuse requests in the
  // next.
  void TearDown() override { simhost::ClearScratchFailure(); }
};

bool AllZero(const void* block, size_t bytes) {
  const auto* p = static_cast<const unsigned char*>(block);
  for (size_t i = 0; i < bytes; ++i) {
    if (p[i] != 0) return false;
  }
  return true;
}

TEST_F(ScratchMemory, CountsRequestsAndLiveBlocks) {
  HGLOBAL a = GlobalAlloc(GMEM_ZEROINIT, 64);
  HGLOBAL b = GlobalAlloc(GMEM_ZEROINIT, 128);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(simhost::ScratchRequests(), 2u);
  EXPECT_EQ(simhost::LiveScratchBlocks(), 2);
  // GlobalFree yields null when it succeeds, following the Win32 convention these expectations
  // use.
  EXPECT_EQ(GlobalFree(a), nullptr);
  EXPECT_EQ(simhost::LiveScratchBlocks(), 1);
  EXPECT_EQ(GlobalFree(b), nullptr);
  EXPECT_EQ(simhost::LiveScratchBlocks(), 0);
  // Frees are not requests: the count stays at the two allocations.
  EXPECT_EQ(simhost::ScratchRequests(), 2u);
}

TEST_F(ScratchMemory, ZeroInitBlocksAreZeroEvenWhereMemoryWasUsedBefore) {
  for (int round = 0; round < 3; ++round) {
    void* block = GlobalAlloc(GMEM_ZEROINIT, 4096);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(AllZero(block, 4096));
    // Dirties a byte so that, if the next round is handed the same memory, only GMEM_ZEROINIT
    // clearing it keeps AllZero true.
    static_cast<unsigned char*>(block)[100] = 0xFF;
    GlobalFree(block);
  }
}

TEST_F(ScratchMemory, AOnceFailureRefusesOnlyTheNthRequest) {
  simhost::FailScratchRequest(2, simhost::FailureMode::Once);
  HGLOBAL first = GlobalAlloc(GMEM_ZEROINIT, 16);
  HGLOBAL second = GlobalAlloc(GMEM_ZEROINIT, 16);
  HGLOBAL third = GlobalAlloc(GMEM_ZEROINIT, 16);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(second, nullptr);
  EXPECT_NE(third, nullptr);
  // The refused request made no block, so only first and third are live.
  EXPECT_EQ(simhost::LiveScratchBlocks(), 2);
  GlobalFree(first);
  GlobalFree(third);
}

TEST_F(ScratchMemory, AFromThenOnFailureRefusesTheNthAndEveryLaterRequest) {
  simhost::FailScratchRequest(2, simhost::FailureMode::FromThenOn);
  HGLOBAL first = GlobalAlloc(GMEM_ZEROINIT, 16);
  EXPECT_NE(first, nullptr);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(GlobalAlloc(GMEM_ZEROINIT, 16), nullptr);
  simhost::ClearScratchFailure();
  HGLOBAL later = GlobalAlloc(GMEM_ZEROINIT, 16);
  EXPECT_NE(later, nullptr);
  // Refused requests are counted too: 5 is the first, the three refused and the later one.
  EXPECT_EQ(simhost::ScratchRequests(), 5u);
  GlobalFree(first);
  GlobalFree(later);
}

TEST_F(ScratchMemory, ResetCountsAnewAndTheLedgerNamesABlockLeftAlive) {
  HGLOBAL block = GlobalAlloc(GMEM_ZEROINIT, 8);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(simhost::LedgerReport().size(), 1u);
  simhost::Reset();
  EXPECT_EQ(simhost::ScratchRequests(), 0u);
  EXPECT_EQ(simhost::LiveScratchBlocks(), 0);
  EXPECT_TRUE(simhost::LedgerReport().empty());
  GlobalFree(block);  // a block from before Reset()
  // Reset zeroed the live count, so freeing a block made before it drives the count to -1; the
  // second Reset puts it back to 0.
  EXPECT_EQ(simhost::LiveScratchBlocks(), -1);
  simhost::Reset();
}

}  // namespace
