// Planned failures of host calls, per entry.
#include <map>

#include "core/host_parts.h"
#include "simhost/faults.h"

namespace simhost {
namespace {

// Counters kept per entry name: calls counts every CallFails for that entry since the last
// ResetCallFailures, failed counts those that failed, and plan is tested against each call's
// number.
struct EntryFailures {
  uint64_t calls = 0;
  uint64_t failed = 0;
  win32_standin::FailurePlan plan;
};

std::map<std::string, EntryFailures>& Entries() {
  static std::map<std::string, EntryFailures> entries;
  return entries;
}

}  // namespace

void ResetCallFailures() { Entries().clear(); }

void FailCall(const std::string& entry, uint64_t nth, FailureMode mode) {
  // operator[] creates the entry with zero counts, so a failure can be planned before the entry is
  // ever called; PlanFailure also gets the number of calls made so far.
  EntryFailures& failures = Entries()[entry];
  win32_standin::PlanFailure(failures.plan, failures.calls, nth, mode);
}

void ClearCallFailures() {
  // Only the plans go back to empty; the call and failure counts stay until ResetCallFailures.
  for (auto& entry : Entries()) entry.second.plan = win32_standin::FailurePlan{};
}

uint64_t FailableCalls(const std::string& entry) {
  // find rather than operator[], so asking about an unknown entry answers 0 without creating it.
  auto found = Entries().find(entry);
  return found == Entries().end() ? 0 : found->second.calls;
}

uint64_t FailedCalls(const std::string& entry) {
  auto found = Entries().find(entry);
  return found == Entries().end() ? 0 : found->second.failed;
}

bool CallFails(const char* entry) {
  EntryFailures& failures = Entries()[entry];
  // The count is raised before the test, so the first call is number 1.
  const bool fails = win32_standin::RequestFails(failures.plan, ++failures.calls);
  if (fails) ++failures.failed;
  return fails;
}

}  // namespace simhost
