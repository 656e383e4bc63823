// The string entries: REALBuildString, REALSetStringEncoding and REALUnlockString.
// A host string is a host object (core/objects.cpp keeps its bytes).
#include "core/host_parts.h"
#include "simhost/faults.h"
#include "simhost/host.h"

namespace simhost {
namespace {

HostString BuildStringEntry(const char* bytes, int32_t byteCount) {
  std::string text;
  // The bytes are copied only when the pointer is non-null and the count is positive, so the call
  // record never reads through bad arguments.
  if (bytes != nullptr && byteCount > 0) text.assign(bytes, static_cast<size_t>(byteCount));
  RecordCall("REALBuildString", {text, int64_t{byteCount}});
  // An injected failure answers null before the argument checks, so it writes no ledger line.
  if (CallFails("REALBuildString")) return nullptr;
  // Null bytes with a count of 0 pass and give an empty string.
  if (bytes == nullptr && byteCount != 0) {
    LedgerProblem("REALBuildString called with null bytes and a non-zero count");
    return nullptr;
  }
  if (byteCount < 0) {
    LedgerProblem("REALBuildString called with a negative count");
    return nullptr;
  }
  return CreateString(text);
}

void SetStringEncodingEntry(HostString text, uint32_t encoding) {
  RecordCall("REALSetStringEncoding", {static_cast<const void*>(text), int64_t{encoding}});
  // A released string and a handle that was never an object are both refused here, each with one
  // ledger line.
  if (!IsAlive(text)) {
    LedgerProblem("REALSetStringEncoding on a string that is not alive");
    return;
  }
  SetStringEncodingOf(text, encoding);
}

void UnlockStringEntry(HostString text) {
  RecordCall("REALUnlockString", {static_cast<const void*>(text)});
  // Release writes its own ledger line for a dead or unknown handle. A string whose count reaches
  // 0 keeps its record until Reset().
  Release(text);
}

}  // namespace

void DefineStringEntries() {
  DefineEntry("REALBuildString", &BuildStringEntry);
  DefineEntry("REALSetStringEncoding", &SetStringEncodingEntry);
  DefineEntry("REALUnlockString", &UnlockStringEntry);
}

}  // namespace simhost
