// One rule book, two hosts: the same sequence of picture and reference calls,
// made by a stand-in plug-in, through the simulated host's resolver and through
// the fuzz targets' scripted host (every answer of its script a success), gets
// the same misuses reported from both, and those the rule book gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/scripted_host.h"
#include "simhost/host.h"
#include "simhost/host_picture_records.h"
#include "simhost/picture_host_rules.h"
#include "win32_standin/win32_api.h"

namespace {

using simhost::PictureMisuse;

// One call of the plug-in, on picture number `picture` (in the order made).
enum class Call { NewPicture, NewPictureOfNoSize, Lock, Unlock, Write, ClearCache, AddReference, DropReference };

// Each rule case is a list of Steps, which Play runs twice: once through the simulated host's
// resolver and once through the scripted host. SuccessScript writes the scripted host's script so
// that every newPicture yields a picture and every lock succeeds. As it plays, Play records the
// pictures it made, the references it believes it holds and each picture's open descriptions, and
// it returns the references still held. Verdict filters each host's report on those references
// down to rule-book misuses and sorts them. The test then requires the two verdicts to match each
// other and the case's expected list.
struct Step {
  Call call;
  // Counts only the pictures actually made, so 0 is the first newPicture that returned non-null; a
  // step naming one not yet made passes null.
  int picture;
};

struct RuleCase {
  const char* name;
  std::vector<Step> steps;
  // The test sorts this before comparing, so the cases may list misuses in any order.
  std::vector<PictureMisuse> verdict;  // as the rule book gives it, in any order
};

// gtest calls this to show the case by its name in messages.
void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

using NewPictureFunction = HostObject (*)(int32_t, int32_t, int32_t);
using LockFunction = bool (*)(HostObject, HostPictureDescription, int32_t);
using PictureFunction = void (*)(HostObject);

template <typename Function>
Function Entry(HostResolver resolver, const char* name) {
  // The resolver's untyped answer is cast to Function; each call site names the signature of the
  // entry it asks for.
  return reinterpret_cast<Function>(resolver(name));
}

// Plays the steps as a plug-in would, through resolver's entries, and returns
// the references it holds at the end (for the ledger's owned list).
std::vector<std::pair<const void*, int>> Play(HostResolver resolver, const std::vector<Step>& steps) {
  std::vector<HostObject> pictures;
  // Counts as this side sees them: 1 when made, one more per add, one less per drop, never below
  // 0.
  std::map<int, int> references;
  // A stack per picture, so with nested locks each unlock pops the innermost description.
  std::map<int, std::vector<simhost::Description>> open;  // each picture's open descriptions
  for (const Step& step : steps) {
    const size_t index = static_cast<size_t>(step.picture);
    HostObject picture = index < pictures.size() ? pictures[index] : nullptr;
    switch (step.call) {
      case Call::NewPicture:
      case Call::NewPictureOfNoSize: {
        // NewPicture asks for 3 with 2 and 32; NewPictureOfNoSize passes 0 for the first, which
        // the rule book reports as NewPictureOfNoSizeOrOtherDepth.
        const int32_t size = step.call == Call::NewPicture ? 3 : 0;
        HostObject made = Entry<NewPictureFunction>(resolver, "newPicture")(size, 2, 32);
        // Only a picture the host made gets an index, so a refused newPicture leaves later indexes
        // unchanged.
        if (made != nullptr) {
          references[static_cast<int>(pictures.size())] = 1;
          pictures.push_back(made);
        }
        break;
      }
      case Call::Lock: {
        simhost::Description d{};
        if (Entry<LockFunction>(resolver, "REALLockPictureDescription")(
                picture, reinterpret_cast<HostPictureDescription>(&d), simhost::kDescriptionBitmap)) {
          // A description is kept only when the lock succeeds, so Write uses only descriptions the
          // host filled in.
          open[step.picture].push_back(d);
        }
        break;
      }
      case Call::Unlock:
        // The unlock always reaches the host, so an unlock with no lock is still judged there. The
        // local stack is popped only when something is open.
        Entry<PictureFunction>(resolver, "unlockPictureDescription")(picture);
        if (!open[step.picture].empty()) open[step.picture].pop_back();
        break;
      case Call::Write: {
        // The first pixel through the innermost open description, made other than it was.
        BITMAP bitmap{};
        // The write needs an open description whose data GetObjectA describes in exactly
        // sizeof(BITMAP) bytes, with non-null bits. With nothing open, the check stops before
        // GetObjectA is called.
        const bool described = !open[step.picture].empty() &&
                               GetObjectA(open[step.picture].back().data, static_cast<int>(sizeof bitmap), &bitmap) ==
                                   static_cast<int>(sizeof bitmap) &&
                               bitmap.bmBits != nullptr;
        EXPECT_TRUE(described) << "a write with no bitmap described";
        if (!described) break;
        auto* pixel = static_cast<uint8_t*>(bitmap.bmBits);
        // Inverting the byte makes the pixel differ from what it was, whatever its value.
        pixel[0] = static_cast<uint8_t>(~pixel[0]);
        break;
      }
      case Call::ClearCache:
        Entry<PictureFunction>(resolver, "REALPictureClearCache")(picture);
        break;
      case Call::AddReference:
        Entry<PictureFunction>(resolver, "REALLockObject")(picture);
        ++references[step.picture];
        break;
      case Call::DropReference:
        Entry<PictureFunction>(resolver, "REALUnlockObject")(picture);
        // Floored at 0: in ReferenceDroppedTwice the count goes 1, 0, 0, so nothing is released
        // twice afterwards.
        if (references[step.picture] > 0) --references[step.picture];
        break;
    }
  }
  std::vector<std::pair<const void*, int>> owned;
  // Every tracked picture is listed in index order, including those with a count of 0.
  for (const auto& [index, count] : references) owned.emplace_back(pictures[static_cast<size_t>(index)], count);
  return owned;
}

// The rule-book misuses among a report's lines, sorted.
std::vector<PictureMisuse> Verdict(const std::vector<std::string>& report) {
  std::vector<PictureMisuse> verdict;
  for (const std::string& line : report) {
    PictureMisuse misuse{};
    // Report lines that are not rule-book misuses are skipped.
    if (simhost::PictureMisuseOf(line, &misuse)) verdict.push_back(misuse);
  }
  // Sorted so that the comparison ignores the order of the report.
  std::sort(verdict.begin(), verdict.end());
  return verdict;
}

std::vector<PictureMisuse> SimulatedHostVerdict(const RuleCase& c) {
  // Reset before and after the run, so that no state carries from one case into another.
  simhost::Reset();
  const std::vector<std::pair<const void*, int>> owned = Play(simhost::Resolver(), c.steps);
  const std::vector<PictureMisuse> verdict = Verdict(simhost::LedgerReport(owned));
  for (const auto& [picture, count] : owned) {
    for (int i = 0; i < count; ++i) simhost::Release(picture);
  }
  // The references Play still holds are released once per count above, and only then is the state
  // reset.
  simhost::Reset();
  return verdict;
}

// The script: a yielding newPicture and a bitmap lock of the picture's size, as
// many as the steps can ask for, in the order they ask.
std::vector<uint8_t> SuccessScript(const std::vector<Step>& steps) {
  scripted::ScriptWriter out;
  for (const Step& step : steps) {
    // One yielding answer per newPicture step and one default lock answer per lock step, in step
    // order, which is the order in which Play asks for them.
    if (step.call == Call::NewPicture || step.call == Call::NewPictureOfNoSize) scripted::WriteYield(out, true);
    if (step.call == Call::Lock) scripted::WriteLock(out, scripted::LockAnswer{});
  }
  return out.bytes;
}

std::vector<PictureMisuse> ScriptedHostVerdict(const RuleCase& c) {
  const std::vector<uint8_t> bytes = SuccessScript(c.steps);
  scripted::ScriptReader script(bytes.data(), bytes.size());
  // The call is begun before Play and ended after it, so EndCall judges everything that was
  // played.
  scripted::BeginCall(&script, scripted::HostOptions{}, 0, false);
  const std::vector<std::pair<const void*, int>> owned = Play(scripted::Resolver(nullptr), c.steps);
  return Verdict(scripted::EndCall(owned));
}

class HostRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(HostRules, BothHostsGiveTheRuleBooksVerdict) {
  // Sorted like Verdict's output, so vector equality ignores the order in which the case lists
  // misuses.
  std::vector<PictureMisuse> expected = GetParam().verdict;
  std::sort(expected.begin(), expected.end());
  const std::vector<PictureMisuse> simulated = SimulatedHostVerdict(GetParam());
  const std::vector<PictureMisuse> scripted = ScriptedHostVerdict(GetParam());
  // Comparing the two hosts first tells a disagreement between them apart from both disagreeing
  // with the rule book.
  EXPECT_EQ(simulated, scripted) << "the two hosts judge the same calls differently";
  EXPECT_EQ(simulated, expected) << "simulated host";
  EXPECT_EQ(scripted, expected) << "scripted host";
}

constexpr Call kNew = Call::NewPicture;
constexpr Call kLock = Call::Lock;
constexpr Call kUnlock = Call::Unlock;
constexpr Call kWrite = Call::Write;
constexpr Call kClear = Call::ClearCache;
constexpr Call kAddRef = Call::AddReference;
constexpr Call kDropRef = Call::DropReference;

// For example, in ClearedBeforeTheUnlock the clear comes while the lock is open, which gives
// ClearCacheWhileLocked and leaves the write counted as uncleared. ClearedUnderTheLockAndAfter
// adds a clear after the unlock, so only the first misuse remains.
const RuleCase kRuleCases[] = {
    {"WrittenUnlockedThenCleared", {{kNew, 0}, {kLock, 0}, {kWrite, 0}, {kUnlock, 0}, {kClear, 0}}, {}},
    {"ReadOnly", {{kNew, 0}, {kLock, 0}, {kUnlock, 0}}, {}},
    {"NestedLocksWrittenThenCleared",
     {{kNew, 0}, {kLock, 0}, {kLock, 0}, {kWrite, 0}, {kUnlock, 0}, {kUnlock, 0}, {kClear, 0}},
     {}},
    {"WrittenNeverCleared",
     {{kNew, 0}, {kLock, 0}, {kWrite, 0}, {kUnlock, 0}},
     {PictureMisuse::WrittenWithoutClearCache}},
    {"ClearedBeforeTheUnlock",
     {{kNew, 0}, {kLock, 0}, {kWrite, 0}, {kClear, 0}, {kUnlock, 0}},
     {PictureMisuse::ClearCacheWhileLocked, PictureMisuse::WrittenWithoutClearCache}},
    {"ClearedUnderTheLockAndAfter",
     {{kNew, 0}, {kLock, 0}, {kWrite, 0}, {kClear, 0}, {kUnlock, 0}, {kClear, 0}},
     {PictureMisuse::ClearCacheWhileLocked}},
    {"WrittenAgainAfterClearing",
     {{kNew, 0}, {kLock, 0}, {kWrite, 0}, {kUnlock, 0}, {kClear, 0}, {kLock, 0}, {kWrite, 0}, {kUnlock, 0}},
     {PictureMisuse::WrittenWithoutClearCache}},
    {"WrittenAndLeftLocked",
     {{kNew, 0}, {kLock, 0}, {kWrite, 0}},
     {PictureMisuse::LeftLocked, PictureMisuse::WrittenWithoutClearCache}},
    {"LeftLocked", {{kNew, 0}, {kLock, 0}}, {PictureMisuse::LeftLocked}},
    {"UnlockWithoutLock", {{kNew, 0}, {kUnlock, 0}}, {PictureMisuse::UnlockWithoutLock}},
    {"ReleasedWhileLocked", {{kNew, 0}, {kLock, 0}, {kDropRef, 0}}, {PictureMisuse::ReleasedWhileLocked}},
    {"WrittenAndReleasedUncleared", {{kNew, 0}, {kLock, 0}, {kWrite, 0}, {kUnlock, 0}, {kDropRef, 0}}, {}},
    {"LockedAfterRelease", {{kNew, 0}, {kDropRef, 0}, {kLock, 0}}, {PictureMisuse::NotALivePicture}},
    {"ClearedAfterRelease", {{kNew, 0}, {kDropRef, 0}, {kClear, 0}}, {PictureMisuse::NotALivePicture}},
    {"ReferenceAddedAfterRelease",
     {{kNew, 0}, {kDropRef, 0}, {kAddRef, 0}},
     {PictureMisuse::ReferenceAddedToNoLiveObject}},
    {"ReferenceDroppedTwice",
     {{kNew, 0}, {kDropRef, 0}, {kDropRef, 0}},
     {PictureMisuse::ReferenceDroppedFromNoLiveObject}},
    {"ReferencesAddedAndDropped", {{kNew, 0}, {kAddRef, 0}, {kDropRef, 0}, {kDropRef, 0}}, {}},
    {"NewPictureOfNoSize", {{Call::NewPictureOfNoSize, 0}}, {PictureMisuse::NewPictureOfNoSizeOrOtherDepth}},
    {"TwoPicturesOneLeftStale",
     {{kNew, 0}, {kNew, 1}, {kLock, 0}, {kLock, 1}, {kWrite, 1}, {kUnlock, 1}, {kUnlock, 0}, {kClear, 0}},
     {PictureMisuse::WrittenWithoutClearCache}},
};

// Each test is named after its case, so case names must be unique and valid as gtest names.
INSTANTIATE_TEST_SUITE_P(Cases, HostRules, ::testing::ValuesIn(kRuleCases),
                         [](const ::testing::TestParamInfo<RuleCase>& p) { return std::string(p.param.name); });

}  // namespace
