// A picture host whose every answer comes from a script of bytes, such as a
// fuzzer's input: how a lock describes a picture (type, data, sizes), the GDI
// bitmap behind a type-7 description (size, stride, depth, pixels), the row-table
// image behind a type-10 one (its fields, its row table, missing rows), whether
// newPicture, the graphics getter and the method lookup yield anything, and what
// Width and Height read as.
//
// It is a host of its own beside the simulated host (which only loads the plug-in
// and takes its registration): it serves, through its own resolver, the entries
// Veilpix calls during BlurKWZ, keeps the objects of one call in a small table and
// at the end of the call forgets only what that call made, so that one fuzz input
// costs little beyond the plug-in's own work. It records no calls: it counts
// newPicture and lock calls, and keeps the names of the last calls for the message
// of a failure. Handles are numbers, never handed out twice and never addresses of
// anything, so that a handle kept from an earlier call is never taken for a live
// object and reading through one crashes.
//
// The host is honest about its own memory: whatever it describes, it backs with
// exactly the bytes it describes (bitmap rows of the stated stride, rows of the
// image's width, a row table of the image's height), from the lock until its
// unlock, when they are freed. Anything a plug-in reads or writes past that, or
// after the unlock, is its own fault (the sanitizers see it).
//
// It judges the plug-in's calls by the rule book both simulated hosts share
// (simhost/picture_host_rules.h), each breach a problem of the call (EndCall),
// and checks besides: a plug-in making more objects or nesting more locks than
// it can need, the drawing method looked up under another declaration, and a
// property other than Width and Height asked for. At the end of the call it also
// reports objects left with other references than expected and scratch blocks
// (GlobalAlloc) still alive. The records it hands out are written from the
// host's own copy of their layout (simhost/host_picture_records.h), never the
// plug-in's.
//
// Each answer is read when the plug-in's call arrives; once the script is used up
// every answer is the first of its choices (a failure, mostly).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "frame/host_abi.h"
#include "script.h"

namespace scripted {

// ---- The host's answers ----

enum : uint8_t { kAnswerFails = 0, kAnswerSucceeds = 1 };
enum : uint8_t { kFormBitmap = 0, kFormRowTable = 1, kFormZero = 2, kFormOther = 3 };
enum : uint8_t { kHandleReal = 0, kHandleNull = 1, kHandleUnknown = 2 };
enum : uint8_t { kSizeOfPicture = 0, kSizeGiven = 1 };
enum : uint8_t { kStrideTight = 0, kStridePadded = 1, kStrideGiven = 2 };

inline constexpr uint16_t kScriptBitsPerPixel[] = {32, 24, 16, 8, 1, 0};
inline constexpr int32_t kScriptImageStates[] = {0, 1, -1};

// How one lock (REALLockPictureDescription or lockPictureDescription) is answered.
struct LockAnswer {
  uint8_t outcome = kAnswerSucceeds;  // kAnswerFails: the typed lock says false; the other fills nothing
  uint8_t form = kFormBitmap;
  // Bitmap (type 7).
  uint8_t handle = kHandleReal;
  uint8_t bitmapSize = kSizeOfPicture;
  int32_t bitmapWidth = 0, bitmapHeight = 0;
  uint8_t bitsPerPixel = 0;  // index into kScriptBitsPerPixel
  uint8_t strideMode = kStrideTight;
  int32_t stride = 0;       // the padding (padded) or the stride itself (given)
  uint8_t bitsMissing = 0;  // a bitmap without bmBits
  // Row-table image (type 10).
  uint8_t imageMissing = 0;  // null data
  uint8_t imageState = 0;    // index into kScriptImageStates
  uint8_t imageSize = kSizeOfPicture;
  int32_t imageWidth = 0, imageHeight = 0;
  uint8_t notReady = 0;         // the word at offset 7224 is 0
  uint8_t rowTableMissing = 0;  // a null row table
  int32_t missingRow = -1;      // a row whose entry is null, or none
  // The description's own width and height (offsets 8 and 12).
  uint8_t descriptionSize = kSizeOfPicture;
  int32_t descriptionWidth = 0, descriptionHeight = 0;
};

template <typename Script>
void Visit(Script& s, LockAnswer& a) {
  Choice(s, a.outcome, 4);  // three in four succeed
  if (a.outcome != kAnswerFails) a.outcome = kAnswerSucceeds;
  if (a.outcome == kAnswerFails) return;
  Choice(s, a.form, 4);
  if (a.form == kFormBitmap) {
    Choice(s, a.handle, 3);
    Choice(s, a.bitmapSize, 2);
    if (a.bitmapSize == kSizeGiven) {
      Size(s, a.bitmapWidth);
      Size(s, a.bitmapHeight);
    }
    Choice(s, a.bitsPerPixel, 6);
    Choice(s, a.strideMode, 3);
    if (a.strideMode != kStrideTight) Size(s, a.stride);
    Choice(s, a.bitsMissing, 2);
  } else if (a.form == kFormRowTable) {
    Choice(s, a.imageMissing, 2);
    Choice(s, a.imageState, 3);
    Choice(s, a.imageSize, 2);
    if (a.imageSize == kSizeGiven) {
      Size(s, a.imageWidth);
      Size(s, a.imageHeight);
    }
    Choice(s, a.notReady, 2);
    Choice(s, a.rowTableMissing, 2);
    Size(s, a.missingRow);
  }
  Choice(s, a.descriptionSize, 2);
  if (a.descriptionSize == kSizeGiven) {
    Size(s, a.descriptionWidth);
    Size(s, a.descriptionHeight);
  }
}

// newPicture, pluginPictureGraphicsGetter, REALLoadObjectMethod: whether they
// yield a picture, a graphics object, the drawing method (kAnswerSucceeds).
// REALGetPropValueInt: fails, the picture's own size, or the value given.
enum : uint8_t { kPropertyFails = 0, kPropertyOfPicture = 1, kPropertyGiven = 2 };
struct PropertyAnswer {
  uint8_t outcome = kPropertyOfPicture;
  int32_t value = 0;
};

template <typename Script>
void Visit(Script& s, PropertyAnswer& a) {
  Choice(s, a.outcome, 3);
  if (a.outcome == kPropertyGiven) Size(s, a.value);
}

// Writing answers in the order the plug-in's calls will ask for them.
inline void WriteLock(ScriptWriter& out, LockAnswer answer) { Visit(out, answer); }
inline void WriteYield(ScriptWriter& out, bool yields) { out.Put(yields ? kAnswerSucceeds : kAnswerFails); }
inline void WriteProperty(ScriptWriter& out, PropertyAnswer answer) { Visit(out, answer); }

// ---- Serving ----

struct HostOptions {
  // Bitmap rows are backed up to the next multiple of 4 bytes, as a Windows 2000
  // host's are (a plug-in there rounds the stride up).
  bool windows2000Rows = false;
  // RuntimeGraphicsDrawPicture is offered.
  bool offerRuntimeDrawing = true;
  // The most bytes the host backs one description with; beyond, the lock fails.
  // 256 KB (64 K pixels, rows up to 4096 pixels 16 high): every row length and
  // column turn of the engine, while the blur of one picture stays short enough
  // for tens of thousands of inputs a second.
  size_t largestBacking = size_t{256} << 10;
};

// The resolver to hand to REALPluginMain: the entries of this host, and every
// other name (registration) as fallback answers it.
HostResolver Resolver(HostResolver fallback);

// Starts one call: answers are read from script (which must outlive the call)
// under options, and GlobalAlloc request nth from now on fails (0: none), once or
// from then on.
void BeginCall(ScriptReader* script, const HostOptions& options, uint64_t failingScratchRequest,
               bool scratchFailsFromThenOn);

// A picture as project code holds it: one reference for the caller. Its size is
// what "of picture" answers use.
HostObject CreatePicture(int32_t width, int32_t height, int32_t depth);
// True for a picture that newPicture made during this call.
bool IsNewPicture(const void* handle);
// newPicture calls and description lock calls (of either entry) during this call.
int NewPictureCalls();
int LockCalls();

// Ends the call: every problem found, plus one line per object still alive that
// is not in owned or whose reference count differs from its entry, per open
// description lock and per scratch block alive; empty when the call was clean.
// Then frees whatever the host still backs and forgets the call's objects, the
// owned references with them.
std::vector<std::string> EndCall(const std::vector<std::pair<const void*, int>>& owned);

}  // namespace scripted
