// Where the engine's scratch blocks land, for the native benchmark: this program's
// own GlobalAlloc and GlobalFree, which the engine's calls reach instead of the
// Win32 stand-in's (a definition in the program comes before the shared
// library's). The engine's speed depends on the blocks' addresses modulo 4096,
// since the processor compares a load with the stores before it on those 12 bits
// first (4K aliasing); a host's allocator may place them anywhere. Unless told
// otherwise, the calls go on to the stand-in, which places them as it always has.
#include "bench/block_placement.h"

#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>

#include "win32_standin/win32_api.h"

namespace {

constexpr size_t kPage = 4096;

BlockPlacement placement{};
int requestsInCall = 0;                // blocks requested since the last time none was live
std::map<void*, void*> liveBlocks;     // blocks placed here -> memory to free

template <typename Function>
Function StandIns(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

void PlaceBlocks(const BlockPlacement& chosen) { placement = chosen; }

extern "C" HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes) {
  static const auto standInAlloc = StandIns<HGLOBAL(WINAPI*)(UINT, SIZE_T)>("GlobalAlloc");
  if (!placement.fromPageBoundaries) return standInAlloc(uFlags, dwBytes);
  const size_t bytes = dwBytes == 0 ? 1 : dwBytes;
  const size_t k = static_cast<size_t>(requestsInCall);
  const size_t offset = (k < placement.offsets.size() ? placement.offsets[k] : k * placement.step) % kPage;
  void* const memory = std::aligned_alloc(kPage, (bytes + offset + kPage - 1) / kPage * kPage);
  if (memory == nullptr) return nullptr;
  unsigned char* const block = static_cast<unsigned char*>(memory) + offset;
  ++requestsInCall;
  std::memset(block, (uFlags & GMEM_ZEROINIT) != 0 ? 0 : 0xA5, bytes);
  liveBlocks[block] = memory;
  return block;
}

extern "C" HGLOBAL WINAPI GlobalFree(HGLOBAL hMem) {
  static const auto standInFree = StandIns<HGLOBAL(WINAPI*)(HGLOBAL)>("GlobalFree");
  const auto found = liveBlocks.find(hMem);
  if (found == liveBlocks.end()) return standInFree(hMem);
  std::free(found->second);
  liveBlocks.erase(found);
  if (liveBlocks.empty()) requestsInCall = 0;
  return nullptr;
}
