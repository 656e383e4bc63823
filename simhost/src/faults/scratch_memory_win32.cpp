// Scratch memory accounting on Windows: a module's imports of GlobalAlloc and
// GlobalFree are pointed at counting wrappers around the real kernel32 calls.
#include <windows.h>

#include <cstring>

#include "faults/scratch_backend.h"

namespace simhost {
namespace scratch_backend {
namespace {

using GlobalAllocFunction = HGLOBAL(WINAPI*)(UINT, SIZE_T);
using GlobalFreeFunction = HGLOBAL(WINAPI*)(HGLOBAL);

// The real kernel32 functions, bound once by BindRealFunctions; the wrappers call through them.
GlobalAllocFunction gRealGlobalAlloc = nullptr;
GlobalFreeFunction gRealGlobalFree = nullptr;

// gRequests restarts at 0 on ResetRequests, but gLiveBlocks is never reset here, so the shared
// code takes its own baseline.
uint64_t gRequests = 0;
uint64_t gLiveBlocks = 0;
win32_standin::FailurePlan gFailure;
uint64_t gRecentSizes[kRecentScratchRequests] = {};  // request n's at n % kRecentScratchRequests

HGLOBAL WINAPI CountingGlobalAlloc(UINT flags, SIZE_T bytes) {
  ++gRequests;
  // Requests are numbered from 1, so with K recent slots request K lands in slot 0 and request K +
  // 1 in slot 1.
  gRecentSizes[gRequests % kRecentScratchRequests] = bytes;
  // A planned failure is still counted and its size recorded, but the real GlobalAlloc is not
  // called, so no live block appears.
  if (win32_standin::RequestFails(gFailure, gRequests)) return nullptr;
  HGLOBAL block = gRealGlobalAlloc(flags, bytes);
  if (block != nullptr) ++gLiveBlocks;
  return block;
}

HGLOBAL WINAPI CountingGlobalFree(HGLOBAL block) {
  HGLOBAL result = gRealGlobalFree(block);
  // GlobalFree returns null on success, so only a successful release of a non-null block is
  // counted, and the count never goes below 0.
  if (block != nullptr && result == nullptr && gLiveBlocks > 0) --gLiveBlocks;
  return result;
}

bool BindRealFunctions() {
  // Already bound: later Intercept calls reuse the first binding.
  if (gRealGlobalAlloc != nullptr && gRealGlobalFree != nullptr) return true;
  HMODULE kernel32 = GetModuleHandleA("kernel32.dll");
  if (kernel32 == nullptr) return false;
  gRealGlobalAlloc =
      reinterpret_cast<GlobalAllocFunction>(reinterpret_cast<void*>(GetProcAddress(kernel32, "GlobalAlloc")));
  gRealGlobalFree =
      reinterpret_cast<GlobalFreeFunction>(reinterpret_cast<void*>(GetProcAddress(kernel32, "GlobalFree")));
  return gRealGlobalAlloc != nullptr && gRealGlobalFree != nullptr;
}

// The wrapper for an import, by the imported name or, where the import has no
// name table, by the address it was bound to; null for any other import.
ULONG_PTR WrapperFor(const unsigned char* image, const IMAGE_THUNK_DATA* nameThunk, ULONG_PTR bound) {
  // An ordinal import has no name, so it falls through to the address comparison below.
  if (nameThunk != nullptr && !IMAGE_SNAP_BY_ORDINAL(nameThunk->u1.Ordinal)) {
    // AddressOfData is an offset from the image base to the hint and name record.
    const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(image + nameThunk->u1.AddressOfData);
    const char* name = reinterpret_cast<const char*>(byName->Name);
    if (std::strcmp(name, "GlobalAlloc") == 0) return reinterpret_cast<ULONG_PTR>(&CountingGlobalAlloc);
    if (std::strcmp(name, "GlobalFree") == 0) return reinterpret_cast<ULONG_PTR>(&CountingGlobalFree);
    return 0;
  }
  // Without a name, the slot's bound address is compared with the real kernel32 addresses.
  if (bound == reinterpret_cast<ULONG_PTR>(gRealGlobalAlloc)) return reinterpret_cast<ULONG_PTR>(&CountingGlobalAlloc);
  if (bound == reinterpret_cast<ULONG_PTR>(gRealGlobalFree)) return reinterpret_cast<ULONG_PTR>(&CountingGlobalFree);
  return 0;
}

void WriteImport(IMAGE_THUNK_DATA* slot, ULONG_PTR address) {
  DWORD oldProtection = 0;
  // The import slot's page may be read-only. It is made writable for the one write and its old
  // protection restored; if that fails, the slot is left unpatched.
  if (VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, PAGE_READWRITE, &oldProtection) == 0) return;
  slot->u1.Function = address;
  VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, oldProtection, &oldProtection);
}

}  // namespace

bool Intercept(void* module) {
  if (!BindRealFunctions()) return false;
  // A null module means the process's own executable.
  HMODULE target = module != nullptr ? static_cast<HMODULE>(module) : GetModuleHandleA(nullptr);
  const auto* image = reinterpret_cast<const unsigned char*>(target);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image);
  // Anything without the DOS and NT signatures or without an import directory is refused.
  if (dos->e_magic != IMAGE_DOS_SIGNATURE) return false;
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(image + dos->e_lfanew);
  if (nt->Signature != IMAGE_NT_SIGNATURE) return false;
  const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (imports.VirtualAddress == 0) return false;

  bool patched = false;
  // The descriptor array ends at one whose Name is 0.
  for (auto* descriptor = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(image + imports.VirtualAddress);
       descriptor->Name != 0; ++descriptor) {
    // FirstThunk is the table the loader bound and calls go through; OriginalFirstThunk, when
    // present, is the parallel name table.
    auto* slot = reinterpret_cast<IMAGE_THUNK_DATA*>(const_cast<unsigned char*>(image) + descriptor->FirstThunk);
    const auto* nameThunk = descriptor->OriginalFirstThunk != 0
                                ? reinterpret_cast<const IMAGE_THUNK_DATA*>(image + descriptor->OriginalFirstThunk)
                                : nullptr;
    for (; slot->u1.Function != 0; ++slot) {
      const ULONG_PTR wrapper = WrapperFor(image, nameThunk, slot->u1.Function);
      if (wrapper != 0) {
        WriteImport(slot, wrapper);
        patched = true;
      }
      // The name thunk advances in step with the slot, so the k-th name always describes the k-th
      // slot.
      if (nameThunk != nullptr) ++nameThunk;
    }
  }
  // False when no slot matched, e.g. a module importing neither function.
  return patched;
}

void Fail(uint64_t nth, FailureMode mode) { win32_standin::PlanFailure(gFailure, gRequests, nth, mode); }

void ClearFailure() { gFailure = win32_standin::FailurePlan{}; }

uint64_t Requests() { return gRequests; }

void ResetRequests() {
  // The plan is given the old count before it returns to 0.
  win32_standin::RenumberRequests(gFailure, gRequests);
  gRequests = 0;
}

uint64_t LiveBlocks() { return gLiveBlocks; }

std::vector<uint64_t> RecentRequestSizes() {
  // With 3 requests and K ≥ 3 the loop reads requests 1 to 3; with K + 2 requests it reads
  // requests 3 to K + 2, wrapping from slot K − 1 to slot 0, so the sizes stay oldest first.
  const uint64_t count = gRequests < kRecentScratchRequests ? gRequests : kRecentScratchRequests;
  std::vector<uint64_t> sizes;
  for (uint64_t request = gRequests - count + 1; request <= gRequests; ++request) {
    sizes.push_back(gRecentSizes[request % kRecentScratchRequests]);
  }
  return sizes;
}

}  // namespace scratch_backend
}  // namespace simhost
