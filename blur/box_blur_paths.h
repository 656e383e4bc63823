// The engine's instruction-set paths and the choice of row kernels.
// BoxBlurBitmap and BoxBlurRowTable run the fastest path the CPU has; the entries
// below run a chosen one, so that tests and the benchmark can run every path in
// turn. All paths give the same pixels. A path here is an instruction set (the
// picture's form is the other thing called a path, AccessPathLatch in
// pixel_access.h). The choice of kernels is in blur_paths.cpp; the two entries
// below are in box_blur.cpp, beside the engine they run.
#pragma once

#include <cstdint>

#include "blur/row_kernels.h"
#include "blur/surfaces.h"

enum class BlurPath { Portable, Sse2, Avx2, Avx512 };

// Every path, the portable one first.
extern const BlurPath kBlurPaths[4];

const char* BlurPathName(BlurPath path);
// False when no path has that name.
bool BlurPathNamed(const char* name, BlurPath* path);
// Whether this CPU (and its operating system) can run the path.
bool BlurPathAvailable(BlurPath path);
// The path the engine's entries run.
BlurPath BestBlurPath();

// One way a path blurs its rows: the kernels, for every divisor up to largestDivisor.
struct KernelRecord {
  BlurPath path;
  int32_t largestDivisor;
  const RowKernels* kernels;
};
// Every record of every path, each path's in the order its divisors grow; the
// portable path's one record (the plain kernels, any divisor) first.
extern const KernelRecord kKernelRecords[];
extern const int kKernelRecordCount;

// The row kernels that blur with divisor e on path: the path's first record that
// serves e, or else the plain kernels, the fallback for any divisor.
const RowKernels& ChooseRowKernels(BlurPath path, int32_t e);

// As BoxBlurBitmap and BoxBlurRowTable, on path (which must be available).
void BoxBlurBitmapOnPath(BlurPath path, const BitmapSurface& source, BitmapSurface& output, double radius);
void BoxBlurRowTableOnPath(BlurPath path, const RowTableSurface& source, RowTableSurface& output, double radius);
