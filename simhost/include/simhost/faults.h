// Faults on demand: host entries whose calls fail, and scratch memory whose
// requests fail, each by a plan made for the nth call or request from now on.
// Reset() forgets every plan and starts every count anew.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "win32_standin/failure_plan.h"

namespace simhost {

// The one failure mode of every fault control (here and in the Win32 stand-in):
// the planned call fails once (a transient refusal) or from then on (the service
// is gone).
using FailureMode = win32_standin::FailureMode;

// ---- Host calls that fail ----
//
// A failing call is recorded like any other and yields null. The entries that can
// fail this way: newPicture, pluginPictureGraphicsGetter, REALLoadObjectMethod,
// REALBuildString, PluginNewInstance and RuntimeArrayCreateSingleDimBoundedArray.

// Plans the failure of entry's nth call from now on (1: the next one); replaces an
// earlier plan for that entry (plans for other entries stay).
void FailCall(const std::string& entry, uint64_t nth, FailureMode mode);
void ClearCallFailures();

// Calls of entry since Reset() that could have failed, failed ones included.
uint64_t FailableCalls(const std::string& entry);
// Calls of entry since Reset() that failed as planned.
uint64_t FailedCalls(const std::string& entry);

// Used by the entry implementations above, right after RecordCall: counts the call
// and says whether it fails.
bool CallFails(const char* entry);

// ---- Scratch memory ----
//
// The GlobalAlloc and GlobalFree calls of the plug-ins (and of the engine linked
// into a test), counted and made to fail on demand, with one API for both builds.
// Natively it forwards to our Win32 stand-in, which serves every caller in the
// process. On Windows it patches a module's import address table so that the
// module's GlobalAlloc and GlobalFree go through counting wrappers around the real
// kernel32 calls; only calls of intercepted modules are counted or failed.
// LedgerReport() names scratch blocks still alive.

// Routes module's GlobalAlloc and GlobalFree through the accounting. On Windows
// module is an HMODULE (null: the running executable); natively every caller is
// counted already and module is ignored. False when the module imports neither.
bool InterceptScratchMemory(void* module = nullptr);

// The nth GlobalAlloc request from now on (1: the next one) returns null, once or
// from then on. Replaces an earlier plan.
void FailScratchRequest(uint64_t nth, FailureMode mode);
void ClearScratchFailure();

// GlobalAlloc requests since Reset(), failed ones included.
uint64_t ScratchRequests();
// GlobalAlloc requests since Reset() that failed as planned: 0 when the plan
// never came to its request.
uint64_t FailedScratchRequests();
// The sizes in bytes of the last requests since Reset() (at most
// kRecentScratchRequests of them), oldest first, failed ones included: what the
// caller asked for, whether or not it got it.
constexpr size_t kRecentScratchRequests = 8;
std::vector<uint64_t> RecentScratchRequestSizes();
// Blocks obtained since Reset() and not yet released (negative if blocks from
// before Reset() were released since).
int64_t LiveScratchBlocks();

}  // namespace simhost
