// The rule book of a picture host: what a host of pictures accepts from a plug-in
// and what it reports as a misuse, decided once for both hosts we run plug-ins
// against, the simulated host (simhost) and the fuzz targets' scripted host
// (fuzz/scripted_host.h). Each reports a misuse with its rule's line (details
// after ": "), so that a report line names its rule, and a test gives both hosts
// the same calls and compares their verdicts.
//
// What both accept, and answer so:
// - a lock that yields a description takes exactly one unlock; locks nest (each
//   takes its own unlock). REALLockPictureDescription answering false took none;
//   lockPictureDescription always takes one, whatever it filled in.
// - newPicture may answer nil; a new picture's pixels are the plug-in's to write.
// - REALPictureClearCache with no description of the picture open says the
//   host's cache of it is right as its pixels stand; several clearings are one.
//
// What is stale: a picture alive at the end whose pixels were changed through a
// description since its last clearing with no description open. Writing the
// pixels a picture already held changes nothing.
#pragma once

#include <cstring>
#include <string>

namespace simhost {

enum class PictureMisuse {
  ReferenceAddedToNoLiveObject,      // REALLockObject
  ReferenceDroppedFromNoLiveObject,  // REALUnlockObject
  NotALivePicture,                   // a picture entry given anything else
  NotALiveGraphics,                  // drawing or its method with anything else
  UnlockWithoutLock,
  // A clearing under an open description comes before the writes it should
  // cover are done: it clears nothing (the plug-in unlocks, then clears).
  ClearCacheWhileLocked,
  ReleasedWhileLocked,
  LeftLocked,  // at the end of the call or test
  // A size of 0 or less is answered with nil; no plug-in need ask for it, nor
  // for a depth other than 32.
  NewPictureOfNoSizeOrOtherDepth,
  WrittenWithoutClearCache,  // stale at the end
  // Judged by the scripted host alone, at every unlock: simhost keeps pictures
  // in place and would have to fingerprint every picture at every lock, inside
  // the calls plughost times; the tests that call the plug-in through simhost
  // compare the receiver's pixels after the call themselves.
  NotANewPictureWritten,
};

struct PictureRule {
  PictureMisuse misuse;
  const char* line;
};

inline constexpr PictureRule kPictureRules[] = {
    {PictureMisuse::ReferenceAddedToNoLiveObject, "reference added to something that is not a live object"},
    {PictureMisuse::ReferenceDroppedFromNoLiveObject, "reference dropped from something that is not a live object"},
    {PictureMisuse::NotALivePicture, "picture entry called with something that is not a live picture"},
    {PictureMisuse::NotALiveGraphics, "drawing called with something that is not a live graphics object"},
    {PictureMisuse::UnlockWithoutLock, "description of a picture unlocked without a lock"},
    {PictureMisuse::ClearCacheWhileLocked, "REALPictureClearCache while a description of the picture is open"},
    {PictureMisuse::ReleasedWhileLocked, "picture released while its description is locked"},
    {PictureMisuse::LeftLocked, "description of a picture left locked"},
    {PictureMisuse::NewPictureOfNoSizeOrOtherDepth, "newPicture asked for a size of 0 or less, or not 32 bits"},
    {PictureMisuse::WrittenWithoutClearCache, "picture written through its description without REALPictureClearCache"},
    {PictureMisuse::NotANewPictureWritten, "pixels of a picture that is not a new picture were written"},
};

inline const char* PictureRuleLine(PictureMisuse misuse) {
  for (const PictureRule& rule : kPictureRules) {
    if (rule.misuse == misuse) return rule.line;
  }
  return "?";
}

// The rule's line, with what it concerns after ": " (nothing when detail is empty).
inline std::string PictureMisuseLine(PictureMisuse misuse, const std::string& detail = std::string()) {
  std::string line = PictureRuleLine(misuse);
  if (!detail.empty()) line += ": " + detail;
  return line;
}

// The rule a report line was made by; false for a line of no rule of this book.
inline bool PictureMisuseOf(const std::string& line, PictureMisuse* misuse) {
  for (const PictureRule& rule : kPictureRules) {
    if (line.compare(0, std::strlen(rule.line), rule.line) == 0) {
      *misuse = rule.misuse;
      return true;
    }
  }
  return false;
}

}  // namespace simhost
