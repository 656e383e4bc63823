// Where the engine's scratch blocks land, for the native benchmark: this program's
// own GlobalAlloc and GlobalFree, which the engine's calls reach instead of the
// Win32 stand-in's (a definition in the program comes before the shared
// library's). The engine's speed depends on where a host's allocator puts the
// blocks: on their offsets within a cache line (a vector access across two lines
// costs two) and modulo 4096 (the processor first compares a load with the
// stores before it on the address's low 12 bits, so a load may wait for a store
// to another page: 4K aliasing). Unless told otherwise, the calls go on to the
// stand-in, which places the blocks where the C heap puts them.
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
int requestsInCall = 0;             // blocks requested since the last time none was live
std::map<void*, void*> liveBlocks;  // blocks placed here -> memory to free

template <typename Function>
Function TheStandIns(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}
// Looked up before main, so that the engine's first call, which the benchmark
// times, does not pay for the look-up.
const auto standInAlloc = TheStandIns<HGLOBAL(WINAPI*)(UINT, SIZE_T)>("GlobalAlloc");
const auto standInFree = TheStandIns<HGLOBAL(WINAPI*)(HGLOBAL)>("GlobalFree");

}  // namespace

void PlaceBlocks(const BlockPlacement& chosen) { placement = chosen; }

extern "C" HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes) {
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
  const auto found = liveBlocks.find(hMem);
  if (found == liveBlocks.end()) return standInFree(hMem);
  std::free(found->second);
  liveBlocks.erase(found);
  if (liveBlocks.empty()) requestsInCall = 0;
  return nullptr;
}
