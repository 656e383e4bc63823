// Scratch memory accounting natively: our Win32 stand-in counts and fails every
// GlobalAlloc in the process.
#include "faults/scratch_backend.h"
#include "win32_standin/control.h"

namespace simhost {
namespace scratch_backend {

bool Intercept(void*) { return true; }

void Fail(uint64_t nth, FailureMode mode) { win32_standin::FailAllocation(nth, mode); }

void ClearFailure() { win32_standin::ClearAllocationFailure(); }

uint64_t Requests() { return win32_standin::AllocationRequests(); }

void ResetRequests() { win32_standin::ResetAllocationRequests(); }

uint64_t LiveBlocks() { return win32_standin::LiveBlocks(); }

std::vector<uint64_t> RecentRequestSizes() {
  std::vector<uint64_t> sizes(kRecentScratchRequests);
  sizes.resize(win32_standin::RecentAllocationSizes(sizes.data(), sizes.size()));
  return sizes;
}

}  // namespace scratch_backend
}  // namespace simhost
