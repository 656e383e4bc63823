// Scratch memory accounting, the part shared by both builds: the per-test
// baseline, the ledger check, and the API over the platform's backend.
#include <string>
#include <vector>

#include "core/host_parts.h"
#include "faults/scratch_backend.h"
#include "simhost/faults.h"
#include "simhost/host.h"

namespace simhost {
namespace {

uint64_t gLiveAtReset = 0;

// The plan as made, numbered like the requests since Reset(), and the failures
// of plans cleared since: what FailedScratchRequests() answers from.
win32_standin::FailurePlan gPlan;
uint64_t gFailedUnderEarlierPlans = 0;

uint64_t FailedUnderPlan() {
  const uint64_t requests = scratch_backend::Requests();
  if (gPlan.failAt == 0 || requests < gPlan.failAt) return 0;
  return gPlan.mode == FailureMode::Once ? 1 : requests - gPlan.failAt + 1;
}

void ForgetPlan() {
  gFailedUnderEarlierPlans += FailedUnderPlan();
  gPlan = win32_standin::FailurePlan{};
}

}  // namespace

bool InterceptScratchMemory(void* module) { return scratch_backend::Intercept(module); }

void FailScratchRequest(uint64_t nth, FailureMode mode) {
  ForgetPlan();
  win32_standin::PlanFailure(gPlan, scratch_backend::Requests(), nth, mode);
  scratch_backend::Fail(nth, mode);
}

void ClearScratchFailure() {
  ForgetPlan();
  scratch_backend::ClearFailure();
}

uint64_t ScratchRequests() { return scratch_backend::Requests(); }

uint64_t FailedScratchRequests() { return gFailedUnderEarlierPlans + FailedUnderPlan(); }

std::vector<uint64_t> RecentScratchRequestSizes() { return scratch_backend::RecentRequestSizes(); }

int64_t LiveScratchBlocks() {
  return static_cast<int64_t>(scratch_backend::LiveBlocks()) - static_cast<int64_t>(gLiveAtReset);
}

void ResetScratchMemory() {
  scratch_backend::ClearFailure();
  scratch_backend::ResetRequests();
  gPlan = win32_standin::FailurePlan{};
  gFailedUnderEarlierPlans = 0;
  gLiveAtReset = scratch_backend::LiveBlocks();
}

void CheckScratchMemory(std::vector<std::string>& problems) {
  const int64_t live = LiveScratchBlocks();
  if (live != 0) problems.push_back("scratch blocks alive: " + std::to_string(live));
}

}  // namespace simhost
