// One scenario run under one fault.
#include "fault_runs.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "simhost/exceptions.h"
#include "simhost/faults.h"
#include "simhost/picture_host_rules.h"

namespace faulttest {

// Text for traces and failure messages: a ScratchRequestFails fault with nth 3 and persistent set
// reads "GlobalAlloc request 3 and every later one fails".
std::string Fault::Describe() const {
  const std::string mode = persistent ? " and every later one" : " alone";
  switch (kind) {
    case FaultKind::None:
      return "no fault";
    case FaultKind::EntriesHidden: {
      std::string text = "hidden:";
      for (const std::string& name : hidden) text += " " + name;
      return text;
    }
    case FaultKind::ScratchRequestFails:
      return "GlobalAlloc request " + std::to_string(nth) + mode + " fails";
    case FaultKind::HostCallFails:
      return entry + " call " + std::to_string(nth) + mode + " fails";
  }
  return "?";
}

// True when the fault hides or fails the named entry; a scratch refusal or no fault touches none.
bool Fault::Touches(const std::string& entryName) const {
  switch (kind) {
    case FaultKind::EntriesHidden:
      return std::find(hidden.begin(), hidden.end(), entryName) != hidden.end();
    case FaultKind::HostCallFails:
      return entry == entryName;
    case FaultKind::None:
    case FaultKind::ScratchRequestFails:
      return false;
  }
  return false;
}

namespace {

bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// "<object> has N reference(s), expected M" with N above M.
bool ReportsExtraReferences(const std::string& line) {
  const size_t has = line.find(" has ");
  const size_t expected = line.find(" reference(s), expected ");
  // Lines starting with "string" are never counted as extra references here.
  if (has == std::string::npos || expected == std::string::npos || StartsWith(line, "string")) return false;
  // 5 and 24 are the lengths of " has " and " reference(s), expected ", and stoi reads only the
  // leading digits: "obj has 3 reference(s), expected 1" gives 3 > 1, true.
  return std::stoi(line.substr(has + 5)) > std::stoi(line.substr(expected + 24));
}

}  // namespace

// Decides which ledger lines follow from the fault itself, so that RunScenario does not report
// them as left behind.
bool Fault::Excuses(const std::string& ledgerLine) const {
  // When REALUnlockString is hidden or failing, leaked strings are to be expected.
  if (Touches("REALUnlockString") && StartsWith(ledgerLine, "leaked string ")) return true;
  simhost::PictureMisuse misuse{};
  const bool pictureRule = simhost::PictureMisuseOf(ledgerLine, &misuse);
  // A description that cannot be unlocked stays open: the clearing that follows
  // comes under it and clears nothing.
  if (Touches("unlockPictureDescription") && pictureRule &&
      (misuse == simhost::PictureMisuse::LeftLocked || misuse == simhost::PictureMisuse::ReleasedWhileLocked ||
       misuse == simhost::PictureMisuse::ClearCacheWhileLocked ||
       misuse == simhost::PictureMisuse::WrittenWithoutClearCache)) {
    return true;
  }
  // A failed or hidden cache clearing leaves only the writes it should have followed unexcused, so
  // only that misuse is excused.
  if (Touches("REALPictureClearCache") && pictureRule && misuse == simhost::PictureMisuse::WrittenWithoutClearCache) {
    return true;
  }
  // A failing object unlock excuses any leak other than a string leak, and any count of references
  // above the one expected.
  if (Touches("REALUnlockObject")) {
    return (StartsWith(ledgerLine, "leaked ") && !StartsWith(ledgerLine, "leaked string ")) ||
           ReportsExtraReferences(ledgerLine);
  }
  return false;
}

const std::vector<std::string>& FailableEntries() {
  // The entries that FailCall plans are made for, and whose call counts RunScenario records.
  static const std::vector<std::string> entries = {"newPicture",           "pluginPictureGraphicsGetter",
                                                   "REALLoadObjectMethod", "REALBuildString",
                                                   "PluginNewInstance",    "RuntimeArrayCreateSingleDimBoundedArray"};
  return entries;
}

ScenarioRun::ScenarioRun(const Scenario& scenario, const Fault& fault) : fault_(fault) {
  // Reset comes before loading, so nothing counted or planned in an earlier run carries into this
  // one.
  simhost::Reset();
  const std::string plugin = scenario.plugin;
  std::string error;
  loaded_ = simhost::LoadFreshPlugin(simhost::PluginBesideExecutable(plugin), plugin_, error);
  EXPECT_TRUE(loaded_) << error;
  // When loading fails, no fault is planned and the destructor skips the unload.
  if (!loaded_) return;
  // A fresh copy's own imports (Windows); natively every caller is counted already.
  // Only Veilpix asks for scratch memory.
  const bool intercepted = simhost::InterceptScratchMemory(plugin_.module);
  if (plugin == "Veilpix") {
    EXPECT_TRUE(intercepted);
  }
  // The fault is planned after prepareHost, so host calls made while preparing come before the
  // plan and do not count towards nth.
  if (scenario.prepareHost != nullptr) scenario.prepareHost();
  switch (fault.kind) {
    case FaultKind::None:
      break;
    case FaultKind::EntriesHidden:
      for (const std::string& name : fault.hidden) simhost::SetEntryAbsent(name);
      break;
    case FaultKind::ScratchRequestFails:
      simhost::FailScratchRequest(fault.nth,
                                  fault.persistent ? simhost::FailureMode::FromThenOn : simhost::FailureMode::Once);
      break;
    case FaultKind::HostCallFails:
      simhost::FailCall(fault.entry, fault.nth,
                        fault.persistent ? simhost::FailureMode::FromThenOn : simhost::FailureMode::Once);
      break;
  }
}

ScenarioRun::~ScenarioRun() {
  if (loaded_) simhost::UnloadPlugin(plugin_);
}

void ScenarioRun::Start() const {
  // The plug-in's main gets the resolver and registers through it; without a main nothing is
  // registered.
  if (plugin_.pluginMain != nullptr) plugin_.pluginMain(simhost::Resolver());
}

// Looks up a method by its exact declaration within the owner's registration, yielding null when
// either one is absent.
PluginFunction ScenarioRun::RegisteredMethod(const std::string& owner, const std::string& declaration) const {
  const simhost::Registration* registration = simhost::FindRegistration(owner);
  if (registration == nullptr) return nullptr;
  for (const simhost::CapturedMethod& method : registration->methods) {
    if (method.declaration == declaration) return method.function;
  }
  return nullptr;
}

HostObject ScenarioRun::Own(HostObject object) {
  // Null is not kept, so Finish releases only real objects.
  if (object != nullptr) owned_.push_back(object);
  return object;
}

std::vector<std::string> ScenarioRun::Finish() {
  // The scenario's own references are released before the ledger is read, so the report shows only
  // what the plug-in left.
  for (HostObject object : owned_) {
    if (simhost::IsAlive(object)) {
      simhost::Release(object);
    } else {
      ADD_FAILURE() << "an object the scenario holds a reference to was released by someone else";
    }
  }
  owned_.clear();
  // Exceptions still raised are handled before the ledger is read.
  simhost::HandleRaisedExceptions();
  return simhost::LedgerReport();
}

bool FaultFired(const Fault& fault) {
  switch (fault.kind) {
    case FaultKind::ScratchRequestFails:
      return simhost::FailedScratchRequests() > 0;
    case FaultKind::HostCallFails:
      return simhost::FailedCalls(fault.entry) > 0;
    case FaultKind::None:
    case FaultKind::EntriesHidden:
      // A hidden entry never counts as fired, so no loop steps nth for it.
      return false;
  }
  return false;
}

RunCounts RunScenario(const Scenario& scenario, const Fault& fault) {
  SCOPED_TRACE(std::string(scenario.name) + ", " + fault.Describe());
  RunCounts counts;
  ScenarioRun run(scenario, fault);
  // A load failure is already reported; the counts stay empty and faultFired stays false.
  if (!run.loaded()) return counts;
  scenario.run(run);
  // Counts are read before Finish, so the releases in Finish are not among them.
  counts.scratchRequests = simhost::ScratchRequests();
  for (const std::string& entry : FailableEntries()) counts.calls[entry] = simhost::FailableCalls(entry);
  counts.lookups = simhost::Lookups();
  std::vector<std::string> left;
  for (const std::string& line : run.Finish()) {
    if (!fault.Excuses(line)) left.push_back(line);
  }
  // Read after Finish, so a refusal during the release of what the scenario held still counts as
  // fired and keeps the loops going.
  counts.faultFired = FaultFired(fault);
  // Any ledger line that the fault does not excuse fails the run.
  EXPECT_EQ(left, std::vector<std::string>{}) << "left behind";
  return counts;
}

}  // namespace faulttest
