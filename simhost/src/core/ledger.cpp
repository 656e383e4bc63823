// The ledger: the misuses the entries saw (LedgerProblem), the objects left alive
// or with other reference counts than the caller owns, and each host part's own
// lines (its checker), as one report.
#include <algorithm>

#include "core/host_parts.h"
#include "simhost/host.h"

namespace simhost {
namespace {

struct Ledger {
  std::vector<std::string> problems;    // since the last Reset()
  std::vector<LedgerChecker> checkers;  // added once, kept across resets
};

Ledger& TheLedger() {
  static Ledger ledger;
  return ledger;
}

}  // namespace

void ResetLedger() { TheLedger().problems.clear(); }

void LedgerProblem(const std::string& problem) { TheLedger().problems.push_back(problem); }

void AddLedgerChecker(LedgerChecker checker) {
  std::vector<LedgerChecker>& checkers = TheLedger().checkers;
  if (checker == nullptr || std::find(checkers.begin(), checkers.end(), checker) != checkers.end()) return;
  checkers.push_back(checker);
}

std::vector<std::string> LedgerReport(const std::vector<std::pair<const void*, int>>& owned) {
  std::vector<std::string> report = TheLedger().problems;
  for (const void* handle : LiveObjects()) {
    bool isOwned = false;
    for (const auto& entry : owned) isOwned = isOwned || entry.first == handle;
    if (!isOwned) {
      report.push_back("leaked " + DescribeObject(handle) + " with " + std::to_string(References(handle)) +
                       " reference(s)");
    }
  }
  for (const auto& [handle, expected] : owned) {
    if (References(handle) != expected) {
      report.push_back(DescribeObject(handle) + " has " + std::to_string(References(handle)) +
                       " reference(s), expected " + std::to_string(expected));
    }
  }
  for (LedgerChecker checker : TheLedger().checkers) checker(report);
  return report;
}

}  // namespace simhost
