// The simulated host's pictures: the host options, the picture entry points
// (newPicture, the description locks, REALGetPropValueInt, REALPictureClearCache),
// the ledger of description locks and of the host's cache, and project code's
// access to pixels. Where the pixels are kept: picture_store.h; how a change of
// them is told: pixel_fingerprint.cpp.
#include <map>
#include <memory>
#include <string>

#include "core/host_parts.h"
#include "pictures/picture_store.h"
#include "simhost/faults.h"
#include "simhost/host.h"
#include "simhost/picture_host_rules.h"

namespace simhost {
namespace pictures {
namespace {

struct PictureState {
  std::map<const void*, std::unique_ptr<Picture>> pictures;
  PictureHostOptions options;
  int newPictureCalls = 0;
};

PictureState& State() {
  static PictureState state;
  return state;
}

// The picture behind a handle the plug-in passed to an entry, or null with the
// misuse recorded.
Picture* LivePicture(const void* handle, const char* entry) {
  Picture* picture = Find(handle);
  if (picture == nullptr) {
    LedgerProblem(PictureMisuseLine(PictureMisuse::NotALivePicture, entry));
    return nullptr;
  }
  if (!picture->alive) {
    LedgerProblem(PictureMisuseLine(PictureMisuse::NotALivePicture, std::string(entry) + " on a released picture"));
    return nullptr;
  }
  return picture;
}

// REALPictureClearCache: the host's cache of the picture is right as the pixels
// stand now. Under an open description it clears nothing (a misuse).
void MarkClean(Picture* picture) {
  if (picture->openLocks != 0) {
    LedgerProblem(PictureMisuseLine(PictureMisuse::ClearCacheWhileLocked));
    return;
  }
  picture->staleKept = false;
  picture->clean = CleanReference::AsTheyStand;
  picture->describedSinceClean = false;
}

// The pixels are about to be described: pins what they are compared with later.
void MarkDescribed(Picture* picture) {
  if (picture->describedSinceClean) return;
  if (picture->clean == CleanReference::AsTheyStand) {
    picture->clean = CleanReference::Fingerprint;
    picture->cleanFingerprint = Fingerprint(*picture);
  }
  picture->describedSinceClean = true;
}

// Whether the pixels were changed through a description since the host's cache
// was last right (the rule book's staleness, simhost/picture_host_rules.h): the
// fingerprint pinned at the first description since the last clearing (or, for
// a new picture, every byte still 0) against the pixels now. Writing the pixels
// a picture already held changes nothing; a change kept from before the host
// last wrote the pixels itself (staleKept) still counts.
bool CacheStale(const Picture& picture) {
  if (picture.staleKept) return true;
  if (!picture.describedSinceClean) return false;
  switch (picture.clean) {
    case CleanReference::AllZero:
      return !AllPixelsZero(picture);
    case CleanReference::Fingerprint:
      return Fingerprint(picture) != picture.cleanFingerprint;
    case CleanReference::AsTheyStand:
      return false;
  }
  return false;
}

// Makes the locked form at the first lock.
void MakeLockedForm(Picture* picture) {
  const PictureHostOptions& options = State().options;
  LayOut(*picture, options.form, options.bitmapRowPadding);
  MarkDescribed(picture);
  LockedForm& locked = picture->locked;
  if (picture->fault == PictureFault::ThirdForm) {
    locked.type = 3;
    locked.width = picture->width;
    locked.height = picture->height;
  } else if (picture->form == PictureForm::Bitmap) {
    DescribeBitmap(*picture, options, &locked);
  } else {
    DescribeRowTable(*picture, &locked);
  }
}

// Ends the locked form at the last unlock.
void EndLockedForm(Picture* picture) {
  if (picture->locked.type == 7) EndBitmapDescription(*picture, &picture->locked);
  picture->locked = LockedForm{};
}

// Fills a description in the host's form and counts the lock.
void FillDescription(Picture* picture, Description* description) {
  if (picture->openLocks++ == 0) MakeLockedForm(picture);
  const LockedForm& locked = picture->locked;
  Description filled{};
  filled.type = locked.type;
  filled.data = locked.data;
  filled.width = locked.width;
  filled.height = locked.height;
  filled.word16 = 0x686F7374u;
  filled.word20 = static_cast<uint32_t>(picture->openLocks);
  *description = filled;
}

HostObject NewPictureRecord(int32_t width, int32_t height, int32_t depth) {
  if (width < 0 || height < 0 || (depth != 32 && depth != 24)) return nullptr;
  auto picture = std::make_unique<Picture>();
  picture->width = width;
  picture->height = height;
  picture->depth = depth;
  const PictureHostOptions& options = State().options;
  picture->form = options.form;
  if (!TakeKeptPixels(*picture, options.bitmapRowPadding)) {
    if (options.form == PictureForm::Bitmap) {
      MakeBitmapRows(width, height, depth, options.bitmapRowPadding, &picture->bitmap);
    } else {
      picture->rows = MakeTableRows(width, height);
    }
  }
  Picture* stored = picture.get();
  HostObject handle = CreateObject(ObjectKind::Picture, "Picture", [stored]() {
    stored->alive = false;
    if (stored->openLocks > 0) {
      LedgerProblem(PictureMisuseLine(PictureMisuse::ReleasedWhileLocked));
      EndLockedForm(stored);
      stored->openLocks = 0;
    }
    // The ledger asks later only whether it was left stale; the pixels go now, as
    // a host's would, so that a plug-in touching them after the release is caught
    // natively, and the next picture of their size reuses the memory instead of
    // touching new pages (under Wine it is kept for that: kept_pixels.cpp).
    stored->staleKept = CacheStale(*stored);
    stored->describedSinceClean = false;
    KeepOrFreePixels(*stored);
  });
  State().pictures[handle] = std::move(picture);
  return handle;
}

// ---- Entries ----

// The lock entries take the description as the interface types it (an opaque
// pointer), so that a call through the plug-in's function type is a call of
// exactly this function's type; the host fills its own record there.
bool LockPictureDescriptionTypedEntry(HostObject picture, HostPictureDescription description, int32_t type) {
  RecordCall("REALLockPictureDescription",
             {static_cast<const void*>(picture), static_cast<const void*>(description), int64_t{type}});
  Picture* stored = LivePicture(picture, "REALLockPictureDescription");
  if (stored == nullptr || description == nullptr) return false;
  if (State().options.refuseTypedLock || stored->fault == PictureFault::LockRefused) return false;
  FillDescription(stored, reinterpret_cast<Description*>(description));
  return true;
}

void LockPictureDescriptionEntry(HostObject picture, HostPictureDescription description) {
  RecordCall("lockPictureDescription", {static_cast<const void*>(picture), static_cast<const void*>(description)});
  Picture* stored = LivePicture(picture, "lockPictureDescription");
  if (stored == nullptr || description == nullptr) return;
  FillDescription(stored, reinterpret_cast<Description*>(description));
}

void UnlockPictureDescriptionEntry(HostObject picture) {
  RecordCall("unlockPictureDescription", {static_cast<const void*>(picture)});
  Picture* stored = LivePicture(picture, "unlockPictureDescription");
  if (stored == nullptr) return;
  if (stored->openLocks == 0) {
    LedgerProblem(PictureMisuseLine(PictureMisuse::UnlockWithoutLock));
    return;
  }
  if (--stored->openLocks == 0) EndLockedForm(stored);
}

HostObject NewPictureEntry(int32_t width, int32_t height, int32_t depth) {
  RecordCall("newPicture", {int64_t{width}, int64_t{height}, int64_t{depth}});
  // A misuse is one whether or not the call is then refused, as the scripted host
  // judges it.
  if (width <= 0 || height <= 0 || depth != 32) {
    LedgerProblem(PictureMisuseLine(PictureMisuse::NewPictureOfNoSizeOrOtherDepth));
  }
  if (CallFails("newPicture")) return nullptr;
  PictureState& state = State();
  ++state.newPictureCalls;
  if (state.options.newPictureFailsFrom > 0 && state.newPictureCalls >= state.options.newPictureFailsFrom) {
    return nullptr;
  }
  if (width <= 0 || height <= 0) return nullptr;
  HostObject picture = NewPictureRecord(width, height, state.options.newPictureDepth);
  if (picture != nullptr) Find(picture)->fault = state.options.newPictureFault;
  return picture;
}

bool GetPropValueIntEntry(HostObject object, const char* propertyName, int32_t* value) {
  RecordCall("REALGetPropValueInt",
             {static_cast<const void*>(object), propertyName == nullptr ? std::string() : std::string(propertyName),
              static_cast<const void*>(value)});
  if (propertyName == nullptr || value == nullptr) return false;
  const std::string name(propertyName);
  if (const Picture* picture = Find(object)) {
    if (!picture->alive) {
      LedgerProblem(PictureMisuseLine(PictureMisuse::NotALivePicture, "REALGetPropValueInt on a released picture"));
      return false;
    }
    if (name == "Width") *value = picture->width;
    if (name == "Height") *value = picture->height;
    return name == "Width" || name == "Height";
  }
  return GraphicsIntegerProperty(object, propertyName, value);
}

void PictureClearCacheEntry(HostObject picture) {
  RecordCall("REALPictureClearCache", {static_cast<const void*>(picture)});
  if (Picture* stored = LivePicture(picture, "REALPictureClearCache")) MarkClean(stored);
}

}  // namespace

void PixelsWrittenByHost(Picture& picture) {
  // A change the plug-in made through a description before stays reported; the
  // host's own writes are no such change. Taken now, so that a lock taken later
  // need not read the pixels.
  picture.staleKept = CacheStale(picture);
  picture.clean = CleanReference::Fingerprint;
  picture.cleanFingerprint = Fingerprint(picture);
}

Picture* Find(const void* handle) {
  auto found = State().pictures.find(handle);
  return found == State().pictures.end() ? nullptr : found->second.get();
}

}  // namespace pictures

using pictures::Picture;

void DefinePictureEntries() {
  DefineEntry("REALLockPictureDescription", &pictures::LockPictureDescriptionTypedEntry);
  DefineEntry("lockPictureDescription", &pictures::LockPictureDescriptionEntry);
  DefineEntry("unlockPictureDescription", &pictures::UnlockPictureDescriptionEntry);
  DefineEntry("newPicture", &pictures::NewPictureEntry);
  DefineEntry("REALGetPropValueInt", &pictures::GetPropValueIntEntry);
  DefineEntry("REALPictureClearCache", &pictures::PictureClearCacheEntry);
  pictures::DefineGraphicsEntries();
}

void CheckPictures(std::vector<std::string>& problems) {
  for (const auto& [handle, picture] : pictures::State().pictures) {
    if (picture->openLocks > 0) {
      problems.push_back(PictureMisuseLine(PictureMisuse::LeftLocked, std::to_string(picture->openLocks) + " time(s)"));
    }
    if (picture->alive && pictures::CacheStale(*picture)) {
      problems.push_back(PictureMisuseLine(PictureMisuse::WrittenWithoutClearCache));
    }
  }
}

void ResetPictures() {
  pictures::ResetGraphics();
  for (auto& entry : pictures::State().pictures) {
    Picture& picture = *entry.second;
    if (picture.openLocks > 0) pictures::EndLockedForm(&picture);
    pictures::FreePixels(picture);
  }
  pictures::FreeKeptPixels();
  pictures::State() = pictures::PictureState{};
}

void SetPictureHostOptions(const PictureHostOptions& options) {
  pictures::State().options = options;
  if (options.offerRuntimeGraphicsDrawPicture) {
    SetEntryPresent("RuntimeGraphicsDrawPicture");
  } else {
    SetEntryAbsent("RuntimeGraphicsDrawPicture");
  }
}

const PictureHostOptions& CurrentPictureHostOptions() { return pictures::State().options; }

HostObject CreatePicture(int32_t width, int32_t height, int32_t depth) {
  if (width <= 0 || height <= 0) return nullptr;
  return pictures::NewPictureRecord(width, height, depth);
}

HostObject CreatePictureOfAnySize(int32_t width, int32_t height, int32_t depth) {
  return pictures::NewPictureRecord(width, height, depth);
}

void SetPictureFault(HostObject picture, PictureFault fault) {
  if (Picture* stored = pictures::Find(picture)) stored->fault = fault;
}

void SetPicturePixels(HostObject picture, const std::vector<uint32_t>& pixels) {
  Picture* stored = pictures::Find(picture);
  if (stored == nullptr) return;
  size_t i = 0;
  for (int32_t y = 0; y < stored->height; ++y) {
    for (int32_t x = 0; x < stored->width && i < pixels.size(); ++x) pictures::WritePixel(*stored, x, y, pixels[i++]);
  }
  pictures::PixelsWrittenByHost(*stored);
}

std::vector<uint32_t> PicturePixels(HostObject picture) {
  const Picture* stored = pictures::Find(picture);
  std::vector<uint32_t> pixels;
  if (stored == nullptr) return pixels;
  pixels.reserve(static_cast<size_t>(stored->width) * static_cast<size_t>(stored->height));
  for (int32_t y = 0; y < stored->height; ++y) {
    for (int32_t x = 0; x < stored->width; ++x) pixels.push_back(pictures::ReadPixel(*stored, x, y));
  }
  return pixels;
}

int32_t PictureWidthOf(HostObject picture) {
  const Picture* stored = pictures::Find(picture);
  return stored == nullptr ? 0 : stored->width;
}

int32_t PictureHeightOf(HostObject picture) {
  const Picture* stored = pictures::Find(picture);
  return stored == nullptr ? 0 : stored->height;
}

int32_t PictureDepthOf(HostObject picture) {
  const Picture* stored = pictures::Find(picture);
  return stored == nullptr ? 0 : stored->depth;
}

bool IsPicture(const void* handle) {
  const Picture* stored = pictures::Find(handle);
  return stored != nullptr && stored->alive;
}

int OpenDescriptionLocks(HostObject picture) {
  const Picture* stored = pictures::Find(picture);
  return stored == nullptr ? 0 : stored->openLocks;
}

bool PictureCacheStale(HostObject picture) {
  const Picture* stored = pictures::Find(picture);
  return stored != nullptr && pictures::CacheStale(*stored);
}

}  // namespace simhost
