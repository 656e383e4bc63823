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

}  // namespace

bool InterceptScratchMemory(void* module) { return scratch_backend::Intercept(module); }

void FailScratchRequest(uint64_t nth, FailureMode mode) { scratch_backend::Fail(nth, mode); }

void ClearScratchFailure() { scratch_backend::ClearFailure(); }

uint64_t ScratchRequests() { return scratch_backend::Requests(); }

int64_t LiveScratchBlocks() {
  return static_cast<int64_t>(scratch_backend::LiveBlocks()) - static_cast<int64_t>(gLiveAtReset);
}

void ResetScratchMemory() {
  scratch_backend::ClearFailure();
  scratch_backend::ResetRequests();
  gLiveAtReset = scratch_backend::LiveBlocks();
}

void CheckScratchMemory(std::vector<std::string>& problems) {
  const int64_t live = LiveScratchBlocks();
  if (live != 0) problems.push_back("scratch blocks alive: " + std::to_string(live));
}

}  // namespace simhost
