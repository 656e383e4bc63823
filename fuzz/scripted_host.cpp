// The scripted picture host: picture entries whose answers come from a script, and
// the objects and reference entries of one call.
#include "scripted_host.h"

#include <cstdlib>
#include <cstring>

#include "simhost/host_picture_records.h"
#include "simhost/picture_host_rules.h"
#include "win32_standin/control.h"

namespace scripted {
namespace {

using simhost::PictureMisuse;
using simhost::PictureMisuseLine;

constexpr const char* kDrawPictureDeclaration =
    "DrawPicture(Image as Picture, x as Integer, y as Integer, w as Integer, h as Integer, sx as Integer = 0, "
    "sy as Integer = 0, sw as Integer = -10000, sh as Integer = -10000)";

// ---- Pixel patterns ----

// Pixels are filled with bytes (i * 37 + seed) & 0xFF, i counting from the first
// byte, so that blurs have something to average. The pattern repeats every 256
// bytes; kPattern holds it over a span that is a multiple of 256, plus 256 bytes
// of run-in, so that any stretch is copied (or compared) from it in large pieces.
constexpr size_t kPatternSpan = size_t{1} << 16;

const unsigned char* Pattern() {
  static unsigned char* pattern = [] {
    auto* bytes = new unsigned char[kPatternSpan + 256];
    for (size_t i = 0; i < kPatternSpan + 256; ++i) bytes[i] = static_cast<unsigned char>((i * 37) & 0xFF);
    return bytes;
  }();
  return pattern;
}

// The pattern's byte 0 for a seed: where in kPattern the stretch starts.
size_t PatternStart(size_t seed) {
  // 37 × 173 = 6401 = 25 × 256 + 1: 173 is 37's inverse modulo 256.
  return (seed * 173) & 0xFF;
}

void FillPattern(unsigned char* bytes, size_t count, size_t seed) {
  const unsigned char* source = Pattern() + PatternStart(seed);
  for (size_t done = 0; done < count; done += kPatternSpan) {
    std::memcpy(bytes + done, source, count - done < kPatternSpan ? count - done : kPatternSpan);
  }
}

bool HoldsPattern(const unsigned char* bytes, size_t count, size_t seed) {
  const unsigned char* source = Pattern() + PatternStart(seed);
  for (size_t done = 0; done < count; done += kPatternSpan) {
    if (std::memcmp(bytes + done, source, count - done < kPatternSpan ? count - done : kPatternSpan) != 0) {
      return false;
    }
  }
  return true;
}

void* Allocate(size_t bytes) { return std::calloc(bytes == 0 ? 1 : bytes, 1); }

// ---- The objects of one call ----

// The memory behind one open description lock, freed at its unlock.
struct Backing {
  HBITMAP bitmap = nullptr;
  unsigned char* bits = nullptr;
  size_t bitsBytes = 0;
  size_t bitsSeed = 0;
  unsigned char* image = nullptr;
  uint32_t** rowTable = nullptr;  // rowCount entries; the missing row's is null
  size_t rowCount = 0;
  size_t rowBytes = 0;

  // Whether the pixels still hold the pattern they were filled with.
  bool Unchanged() const {
    if (bits != nullptr && !HoldsPattern(bits, bitsBytes, bitsSeed)) return false;
    for (size_t y = 0; y < rowCount; ++y) {
      const auto* row = reinterpret_cast<const unsigned char*>(rowTable[y]);
      if (row != nullptr && !HoldsPattern(row, rowBytes, y)) return false;
    }
    return true;
  }
  void Free() {
    if (bitmap != nullptr) win32_standin::DestroyBitmapRecord(bitmap);
    std::free(bits);
    for (size_t y = 0; y < rowCount; ++y) std::free(rowTable[y]);
    std::free(rowTable);
    std::free(image);
    *this = Backing{};
  }
};

enum class Kind : uint8_t { Picture, Graphics };

// Locks open on one picture at most; a plug-in that nests more is at fault anyway.
constexpr int kMostLocks = 8;

struct Object {
  uintptr_t handle;
  Kind kind;
  int references;
  // Pictures.
  int32_t width, height, depth;
  bool isNew;    // made by newPicture: the plug-in may write it
  bool written;  // changed through a description since its last clearing with none open
  int openLocks;
  Backing locks[kMostLocks];  // open locks, innermost last
};

// Objects one call makes at most: the receiver, a converted copy, its graphics
// object, the output, and room for a plug-in that makes more than it should.
constexpr int kMostObjects = 32;

// Handles: numbers from a range where nothing is mapped (the sanitizers' shadow
// gap), 16 apart, never handed out twice.
constexpr uintptr_t kFirstHandle = uintptr_t{1} << 32;

constexpr int kRecentCalls = 16;

struct Host {
  ScriptReader* script = nullptr;
  HostOptions options;
  HostResolver fallback = nullptr;
  Object objects[kMostObjects];
  int objectCount = 0;
  uintptr_t nextHandle = kFirstHandle;
  int newPictureCalls = 0;
  int lockCalls = 0;
  uint64_t scratchBlocksAtStart = 0;
  std::vector<std::string> problems;
  const char* recent[kRecentCalls] = {};
  uint64_t callCount = 0;
};

Host& TheHost() {
  static Host host;
  return host;
}

void Called(const char* entry) {
  Host& host = TheHost();
  host.recent[host.callCount++ % kRecentCalls] = entry;
}

void Problem(const std::string& problem) { TheHost().problems.push_back(problem); }

Object* Find(const void* handle) {
  Host& host = TheHost();
  const auto value = reinterpret_cast<uintptr_t>(handle);
  for (int i = 0; i < host.objectCount; ++i) {
    if (host.objects[i].handle == value) return &host.objects[i];
  }
  return nullptr;
}

Object* NewObject(Kind kind) {
  Host& host = TheHost();
  if (host.objectCount == kMostObjects) {
    Problem("more than " + std::to_string(kMostObjects) + " host objects made in one call");
    return nullptr;
  }
  Object& object = host.objects[host.objectCount++];
  object.handle = host.nextHandle;
  host.nextHandle += 16;
  object.kind = kind;
  object.references = 1;
  object.width = object.height = object.depth = 0;
  object.isNew = false;
  object.written = false;
  object.openLocks = 0;
  return &object;
}

HostObject HandleOf(const Object* object) { return reinterpret_cast<HostObject>(object->handle); }

Object* LivePicture(const void* handle, const char* entry) {
  Object* object = Find(handle);
  if (object == nullptr || object->references <= 0 || object->kind != Kind::Picture) {
    Problem(PictureMisuseLine(PictureMisuse::NotALivePicture, entry));
    return nullptr;
  }
  return object;
}

// What the plug-in wrote through a description, seen as the lock ends: a picture
// it did not make must not be written; any written picture is stale until a
// clearing.
void EndLock(Object& picture, Backing& backing) {
  if (!backing.Unchanged()) {
    if (!picture.isNew) Problem(PictureMisuseLine(PictureMisuse::NotANewPictureWritten));
    picture.written = true;
  }
  backing.Free();
}

void FreeLocks(Object& object) {
  for (int i = 0; i < object.openLocks; ++i) EndLock(object, object.locks[i]);
  object.openLocks = 0;
}

void ObjectGone(Object& object) {
  object.written = false;  // the ledger asks only pictures still alive whether they are stale
  if (object.openLocks == 0) return;
  Problem(PictureMisuseLine(PictureMisuse::ReleasedWhileLocked));
  FreeLocks(object);
  object.written = false;
}

void LockObjectEntry(HostObject handle) {
  Called("REALLockObject");
  Object* object = Find(handle);
  if (object == nullptr || object->references <= 0) {
    Problem(PictureMisuseLine(PictureMisuse::ReferenceAddedToNoLiveObject));
    return;
  }
  ++object->references;
}

void UnlockObjectEntry(HostObject handle) {
  Called("REALUnlockObject");
  Object* object = Find(handle);
  if (object == nullptr || object->references <= 0) {
    Problem(PictureMisuseLine(PictureMisuse::ReferenceDroppedFromNoLiveObject));
    return;
  }
  if (--object->references == 0) ObjectGone(*object);
}

// ---- Descriptions ----

bool FitsBacking(int64_t bytes) {
  return bytes >= 0 && static_cast<uint64_t>(bytes) <= TheHost().options.largestBacking;
}

// A GDI bitmap as the answer describes it, backed by exactly its rows; false when
// the host would need more memory than it has.
bool BuildBitmap(const LockAnswer& a, const Object& picture, Backing& backing, simhost::Description& d) {
  if (a.handle == kHandleNull) return true;
  if (a.handle == kHandleUnknown) {
    d.data = reinterpret_cast<void*>(uintptr_t{0x7E57});  // no bitmap of the stand-in: GetObjectA says 0
    return true;
  }
  const int32_t width = a.bitmapSize == kSizeOfPicture ? picture.width : a.bitmapWidth;
  const int32_t height = a.bitmapSize == kSizeOfPicture ? picture.height : a.bitmapHeight;
  const uint16_t bitsPerPixel = kScriptBitsPerPixel[a.bitsPerPixel % 6];
  const int64_t tight = (static_cast<int64_t>(width) * bitsPerPixel + 31) / 32 * 4;
  int64_t stride = tight;
  if (a.strideMode == kStridePadded) stride = tight + a.stride;
  if (a.strideMode == kStrideGiven) stride = a.stride;
  if (stride < INT32_MIN || stride > INT32_MAX) return false;
  win32_standin::BitmapRecord record{width, height, static_cast<int32_t>(stride), bitsPerPixel, nullptr};
  if (a.bitsMissing == 0 && height > 0 && stride > 0) {
    int64_t rowBytes = stride;
    if (TheHost().options.windows2000Rows) rowBytes = (rowBytes + 3) / 4 * 4;
    const int64_t bytes = rowBytes * height;
    if (!FitsBacking(bytes)) return false;
    backing.bitsBytes = static_cast<size_t>(bytes);
    backing.bitsSeed = static_cast<size_t>(width);
    backing.bits = static_cast<unsigned char*>(std::malloc(backing.bitsBytes == 0 ? 1 : backing.bitsBytes));
    FillPattern(backing.bits, backing.bitsBytes, backing.bitsSeed);
    record.bits = backing.bits;
  } else if (a.bitsMissing == 0) {
    // Rows of no bytes: something to point at, and nothing to read.
    backing.bits = static_cast<unsigned char*>(Allocate(0));
    record.bits = backing.bits;
  }
  backing.bitmap = win32_standin::CreateBitmapRecord(record);
  d.data = backing.bitmap;
  return true;
}

// A row-table image as the answer describes it: a record of exactly the bytes up
// to its row table pointer, a table of exactly its height, rows of exactly its width.
bool BuildRowTableImage(const LockAnswer& a, const Object& picture, Backing& backing, simhost::Description& d) {
  if (a.imageMissing != 0) return true;
  const int32_t width = a.imageSize == kSizeOfPicture ? picture.width : a.imageWidth;
  const int32_t height = a.imageSize == kSizeOfPicture ? picture.height : a.imageHeight;
  const int64_t rowBytes = width > 0 ? int64_t{width} * 4 : 0;
  const int64_t rowCount = height > 0 ? height : 0;
  if (!FitsBacking(rowBytes) || !FitsBacking(rowCount) ||
      !FitsBacking(rowBytes * rowCount + rowCount * static_cast<int64_t>(sizeof(uint32_t*)))) {
    return false;
  }
  backing.image = static_cast<unsigned char*>(Allocate(simhost::kImageRecordBytes));
  const int32_t state = kScriptImageStates[a.imageState % 3];
  const uint32_t ready = a.notReady != 0 ? 0u : 1u;
  std::memcpy(backing.image + simhost::kImageStateOffset, &state, sizeof state);
  std::memcpy(backing.image + simhost::kImageWidthOffset, &width, sizeof width);
  std::memcpy(backing.image + simhost::kImageHeightOffset, &height, sizeof height);
  std::memcpy(backing.image + simhost::kImageReadyOffset, &ready, sizeof ready);
  if (a.rowTableMissing == 0) {
    backing.rowBytes = static_cast<size_t>(rowBytes);
    backing.rowCount = static_cast<size_t>(rowCount);
    backing.rowTable = static_cast<uint32_t**>(Allocate(backing.rowCount * sizeof(uint32_t*)));
    for (size_t y = 0; y < backing.rowCount; ++y) {
      if (static_cast<int64_t>(y) == a.missingRow) continue;
      auto* row = static_cast<unsigned char*>(std::malloc(backing.rowBytes == 0 ? 1 : backing.rowBytes));
      FillPattern(row, backing.rowBytes, y);
      backing.rowTable[y] = reinterpret_cast<uint32_t*>(row);
    }
  }
  std::memcpy(backing.image + simhost::kImageRowsOffset, &backing.rowTable, sizeof backing.rowTable);
  d.data = backing.image;
  return true;
}

// Takes one more lock of the picture; null (a problem) when too many are open.
Backing* OpenLock(Object& picture) {
  if (picture.openLocks == kMostLocks) {
    Problem("more than " + std::to_string(kMostLocks) + " description locks open on one picture");
    return nullptr;
  }
  return &picture.locks[picture.openLocks++];
}

// Reads one lock answer and fills the description; false when the lock fails.
bool AnswerLock(HostObject handle, simhost::Description* description, const char* entry) {
  ++TheHost().lockCalls;
  LockAnswer a;
  Visit(*TheHost().script, a);
  Object* p = LivePicture(handle, entry);
  if (p == nullptr || description == nullptr || a.outcome == kAnswerFails) return false;
  simhost::Description d{};
  Backing backing;
  bool backed = true;
  switch (a.form) {
    case kFormBitmap:
      d.type = simhost::kDescriptionBitmap;
      backed = BuildBitmap(a, *p, backing, d);
      break;
    case kFormRowTable:
      d.type = simhost::kDescriptionRowTable;
      backed = BuildRowTableImage(a, *p, backing, d);
      break;
    case kFormZero:
      break;
    default:
      d.type = 3;
      d.data = reinterpret_cast<void*>(uintptr_t{0xBAD0});  // never to be read through
      break;
  }
  Backing* open = backed ? OpenLock(*p) : nullptr;
  if (open == nullptr) {
    backing.Free();
    return false;
  }
  *open = backing;
  d.width = a.descriptionSize == kSizeOfPicture ? p->width : a.descriptionWidth;
  d.height = a.descriptionSize == kSizeOfPicture ? p->height : a.descriptionHeight;
  d.word16 = 0x16161616u;
  d.word20 = 0x20202020u;
  *description = d;
  return true;
}

// The entries take the description as the frame declares it, an opaque pointer
// (a call through another function type is undefined); it is the plug-in's
// description record, written here from the host's own copy of its layout.
simhost::Description* RecordOf(HostPictureDescription description) {
  return reinterpret_cast<simhost::Description*>(description);
}

bool LockPictureDescriptionTypedEntry(HostObject picture, HostPictureDescription description, int32_t) {
  Called("REALLockPictureDescription");
  return AnswerLock(picture, RecordOf(description), "REALLockPictureDescription");
}

void LockPictureDescriptionEntry(HostObject picture, HostPictureDescription description) {
  Called("lockPictureDescription");
  if (!AnswerLock(picture, RecordOf(description), "lockPictureDescription")) {
    // Nothing filled in, but the call is a lock all the same: it takes an unlock.
    Object* p = Find(picture);
    if (p != nullptr && p->references > 0 && p->kind == Kind::Picture) OpenLock(*p);
  }
}

void UnlockPictureDescriptionEntry(HostObject picture) {
  Called("unlockPictureDescription");
  Object* p = LivePicture(picture, "unlockPictureDescription");
  if (p == nullptr) return;
  if (p->openLocks == 0) {
    Problem(PictureMisuseLine(PictureMisuse::UnlockWithoutLock));
    return;
  }
  EndLock(*p, p->locks[--p->openLocks]);
}

HostObject NewPictureEntry(int32_t width, int32_t height, int32_t depth) {
  Called("newPicture");
  ++TheHost().newPictureCalls;
  if (width <= 0 || height <= 0 || depth != 32)
    Problem(PictureMisuseLine(PictureMisuse::NewPictureOfNoSizeOrOtherDepth));
  uint8_t yields = 0;
  Choice(*TheHost().script, yields, 2);
  if (yields == kAnswerFails || width <= 0 || height <= 0) return nullptr;
  Object* picture = NewObject(Kind::Picture);
  if (picture == nullptr) return nullptr;
  picture->width = width;
  picture->height = height;
  picture->depth = 32;
  picture->isNew = true;
  return HandleOf(picture);
}

void DrawPictureFunction(HostObject graphics, HostObject picture, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                         int32_t, int32_t) {
  Called("DrawPicture");
  const Object* drawing = Find(graphics);
  if (drawing == nullptr || drawing->references <= 0 || drawing->kind != Kind::Graphics) {
    Problem(PictureMisuseLine(PictureMisuse::NotALiveGraphics, "DrawPicture"));
  }
  if (picture != nullptr) LivePicture(picture, "drawing");
}

void RuntimeDrawPictureEntry(HostObject graphics, HostObject picture, int32_t x, int32_t y, int32_t w, int32_t h,
                             int32_t sx, int32_t sy, int32_t sw, int32_t sh) {
  Called("RuntimeGraphicsDrawPicture");
  DrawPictureFunction(graphics, picture, x, y, w, h, sx, sy, sw, sh);
}

HostObject PictureGraphicsGetterEntry(HostObject picture) {
  Called("pluginPictureGraphicsGetter");
  const bool live = LivePicture(picture, "pluginPictureGraphicsGetter") != nullptr;
  uint8_t yields = 0;
  Choice(*TheHost().script, yields, 2);
  if (yields == kAnswerFails || !live) return nullptr;
  Object* graphics = NewObject(Kind::Graphics);
  return graphics == nullptr ? nullptr : HandleOf(graphics);
}

void* LoadObjectMethodEntry(HostObject object, const char* declaration) {
  Called("REALLoadObjectMethod");
  if (declaration == nullptr || std::strcmp(declaration, kDrawPictureDeclaration) != 0) {
    Problem("REALLoadObjectMethod with another declaration than DrawPicture's");
  }
  const Object* graphics = Find(object);
  if (graphics == nullptr || graphics->references <= 0 || graphics->kind != Kind::Graphics) {
    Problem(PictureMisuseLine(PictureMisuse::NotALiveGraphics, "REALLoadObjectMethod"));
  }
  uint8_t yields = 0;
  Choice(*TheHost().script, yields, 2);
  if (yields == kAnswerFails) return nullptr;
  return reinterpret_cast<void*>(&DrawPictureFunction);
}

bool GetPropValueIntEntry(HostObject object, const char* propertyName, int32_t* value) {
  Called("REALGetPropValueInt");
  PropertyAnswer a;
  Visit(*TheHost().script, a);
  const Object* p = LivePicture(object, "REALGetPropValueInt");
  const bool width = propertyName != nullptr && std::strcmp(propertyName, "Width") == 0;
  const bool height = propertyName != nullptr && std::strcmp(propertyName, "Height") == 0;
  if (!width && !height) {
    Problem(std::string("REALGetPropValueInt of ") + (propertyName == nullptr ? "(null)" : propertyName));
  }
  if (p == nullptr || value == nullptr || a.outcome == kPropertyFails) return false;
  *value = a.outcome == kPropertyGiven ? a.value : width ? p->width : p->height;
  return true;
}

void PictureClearCacheEntry(HostObject picture) {
  Called("REALPictureClearCache");
  Object* p = LivePicture(picture, "REALPictureClearCache");
  if (p == nullptr) return;
  if (p->openLocks != 0) {
    Problem(PictureMisuseLine(PictureMisuse::ClearCacheWhileLocked));
    return;
  }
  p->written = false;
}

struct ServedEntry {
  const char* name;
  void* address;
};

template <typename Function>
void* Address(Function* function) {
  return reinterpret_cast<void*>(function);
}

const ServedEntry kServedEntries[] = {
    {"REALLockObject", Address(&LockObjectEntry)},
    {"REALUnlockObject", Address(&UnlockObjectEntry)},
    {"REALLockPictureDescription", Address(&LockPictureDescriptionTypedEntry)},
    {"lockPictureDescription", Address(&LockPictureDescriptionEntry)},
    {"unlockPictureDescription", Address(&UnlockPictureDescriptionEntry)},
    {"newPicture", Address(&NewPictureEntry)},
    {"pluginPictureGraphicsGetter", Address(&PictureGraphicsGetterEntry)},
    {"REALLoadObjectMethod", Address(&LoadObjectMethodEntry)},
    {"REALGetPropValueInt", Address(&GetPropValueIntEntry)},
    {"REALPictureClearCache", Address(&PictureClearCacheEntry)},
    {"RuntimeGraphicsDrawPicture", Address(&RuntimeDrawPictureEntry)},
};

void* Resolve(const char* name) {
  Host& host = TheHost();
  if (name == nullptr) {
    Problem("resolver asked for a null name");
    return nullptr;
  }
  if (std::strcmp(name, "RuntimeGraphicsDrawPicture") == 0 && !host.options.offerRuntimeDrawing) return nullptr;
  for (const ServedEntry& entry : kServedEntries) {
    if (std::strcmp(name, entry.name) == 0) return entry.address;
  }
  return host.fallback != nullptr ? host.fallback(name) : nullptr;
}

std::string Describe(const Object& object) {
  return std::string(object.kind == Kind::Picture ? (object.isNew ? "new picture" : "picture") : "graphics");
}

}  // namespace

HostResolver Resolver(HostResolver fallback) {
  TheHost().fallback = fallback;
  return &Resolve;
}

void BeginCall(ScriptReader* script, const HostOptions& options, uint64_t failingScratchRequest,
               bool scratchFailsFromThenOn) {
  Host& host = TheHost();
  host.script = script;
  host.options = options;
  host.newPictureCalls = 0;
  host.lockCalls = 0;
  host.callCount = 0;
  host.scratchBlocksAtStart = win32_standin::LiveBlocks();
  if (failingScratchRequest != 0) {
    win32_standin::FailAllocation(failingScratchRequest, scratchFailsFromThenOn ? win32_standin::FailureMode::FromThenOn
                                                                                : win32_standin::FailureMode::Once);
  } else {
    win32_standin::ClearAllocationFailure();
  }
}

HostObject CreatePicture(int32_t width, int32_t height, int32_t depth) {
  Object* picture = NewObject(Kind::Picture);
  if (picture == nullptr) return nullptr;
  picture->width = width;
  picture->height = height;
  picture->depth = depth;
  return HandleOf(picture);
}

bool IsNewPicture(const void* handle) {
  const Object* object = Find(handle);
  return object != nullptr && object->kind == Kind::Picture && object->isNew;
}

int NewPictureCalls() { return TheHost().newPictureCalls; }
int LockCalls() { return TheHost().lockCalls; }

std::vector<std::string> EndCall(const std::vector<std::pair<const void*, int>>& owned) {
  Host& host = TheHost();
  win32_standin::ClearAllocationFailure();
  std::vector<std::string> report = std::move(host.problems);
  host.problems.clear();
  for (int i = 0; i < host.objectCount; ++i) {
    const Object& object = host.objects[i];
    int expected = 0;
    for (const auto& [handle, references] : owned) {
      if (reinterpret_cast<uintptr_t>(handle) == object.handle) expected = references;
    }
    if (object.references != expected) {
      report.push_back(Describe(object) + " has " + std::to_string(object.references) + " reference(s), expected " +
                       std::to_string(expected));
    }
  }
  for (int i = 0; i < host.objectCount; ++i) {
    Object& object = host.objects[i];
    const int openLocks = object.openLocks;
    FreeLocks(object);  // what was written under them counts too
    for (std::string& problem : host.problems) report.push_back(std::move(problem));
    host.problems.clear();
    if (openLocks != 0) {
      report.push_back(PictureMisuseLine(PictureMisuse::LeftLocked, std::to_string(openLocks) + " time(s)"));
    }
    if (object.references > 0 && object.written) {
      report.push_back(PictureMisuseLine(PictureMisuse::WrittenWithoutClearCache));
    }
  }
  const uint64_t scratchBlocks = win32_standin::LiveBlocks();
  if (scratchBlocks != host.scratchBlocksAtStart) {
    report.push_back("scratch blocks alive: " + std::to_string(scratchBlocks - host.scratchBlocksAtStart));
  }
  if (!report.empty()) {
    std::string calls = "the last calls:";
    const uint64_t first = host.callCount > kRecentCalls ? host.callCount - kRecentCalls : 0;
    for (uint64_t i = first; i < host.callCount; ++i) calls += std::string(" ") + host.recent[i % kRecentCalls];
    report.push_back(calls);
  }
  host.objectCount = 0;
  return report;
}

}  // namespace scripted
