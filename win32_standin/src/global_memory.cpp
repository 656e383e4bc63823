// GlobalAlloc and GlobalFree over the C heap, with planned failures and counts.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "win32_standin/control.h"
#include "win32_standin/win32_api.h"

namespace {

// What a block without GMEM_ZEROINIT holds, so that code relying on zeros it did
// not ask for shows up.
constexpr unsigned char kGarbageByte = 0xA5;

struct GlobalMemoryState {
  std::mutex mutex;
  std::unordered_set<void*> liveBlocks;
  uint64_t requests = 0;
  win32_standin::FailurePlan failure;
  // The sizes of the last requests, request n's at n % kRecentSizes.
  static constexpr size_t kRecentSizes = 8;
  // A ring of eight slots: request 9 overwrites slot 1, which held request 1's size.
  uint64_t recentSizes[kRecentSizes] = {};
};

GlobalMemoryState& State() {
  static GlobalMemoryState* state = new GlobalMemoryState;  // outlives every caller
  return *state;
}

}  // namespace

extern "C" HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes) {
  GlobalMemoryState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  // Requests are numbered from 1, and the number and size are taken before any refusal, so planned
  // failures and refused flags still count and are recorded.
  const uint64_t request = ++state.requests;
  state.recentSizes[request % GlobalMemoryState::kRecentSizes] = dwBytes;
  if (win32_standin::RequestFails(state.failure, request)) return nullptr;
  // Only GMEM_FIXED, with or without GMEM_ZEROINIT, is served; any other flag returns null.
  if ((uFlags & ~static_cast<UINT>(GMEM_ZEROINIT)) != GMEM_FIXED) return nullptr;  // moveable memory is not offered
  // A zero-byte request gets one byte, because malloc(0) may return null, which would read as a
  // failure.
  const size_t bytes = dwBytes == 0 ? 1 : dwBytes;
  void* block = std::malloc(bytes);
  if (block == nullptr) return nullptr;
  std::memset(block, (uFlags & GMEM_ZEROINIT) != 0 ? 0 : kGarbageByte, bytes);
  state.liveBlocks.insert(block);
  return block;
}

extern "C" HGLOBAL WINAPI GlobalFree(HGLOBAL hMem) {
  if (hMem == nullptr) return nullptr;
  GlobalMemoryState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  if (state.liveBlocks.erase(hMem) == 0) return hMem;  // not ours, or released already
  std::free(hMem);
  return nullptr;
}

namespace win32_standin {

void FailAllocation(uint64_t nth, FailureMode mode) {
  GlobalMemoryState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  PlanFailure(state.failure, state.requests, nth, mode);
}

void ClearAllocationFailure() {
  GlobalMemoryState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.failure = FailurePlan{};
}

uint64_t AllocationRequests() {
  GlobalMemoryState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.requests;
}

void ResetAllocationRequests() {
  GlobalMemoryState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  // The plan is renumbered before the count is zeroed, so it keeps its distance: with 5 requests
  // made and failAt 7, failAt becomes 2, still the second request from now.
  RenumberRequests(state.failure, state.requests);
  state.requests = 0;
}

size_t RecentAllocationSizes(uint64_t* sizes, size_t capacity) {
  GlobalMemoryState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  // With 10 requests and capacity 8, count is 8 and the loop reads requests 3 through 10 from
  // slots 3 to 7, then 0 to 2; with capacity 3 it reads only requests 8 to 10.
  uint64_t count = state.requests < GlobalMemoryState::kRecentSizes ? state.requests : GlobalMemoryState::kRecentSizes;
  if (count > capacity) count = capacity;
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t request = state.requests - count + 1 + i;
    sizes[i] = state.recentSizes[request % GlobalMemoryState::kRecentSizes];
  }
  return static_cast<size_t>(count);
}

uint64_t LiveBlocks() {
  GlobalMemoryState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  // ResetAllocationRequests does not touch this count; it falls only when GlobalFree releases a
  // block.
  return state.liveBlocks.size();
}

}  // namespace win32_standin
