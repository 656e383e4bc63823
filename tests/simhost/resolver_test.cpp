// The resolver's switches: an entry present (its default), absent, present only
// from the nth lookup on, or served by another address; lookups counted per name;
// Reset() bringing every entry back to its default.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "simhost/host.h"

namespace {

// Each call goes through the resolver a plug-in is handed, so it is counted per name and recorded
// in Lookups() just as a plug-in's own lookup would be.
void* Lookup(const char* name) { return simhost::Resolver()(name); }

void StandInEntry() {}
// StandInEntry does nothing; its address serves as a replacement that the tests can tell apart
// from the host's default address for an entry.
void* StandIn() { return reinterpret_cast<void*>(&StandInEntry); }

// Every switch case works on this one entry, which the host serves by default (the test asserts a
// non-null default address).
constexpr char kEntry[] = "REALBuildString";

enum class Answer { Null, Default, StandIn };

struct SwitchCase {
  const char* name;
  // Lookups that arrange makes itself count toward the nth-lookup switches but not toward the
  // closing count, which starts after arrange.
  void (*arrange)();            // switches set after Reset(), before the lookups
  std::vector<Answer> answers;  // what the 1st, 2nd, ... lookup of kEntry yields
};

class ResolverSwitches : public ::testing::TestWithParam<SwitchCase> {
 protected:
  void SetUp() override { simhost::Reset(); }
};

TEST_P(ResolverSwitches, DecideWhatEachLookupYields) {
  const SwitchCase& c = GetParam();
  c.arrange();
  // Read after arrange, so the final check counts only the loop's lookups. In
  // PresentFromALookupAlreadyMade, for example, the count is 2 here and must be 5 at the end.
  const int lookupsBefore = simhost::LookupCount(kEntry);
  // DefaultEntryAddress is not a lookup: the closing count would be one too high if it were.
  void* const defaultAddress = simhost::DefaultEntryAddress(kEntry);
  ASSERT_NE(defaultAddress, nullptr);
  for (size_t i = 0; i < c.answers.size(); ++i) {
    void* const expected = c.answers[i] == Answer::Null      ? nullptr
                           : c.answers[i] == Answer::Default ? defaultAddress
                                                             : StandIn();
    EXPECT_EQ(Lookup(kEntry), expected) << "lookup " << i + 1;
  }
  EXPECT_EQ(simhost::LookupCount(kEntry), lookupsBefore + static_cast<int>(c.answers.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Switches, ResolverSwitches,
    ::testing::Values(
        SwitchCase{"Present", [] {}, {Answer::Default, Answer::Default}},
        SwitchCase{"Absent", [] { simhost::SetEntryAbsent(kEntry); }, {Answer::Null, Answer::Null, Answer::Null}},
        SwitchCase{"AbsentThenPresent",
                   [] {
                     simhost::SetEntryAbsent(kEntry);
                     // SetEntryPresent undoes the absence, bringing back the default address.
                     simhost::SetEntryPresent(kEntry);
                   },
                   {Answer::Default}},
        SwitchCase{"PresentFromTheThirdLookup",
                   [] { simhost::SetEntryPresentFromLookup(kEntry, 3); },
                   {Answer::Null, Answer::Null, Answer::Default, Answer::Default}},
        // Lookups made before the switch count: the nth lookup since Reset().
        SwitchCase{"PresentFromALookupAlreadyMade",
                   [] {
                     Lookup(kEntry);
                     Lookup(kEntry);
                     // Two lookups are already made, so the next one is the third since Reset().
                     // That is past 2, so every later lookup yields the default.
                     simhost::SetEntryPresentFromLookup(kEntry, 2);
                   },
                   {Answer::Default, Answer::Default, Answer::Default}},
        SwitchCase{"PresentFromLookupZeroMeansFromTheFirst",
                   [] { simhost::SetEntryPresentFromLookup(kEntry, 0); },
                   {Answer::Default}},
        SwitchCase{"Replaced", [] { simhost::SetEntryAddress(kEntry, StandIn()); }, {Answer::StandIn, Answer::StandIn}},
        SwitchCase{"ReplacedAfterBeingAbsent",
                   [] {
                     simhost::SetEntryAbsent(kEntry);
                     // The later switch decides: an address given after an absence makes the entry
                     // present with that address.
                     simhost::SetEntryAddress(kEntry, StandIn());
                   },
                   {Answer::StandIn}},
        SwitchCase{"ReplacedThenAbsent",
                   [] {
                     simhost::SetEntryAddress(kEntry, StandIn());
                     // The reverse order also lets the later switch win: absence hides the
                     // replacement.
                     simhost::SetEntryAbsent(kEntry);
                   },
                   {Answer::Null}},
        SwitchCase{"ReplacedThenPresentFromTheSecondLookup",
                   [] {
                     simhost::SetEntryAddress(kEntry, StandIn());
                     // The nth-lookup switch delays the entry without dropping its replacement.
                     // Lookup 1 yields null, and lookup 2 yields StandIn().
                     simhost::SetEntryPresentFromLookup(kEntry, 2);
                   },
                   {Answer::Null, Answer::StandIn}}),
    [](const ::testing::TestParamInfo<SwitchCase>& p) { return std::string(p.param.name); });

class Resolver : public ::testing::Test {
 protected:
  void SetUp() override { simhost::Reset(); }
};

TEST_F(Resolver, ResetBringsEverySwitchBackToTheDefaultAndForgetsLookups) {
  // One switch of each kind on three names, plus a counted lookup, so Reset() must clear switches
  // and counts alike.
  simhost::SetEntryAbsent("REALBuildString");
  simhost::SetEntryAddress("newPicture", StandIn());
  simhost::SetEntryPresentFromLookup("REALLockObject", 5);
  Lookup("REALBuildString");
  simhost::Reset();
  EXPECT_EQ(simhost::LookupCount("REALBuildString"), 0);
  EXPECT_TRUE(simhost::Lookups().empty());
  for (const char* name : {"REALBuildString", "newPicture", "REALLockObject"}) {
    EXPECT_EQ(Lookup(name), simhost::DefaultEntryAddress(name)) << name;
    EXPECT_NE(Lookup(name), nullptr) << name;
  }
}

TEST_F(Resolver, ANameTheHostDoesNotKnowIsAbsentUntilItIsGivenAnAddress) {
  const char* name = "REALNoSuchEntry";
  // A name unknown to the host has no default, so the resolver yields null for it.
  EXPECT_EQ(simhost::DefaultEntryAddress(name), nullptr);
  EXPECT_EQ(Lookup(name), nullptr);
  simhost::SetEntryAddress(name, StandIn());
  EXPECT_EQ(Lookup(name), StandIn());
  // Both lookups count, the one that yielded null included.
  EXPECT_EQ(simhost::LookupCount(name), 2);
  simhost::Reset();
  // Reset() forgets a given address, so the unknown name is absent again.
  EXPECT_EQ(Lookup(name), nullptr);
}

TEST_F(Resolver, CountsLookupsPerNameAndKeepsTheirOrder) {
  Lookup("newPicture");
  Lookup("REALBuildString");
  Lookup("newPicture");
  Lookup("REALNoSuchEntry");
  EXPECT_EQ(simhost::LookupCount("newPicture"), 2);
  EXPECT_EQ(simhost::LookupCount("REALBuildString"), 1);
  EXPECT_EQ(simhost::LookupCount("REALNoSuchEntry"), 1);
  EXPECT_EQ(simhost::LookupCount("REALLockObject"), 0);
  EXPECT_EQ(simhost::Lookups(),
            (std::vector<std::string>{"newPicture", "REALBuildString", "newPicture", "REALNoSuchEntry"}));
}

TEST_F(Resolver, ANullNameYieldsNullAndIsAFaultOfThePlugIn) {
  EXPECT_EQ(Lookup(nullptr), nullptr);
  // A null name is not recorded as a lookup; it is reported only through the ledger.
  EXPECT_TRUE(simhost::Lookups().empty());
  EXPECT_EQ(simhost::LedgerReport(), std::vector<std::string>{"resolver asked for a null name"});
}

TEST_F(Resolver, EveryEntryNameIsServedByDefault) {
  const std::vector<std::string> names = simhost::EntryNames();
  ASSERT_FALSE(names.empty());
  // Each known name resolves to its default address, and the second loop requires every one of
  // those defaults to be non-null.
  for (const std::string& name : names) EXPECT_EQ(Lookup(name.c_str()), simhost::DefaultEntryAddress(name)) << name;
  for (const std::string& name : names) EXPECT_NE(simhost::DefaultEntryAddress(name), nullptr) << name;
}

}  // namespace
