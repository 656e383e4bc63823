// Throughput of the box blur engine in megapixels per second, measured in one run
// beside a plain copy of the same picture (the bound: a blur reads the source and
// writes the output at least once), a copy with non-temporal stores (the bound on
// pictures of 16 MB and more, which the engine writes that way) and, in the native
// build, OpenCV's cv::blur on the same picture (8-bit four-channel, replicated
// borders, one thread).
//
//   blur_bench [--reps N] [--save FILE] [--compare FILE] [--path NAME] [--quick] [--width W] [--size WxH]
//              [--radius R] [--blocks heap|page|step:N|at:O1,O2,...]
//
// Time is the thread's own processor time (user and kernel), so that time spent
// waiting for a shared core is not counted. Every figure is the fastest of N timed
// repetitions (default 5), the one least disturbed by other work on the machine; a
// repetition is one batch of calls lasting at least 20 ms (200 ms on Windows, whose
// thread clock ticks every 10 ms under Wine), the clock read around the batch
// only. --save writes the engine's seconds per call to FILE, --compare reads such
// a file (from the native build) and adds a column: this build's time divided by
// that one. --path runs the engine on one instruction-set path instead of the one
// it chooses. --quick: 640 × 480 only; --width W: the size of that width only;
// --size WxH: a picture of that size only (say, rows as wide as 4096 × 4096's
// that fit in the caches);
// --radius R: that radius only (any r >= 1, beside the usual 1, 5, 50 and 500).
// --blocks (native build only) places the engine's five scratch blocks: from the
// C heap as the Win32 stand-in does (heap, the default), each at a page boundary
// (page), the k-th block of a call k × N bytes past one (step:N), or the k-th
// Ok bytes past one (at:O1,O2,...; in the order requested: the DivisionTable,
// the red, green and blue ColumnSums, RowScratch).
//
// Before anything else the engine does in the process, the first call is timed
// alone: 640 × 480 at r = 5, bitmap form, on the wall clock (one call is far
// below the thread clock's 10 ms ticks under Wine), beside the median of the
// kLaterCalls calls after it, each timed alone the same way. The pictures are
// made and touched before it, as a host's are, so the difference is the engine's
// own first-call cost: code and tables paged in, entries bound, the path chosen,
// the scratch blocks' memory first touched.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "blur/box_blur.h"
#include "blur/box_blur_paths.h"

#if !defined(_WIN32)
#include "bench/block_placement.h"
#endif

#if defined(_WIN32)
#include <windows.h>
#else
#include <time.h>
#endif

#if defined(__i386__) || defined(__x86_64__)
#include <emmintrin.h>
#endif

#if KWZ_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

struct PictureSize {
  int32_t width;
  int32_t height;
};

const PictureSize kSizes[] = {{640, 480}, {1920, 1080}, {4096, 4096}};
const int32_t kRadii[] = {1, 5, 50, 500};

#if defined(_WIN32)
double WallSeconds() {
  LARGE_INTEGER now, frequency;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}
#else
double WallSeconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}
#endif

#if defined(_WIN32)
constexpr double kBatchSeconds = 0.2;
double ThreadSeconds() {
  FILETIME created, exited, kernel, user;
  GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
  const auto ticks = [](FILETIME t) { return static_cast<double>(uint64_t{t.dwHighDateTime} << 32 | t.dwLowDateTime); };
  return (ticks(kernel) + ticks(user)) * 1e-7;
}
#else
constexpr double kBatchSeconds = 0.02;
double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}
#endif

// Seconds per call of operation, the fastest of reps repetitions. A repetition is
// a batch of calls timed as a whole: the clock is read before and after the batch,
// never between its calls, since one reading of the thread clock under Wine takes
// about 65 µs (a quarter of what a 640 × 480 blur took when it was read after
// every call). The batch size doubles until a batch lasts kBatchSeconds; batches
// that fall short are not counted.
template <typename Operation>
double SecondsPerCall(int reps, Operation operation) {
  operation();  // warm: pages touched, caches and branch predictors primed
  double fastest = 0.0;
  int counted = 0;
  int64_t calls = 1;
  while (counted < reps || counted == 0) {
    const double start = ThreadSeconds();
    for (int64_t call = 0; call < calls; ++call) operation();
    const double elapsed = ThreadSeconds() - start;
    if (elapsed < kBatchSeconds) {
      calls *= 2;
    } else {
      const double perCall = elapsed / static_cast<double>(calls);
      fastest = counted == 0 ? perCall : std::min(fastest, perCall);
      ++counted;
    }
  }
  return fastest;
}

// A copy with non-temporal stores, past the caches, as the engine writes pictures
// of 16 MB and more: the bound for those, since memcpy need not write that way
// (glibc's does only above a size it derives from the last-level cache: 190 MB on
// a machine that reports a 480 MB one). 16 bytes a store, from 16-byte aligned
// pixels; the bytes past the last whole 16 go through memcpy. Measured only where
// the processor has SSE2.
#if defined(__i386__) || defined(__x86_64__)
#define KWZ_BENCH_STREAM_COPY 1
[[gnu::target("sse2")]] void StreamCopy(void* to, const void* from, size_t bytes) {
  auto* out = static_cast<__m128i*>(to);
  const auto* in = static_cast<const __m128i*>(from);
  const size_t vectors = bytes / 16;
  for (size_t i = 0; i < vectors; ++i) _mm_stream_si128(out + i, _mm_load_si128(in + i));
  _mm_sfence();
  std::memcpy(static_cast<uint8_t*>(to) + 16 * vectors, static_cast<const uint8_t*>(from) + 16 * vectors,
              bytes - 16 * vectors);
}
#endif

// A table cell: value with that many decimals, or "-" where there is no value (0:
// not measured).
std::string Cell(double value, int decimals) {
  if (value <= 0.0) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// Pixels starting on a 64-byte boundary, as a DIB section's do (page-aligned).
struct AlignedPixels {
  std::vector<uint32_t> storage;
  uint32_t* data = nullptr;

  explicit AlignedPixels(size_t pixels) : storage(pixels + 16, 0u) {
    const uintptr_t address = reinterpret_cast<uintptr_t>(storage.data());
    data = storage.data() + ((64 - address % 64) % 64) / sizeof(uint32_t);
  }
};

// A picture's pixels in both engine forms over one block of memory each.
struct Pictures {
  PictureSize size;
  size_t pixels;
  AlignedPixels source;
  AlignedPixels output;
  std::vector<uint32_t*> sourceRows;
  std::vector<uint32_t*> outputRows;

  explicit Pictures(PictureSize pictureSize)
      : size(pictureSize),
        pixels(static_cast<size_t>(size.width) * static_cast<size_t>(size.height)),
        source(pixels),
        output(pixels) {
    std::mt19937 random(12345);
    for (size_t i = 0; i < pixels; ++i) source.data[i] = static_cast<uint32_t>(random());
    for (int32_t y = 0; y < size.height; ++y) {
      const size_t row = static_cast<size_t>(y) * static_cast<size_t>(size.width);
      sourceRows.push_back(source.data + row);
      outputRows.push_back(output.data + row);
    }
  }
};

void BlurBitmap(Pictures& p, int32_t r, const BlurPath* path) {
  BitmapSurface in{};
  in.base = reinterpret_cast<uint8_t*>(p.source.data);
  in.stride = 4 * p.size.width;
  in.width = p.size.width;
  in.height = p.size.height;
  in.bytesPerPixel = 4;
  BitmapSurface out = in;
  out.base = reinterpret_cast<uint8_t*>(p.output.data);
  if (path != nullptr) {
    BoxBlurBitmapOnPath(*path, in, out, r);
  } else {
    BoxBlurBitmap(in, out, r);
  }
}

void BlurRowTable(Pictures& p, int32_t r, const BlurPath* path) {
  RowTableSurface in{};
  in.rowTable = p.sourceRows.data();
  in.rowBytes = 4 * p.size.width;
  in.width = p.size.width;
  in.height = p.size.height;
  in.bytesPerPixel = 4;
  RowTableSurface out = in;
  out.rowTable = p.outputRows.data();
  if (path != nullptr) {
    BoxBlurRowTableOnPath(*path, in, out, r);
  } else {
    BoxBlurRowTable(in, out, r);
  }
}

constexpr int kLaterCalls = 51;

// The first call's seconds and the median of the later calls' seconds.
struct FirstCall {
  double first;
  double laterMedian;
};
FirstCall TimeFirstCall(const BlurPath* path) {
  Pictures p({640, 480});
  const double start = WallSeconds();
  BlurBitmap(p, 5, path);
  const double first = WallSeconds() - start;
  std::vector<double> later;
  for (int call = 0; call < kLaterCalls; ++call) {
    const double callStart = WallSeconds();
    BlurBitmap(p, 5, path);
    later.push_back(WallSeconds() - callStart);
  }
  std::nth_element(later.begin(), later.begin() + kLaterCalls / 2, later.end());
  return {first, later[kLaterCalls / 2]};
}

std::string Key(PictureSize size, int32_t r, const char* form) {
  return std::to_string(size.width) + "x" + std::to_string(size.height) + " r" + std::to_string(r) + " " + form;
}

std::map<std::string, double> ReadSaved(const char* file) {
  std::map<std::string, double> saved;
  std::ifstream in(file);
  std::string size, radius, form;
  double seconds = 0.0;
  while (in >> size >> radius >> form >> seconds) saved[size + " " + radius + " " + form] = seconds;
  if (saved.empty()) std::fprintf(stderr, "no saved results in %s\n", file);
  return saved;
}

// What the command line asked for.
struct Options {
  int reps = 5;
  const char* saveFile = nullptr;
  const char* compareFile = nullptr;
  bool quick = false;
  int32_t onlyWidth = 0;
  std::vector<PictureSize> sizes{std::begin(kSizes), std::end(kSizes)};
  std::vector<int32_t> radii{std::begin(kRadii), std::end(kRadii)};
  BlurPath chosenPath{};
  const BlurPath* path = nullptr;  // &chosenPath when --path named one, else null
};

#if !defined(_WIN32)
// --blocks heap|page|step:N|at:O1,O2,...; false for anything else.
bool ReadBlockPlacement(const std::string& blocks, BlockPlacement* placement) {
  if (blocks == "heap") return true;
  placement->fromPageBoundaries = true;
  if (blocks == "page") return true;
  if (blocks.rfind("step:", 0) == 0) {
    placement->step = static_cast<size_t>(std::atoi(blocks.c_str() + 5));
    return true;
  }
  if (blocks.rfind("at:", 0) != 0) return false;
  const char* offset = blocks.c_str() + 3;
  while (*offset != '\0') {
    char* end = nullptr;
    placement->offsets.push_back(static_cast<size_t>(std::strtoul(offset, &end, 10)));
    if (end == offset || (*end != ',' && *end != '\0')) break;
    offset = *end == ',' ? end + 1 : end;
  }
  return true;
}
#endif

// Reads the command line into options (placing the scratch blocks as --blocks
// asks); false, with the message printed, when it cannot be read.
bool ReadOptions(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--reps" && i + 1 < argc) {
      options->reps = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--save" && i + 1 < argc) {
      options->saveFile = argv[++i];
    } else if (arg == "--compare" && i + 1 < argc) {
      options->compareFile = argv[++i];
    } else if (arg == "--path" && i + 1 < argc) {
      if (!BlurPathNamed(argv[++i], &options->chosenPath) || !BlurPathAvailable(options->chosenPath)) {
        std::fprintf(stderr, "no such path on this CPU: %s\n", argv[i]);
        return false;
      }
      options->path = &options->chosenPath;
    } else if (arg == "--size" && i + 1 < argc) {
      PictureSize size{};
      if (std::sscanf(argv[++i], "%dx%d", &size.width, &size.height) != 2 || size.width < 1 || size.height < 1) {
        std::fprintf(stderr, "--size: WxH\n");
        return false;
      }
      options->sizes = {size};
    } else if (arg == "--quick") {
      options->quick = true;
    } else if (arg == "--width" && i + 1 < argc) {
      options->onlyWidth = std::atoi(argv[++i]);
    } else if (arg == "--radius" && i + 1 < argc) {
      options->radii = {std::max(1, std::atoi(argv[++i]))};
#if !defined(_WIN32)
    } else if (arg == "--blocks" && i + 1 < argc) {
      BlockPlacement placement;
      if (!ReadBlockPlacement(argv[++i], &placement)) {
        std::fprintf(stderr, "--blocks: heap, page, step:N or at:O1,O2,...\n");
        return false;
      }
      PlaceBlocks(placement);
#endif
    } else {
      std::fprintf(
          stderr,
          "usage: %s [--reps N] [--save FILE] [--compare FILE] [--path NAME] [--quick] [--width W] [--size WxH] "
          "[--radius R] [--blocks heap|page|step:N|at:O1,O2,...]\n",
          argv[0]);
      return false;
    }
  }
  return true;
}

void PrintHeading(const Options& options, const FirstCall& firstCall) {
  std::printf("engine path: %s; fastest of %d repetitions; MP/s = megapixels per second of thread time\n",
              BlurPathName(options.path != nullptr ? *options.path : BestBlurPath()), options.reps);
  std::printf("first call, 640x480 r = 5 bitmap: %.0f µs; median of the %d later calls: %.0f µs; first ÷ median %.2f\n",
              firstCall.first * 1e6, kLaterCalls, firstCall.laterMedian * 1e6, firstCall.first / firstCall.laterMedian);
  std::printf("%-11s %6s %-9s %9s %9s %9s %9s %9s %9s %9s%s\n", "size", "radius", "form", "engine", "OpenCV", "copy",
              "stream", "÷OpenCV", "÷copy", "÷stream", options.compareFile != nullptr ? "  time÷native" : "");
}

// The table's rows for one picture size: its copies once, then for each radius
// OpenCV and the engine in both forms; each engine time also to save.
void MeasureSize(const Options& options, PictureSize size, const std::map<std::string, double>& native,
                 std::FILE* save) {
  const int reps = options.reps;
  const BlurPath* path = options.path;
  Pictures p(size);
  const double megapixels = static_cast<double>(size.width) * static_cast<double>(size.height) / 1e6;
  const size_t bytes = p.pixels * sizeof(uint32_t);
  const double copy = megapixels / SecondsPerCall(reps, [&] { std::memcpy(p.output.data, p.source.data, bytes); });
  double stream = 0.0;
#if KWZ_BENCH_STREAM_COPY
  if (__builtin_cpu_supports("sse2")) {
    stream = megapixels / SecondsPerCall(reps, [&] { StreamCopy(p.output.data, p.source.data, bytes); });
  }
#endif
  for (const int32_t r : options.radii) {
    double opencv = 0.0;
#if KWZ_BENCH_OPENCV
    cv::Mat in(size.height, size.width, CV_8UC4, p.source.data);
    cv::Mat out(size.height, size.width, CV_8UC4);
    opencv = megapixels / SecondsPerCall(reps, [&] {
               cv::blur(in, out, cv::Size(2 * r + 1, 2 * r + 1), cv::Point(-1, -1), cv::BORDER_REPLICATE);
             });
#endif
    for (const char* form : {"bitmap", "row table"}) {
      const bool bitmap = std::strcmp(form, "bitmap") == 0;
      const double seconds = SecondsPerCall(reps, [&] { bitmap ? BlurBitmap(p, r, path) : BlurRowTable(p, r, path); });
      const double engine = megapixels / seconds;
      const std::string key = Key(size, r, bitmap ? "bitmap" : "rowtable");
      std::string versusNative;
      const auto found = native.find(key);
      if (found != native.end()) versusNative = "  " + std::to_string(seconds / found->second).substr(0, 4);
      std::printf("%4dx%-6d %6d %-9s %9.0f %9s %9.0f %9s %9s %9.2f %9s%s\n", size.width, size.height, r, form, engine,
                  Cell(opencv, 0).c_str(), copy, Cell(stream, 0).c_str(),
                  Cell(opencv > 0.0 ? engine / opencv : 0.0, 2).c_str(), engine / copy,
                  Cell(stream > 0.0 ? engine / stream : 0.0, 2).c_str(), versusNative.c_str());
      std::fflush(stdout);
      if (save != nullptr) std::fprintf(save, "%s %.9g\n", key.c_str(), seconds);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ReadOptions(argc, argv, &options)) return 2;
  const FirstCall firstCall = TimeFirstCall(options.path);
#if KWZ_BENCH_OPENCV
  cv::setNumThreads(1);
#endif
  const std::map<std::string, double> native =
      options.compareFile != nullptr ? ReadSaved(options.compareFile) : std::map<std::string, double>{};
  std::FILE* save = options.saveFile != nullptr ? std::fopen(options.saveFile, "w") : nullptr;
  PrintHeading(options, firstCall);
  for (const PictureSize size : options.sizes) {
    if (options.quick && size.width != 640) continue;
    if (options.onlyWidth != 0 && size.width != options.onlyWidth) continue;
    MeasureSize(options, size, native, save);
  }
  if (save != nullptr) std::fclose(save);
  return 0;
}
