// Tillbridge's members called many times in one process, as project code calls
// them over a long life: members of every class and of the module drawn at random,
// on new instances, with nil and non-nil object arguments, with host entries
// missing and host calls failing at random.
//
// Every result is the member's inert value; a nil argument to a member that checks
// it raises one NilObjectException with the member's message (none or a message
// short of it only where a fault explains it), a non-nil one raises nothing.
// Every 1,000 calls the ledger is clean and the process has not grown beyond its
// bounds (soak_run.h). The simulated host then starts its records afresh, which
// forgets the registration too, so REALPluginMain registers Tillbridge again (the
// frame's registration gives the same records every time).
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "../store/expected_declarations.h"
#include "../store/inert_results.h"
#include "../support/fresh_plugin.h"
#include "simhost/exceptions.h"
#include "simhost/faults.h"
#include "simhost/host.h"
#include "simhost/instances.h"
#include "simhost/members.h"
#include "soak_run.h"

namespace {

using simhost::MemberResult;
using simhost::MemberValue;
using storetest::Behaviour;
using storetest::ExpectedMethod;
using storetest::ExpectNewEmptyObjectArray;

struct Member {
  std::string owner;
  bool onInstance;  // an instance member (else a class or module method)
  ExpectedMethod method;
};

std::vector<Member> AllMembers() {
  std::vector<Member> members;
  for (const storetest::ExpectedClass& c : storetest::ExpectedClasses()) {
    for (const ExpectedMethod& m : c.methods) members.push_back({c.name, true, m});
    for (const ExpectedMethod& m : c.classMethods) members.push_back({c.name, false, m});
  }
  const storetest::ExpectedModule& module = storetest::ExpectedStoreKitModule();
  for (const ExpectedMethod& m : module.methods) members.push_back({module.name, false, m});
  return members;
}

// Entries the members use whose absence they must survive without leaving
// anything behind, and the calls that can fail; the entries that give something
// back are not hidden (without them the plug-in cannot, and the host keeps it).
const char* const kEntriesThatMayBeMissing[] = {"PluginNewInstance", "RuntimeRaiseException", "REALBuildString",
                                                "REALSetPropValueString", "RuntimeArrayCreateSingleDimBoundedArray"};
const char* const kCallsThatMayFail[] = {"PluginNewInstance", "REALBuildString",
                                         "RuntimeArrayCreateSingleDimBoundedArray"};

MemberValue AssignedValue(const std::string& declaration, HostObject object) {
  const std::string integer = "as integer";
  if (declaration.size() >= integer.size() &&
      declaration.compare(declaration.size() - integer.size(), integer.size(), integer) == 0) {
    return int32_t{7};
  }
  return static_cast<const void*>(object);
}

// The member's inert value; an array (the one member that makes something) is
// returned so that the caller drops the host's reference.
void ExpectInert(const ExpectedMethod& m, const std::optional<MemberResult>& result, bool faulted,
                 std::vector<const void*>& made) {
  ASSERT_TRUE(result.has_value()) << "the host could not call it";
  SCOPED_TRACE(m.declaration);
  switch (m.behaviour) {
    default:
      ExpectInertValue(m.behaviour, result);
      break;
    case Behaviour::NewEmptyObjectArray: {
      const std::optional<const void*> array = simhost::ReferenceResult(result);
      ASSERT_TRUE(array.has_value());
      if (*array == nullptr) {
        EXPECT_TRUE(faulted) << "nil array from a willing host";
        break;
      }
      ExpectNewEmptyObjectArray(*array);
      made.push_back(*array);
      break;
    }
  }
}

void CallOnce(const Member& member, std::mt19937_64& random, int64_t callNumber) {
  const ExpectedMethod& m = member.method;
  const bool nilArgument = random() % 2 == 0;
  const uint64_t fault = random() % 8;
  const char* hidden = nullptr;
  const char* failing = nullptr;
  if (fault == 0) hidden = kEntriesThatMayBeMissing[random() % (sizeof kEntriesThatMayBeMissing / sizeof(char*))];
  if (fault == 1) failing = kCallsThatMayFail[random() % (sizeof kCallsThatMayFail / sizeof(char*))];
  SCOPED_TRACE("call " + std::to_string(callNumber) + ": " + member.owner + "." + m.declaration +
               (m.objectParameters > 0 ? (nilArgument ? " with nil" : " with an object") : "") +
               (hidden != nullptr ? std::string(", ") + hidden + " missing" : "") +
               (failing != nullptr ? std::string(", ") + failing + " fails" : ""));

  std::vector<const void*> made;  // what the call's objects and results hold for the test
  HostObject instance = member.onInstance ? simhost::NewInstance(member.owner) : nullptr;
  if (instance != nullptr) made.push_back(instance);
  HostObject argument = nullptr;
  if (m.objectParameters > 0 || m.assignmentOnly) {
    argument = simhost::CreateObject(simhost::ObjectKind::Instance, "Argument");
    made.push_back(argument);
  }
  if (hidden != nullptr) simhost::SetEntryAbsent(hidden);
  if (failing != nullptr) simhost::FailCall(failing, 1, simhost::FailureMode::Once);
  const size_t raisedBefore = simhost::RaisedExceptions().size();

  if (m.assignmentOnly) {
    EXPECT_TRUE(simhost::AssignMember(instance, m.declaration, AssignedValue(m.declaration, argument)));
  } else {
    std::vector<MemberValue> arguments;
    if (m.objectParameters > 0) arguments.push_back(static_cast<const void*>(nilArgument ? nullptr : argument));
    const std::optional<MemberResult> result = member.onInstance
                                                   ? simhost::CallMethod(instance, m.declaration, arguments)
                                                   : simhost::CallClassMethod(member.owner, m.declaration, arguments);
    ExpectInert(m, result, hidden != nullptr || failing != nullptr, made);
  }
  if (hidden != nullptr) simhost::SetEntryPresent(hidden);
  simhost::ClearCallFailures();

  const std::vector<simhost::RaisedException> raised = simhost::RaisedExceptions();
  const char* message = storetest::NilMessage(m.behaviour);
  const bool checksNil = message != nullptr && m.objectParameters > 0 && nilArgument;
  if (!checksNil) {
    EXPECT_EQ(raised.size(), raisedBefore) << "raised where nothing is to be raised";
  } else if (hidden == nullptr && failing == nullptr) {
    ASSERT_EQ(raised.size(), raisedBefore + 1);
    EXPECT_EQ(raised.back().className, "NilObjectException");
    EXPECT_EQ(raised.back().message, std::optional<std::string>(message));
  } else {
    EXPECT_LE(raised.size(), raisedBefore + 1) << "raised more than once";
    if (raised.size() == raisedBefore + 1) {
      EXPECT_EQ(raised.back().className, "NilObjectException");
      const std::optional<std::string>& got = raised.back().message;
      EXPECT_TRUE(!got.has_value() || *got == message || got->empty()) << "message " << got.value_or("(none)");
    }
  }
  simhost::HandleRaisedExceptions();
  for (const void* object : made) simhost::Release(object);
}

TEST(TillbridgeSoak, MembersOverALongRun) {
  testsupport::FreshPlugin plugin("Tillbridge");
  ASSERT_TRUE(plugin.loaded());
  plugin.Start();
  ASSERT_EQ(simhost::Registrations().size(), 7u);
  const std::vector<Member> members = AllMembers();
  const int64_t calls = soak::SoakCalls();
  std::mt19937_64 random(soak::SoakSeed());
  soak::GrowthWatch watch("Tillbridge members");
  for (int64_t n = 1; n <= calls; ++n) {
    CallOnce(members[static_cast<size_t>(random() % members.size())], random, n);
    if (::testing::Test::HasFailure()) break;
    if (n % soak::kCallsPerCheckpoint == 0) {
      const std::vector<std::string> report = simhost::LedgerReport();
      ASSERT_TRUE(report.empty()) << "after " << n << " calls: " << ::testing::PrintToString(report);
      simhost::Reset();
      plugin.Start();
      ASSERT_EQ(simhost::Registrations().size(), 7u);
      watch.Checkpoint(n);
    }
  }
  watch.Report(calls);
}

}  // namespace
