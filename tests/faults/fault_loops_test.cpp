// The fault loops: every scenario of both plug-ins under each host entry hidden in
// turn, each GlobalAlloc request refused in turn and each failable host call
// refused in turn, once and from then on, until a run no longer reaches the
// refusal.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "fault_runs.h"

namespace faulttest {
namespace {

// A loop refuses the 1st, 2nd, ... request or call until a run ends without the
// refusal having fired: the run then made fewer than N of them, failure paths and
// the host's release of what the scenario held included. It goes no further than
// kMostRefusals, which no scenario comes near; a run that still refuses there has
// a plug-in retrying without end.
constexpr uint64_t kMostRefusals = 100000;

class FaultLoops : public ::testing::TestWithParam<Scenario> {
 protected:
  RunCounts Clean() {
    const RunCounts counts = RunScenario(GetParam(), Fault{});
    EXPECT_FALSE(HasFailure()) << "the scenario fails without any fault";
    return counts;
  }

  // Refuses each in turn as fault plans it (kind, entry and mode set, nth counted
  // here), once and from then on, until nothing is refused any more.
  void RefuseEachInTurn(Fault fault) {
    for (bool persistent : {false, true}) {
      fault.persistent = persistent;
      for (fault.nth = 1;; ++fault.nth) {
        if (fault.nth > kMostRefusals) {
          ADD_FAILURE() << fault.Describe() << " still fires";
          return;
        }
        const bool fired = RunScenario(GetParam(), fault).faultFired;
        if (HasFailure()) return;  // the first fault that breaks the scenario is enough
        if (!fired) break;
      }
    }
  }
};

// The loops end by themselves; this says that they have something to go through.
TEST_P(FaultLoops, ACleanRunMakesTheCallsTheLoopsGoThrough) {
  const RunCounts counts = Clean();
  for (const std::string& entry : GetParam().mustCall) EXPECT_GT(counts.calls.at(entry), 0u) << entry;
  EXPECT_GE(counts.scratchRequests, GetParam().minimumScratchRequests);
}

TEST_P(FaultLoops, EachEntryHiddenInTurn) {
  const RunCounts counts = Clean();
  if (HasFailure()) return;
  std::set<std::string> names(counts.lookups.begin(), counts.lookups.end());
  for (const std::string& name : simhost::EntryNames()) names.insert(name);
  for (const std::string& name : names) {
    Fault fault;
    fault.kind = FaultKind::EntriesHidden;
    fault.hidden = {name};
    RunScenario(GetParam(), fault);
    if (HasFailure()) return;  // the first fault that breaks the scenario is enough
  }
}

TEST_P(FaultLoops, EachGlobalAllocRequestRefusedInTurn) {
  Clean();
  if (HasFailure()) return;
  Fault fault;
  fault.kind = FaultKind::ScratchRequestFails;
  RefuseEachInTurn(fault);
}

TEST_P(FaultLoops, EachFailableHostCallRefusedInTurn) {
  Clean();
  if (HasFailure()) return;
  for (const std::string& entry : FailableEntries()) {
    Fault fault;
    fault.kind = FaultKind::HostCallFails;
    fault.entry = entry;
    RefuseEachInTurn(fault);
    if (HasFailure()) return;
  }
}

using VeilpixEntryPairs = FaultLoops;

TEST_P(VeilpixEntryPairs, EveryPairOfEntriesHidden) {
  Clean();
  if (HasFailure()) return;
  const std::vector<std::string>& entries = VeilpixEntries();
  for (size_t first = 0; first < entries.size(); ++first) {
    for (size_t second = first + 1; second < entries.size(); ++second) {
      Fault fault;
      fault.kind = FaultKind::EntriesHidden;
      fault.hidden = {entries[first], entries[second]};
      RunScenario(GetParam(), fault);
      if (HasFailure()) return;
    }
  }
}

TEST(VeilpixEntryList, HoldsEveryEntryVeilpixAsksFor) {
  for (const Scenario& scenario : VeilpixScenarios()) {
    const RunCounts counts = RunScenario(scenario, Fault{});
    for (const std::string& name : counts.lookups) {
      EXPECT_NE(std::find(VeilpixEntries().begin(), VeilpixEntries().end(), name), VeilpixEntries().end())
          << scenario.name << " asks for " << name;
    }
  }
}

std::string ScenarioName(const ::testing::TestParamInfo<Scenario>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Tillbridge, FaultLoops, ::testing::ValuesIn(StoreScenarios()), ScenarioName);
INSTANTIATE_TEST_SUITE_P(Veilpix, FaultLoops, ::testing::ValuesIn(VeilpixScenarios()), ScenarioName);
INSTANTIATE_TEST_SUITE_P(Veilpix, VeilpixEntryPairs, ::testing::ValuesIn(VeilpixScenarios()), ScenarioName);

}  // namespace
}  // namespace faulttest
