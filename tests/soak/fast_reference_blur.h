// The blur from its formula, as testsupport::ReferenceBlur states it, in time
// proportional to the picture whatever the radius: each window's sum is the sum
// of the pixels inside the picture (a difference of two prefix sums) plus the edge
// pixel once for every place the window reaches beyond that edge (the clamp).
#pragma once

#include <cstdint>
#include <vector>

#include "../support/reference_blur.h"

namespace soak {

// The truncated averages of windows [k - r, k + r] over n values, clamped to the
// ends; prefix[i] holds the sum of the first i values.
inline void WindowAverages(const std::vector<uint64_t>& prefix, const uint64_t* first, const uint64_t* last, int64_t n,
                           int64_t r, std::vector<uint64_t>& averages) {
  const uint64_t e = 2 * static_cast<uint64_t>(r) + 1;
  averages.resize(static_cast<size_t>(n));
  for (int64_t k = 0; k < n; ++k) {
    const int64_t low = k - r < 0 ? 0 : k - r;
    const int64_t high = k + r > n - 1 ? n - 1 : k + r;
    const uint64_t below = static_cast<uint64_t>(r - k > 0 ? r - k : 0);
    const uint64_t beyond = static_cast<uint64_t>(k + r - (n - 1) > 0 ? k + r - (n - 1) : 0);
    const uint64_t sum =
        prefix[static_cast<size_t>(high + 1)] - prefix[static_cast<size_t>(low)] + below * *first + beyond * *last;
    averages[static_cast<size_t>(k)] = sum / e;
  }
}

inline testsupport::TestPicture FastReferenceBlur(const testsupport::TestPicture& source, int32_t r) {
  const int64_t w = source.width;
  const int64_t h = source.height;
  testsupport::TestPicture out{source.width, source.height, std::vector<uint32_t>(source.pixels.size(), 0)};
  std::vector<uint64_t> values, prefix, averages;
  std::vector<uint64_t> vertical(source.pixels.size());
  for (int shift : {0, 8, 16}) {
    for (int64_t x = 0; x < w; ++x) {  // the vertical pass, column by column
      values.assign(static_cast<size_t>(h), 0);
      prefix.assign(static_cast<size_t>(h + 1), 0);
      for (int64_t y = 0; y < h; ++y) {
        values[static_cast<size_t>(y)] = (source.pixels[static_cast<size_t>(y * w + x)] >> shift) & 0xFFu;
        prefix[static_cast<size_t>(y + 1)] = prefix[static_cast<size_t>(y)] + values[static_cast<size_t>(y)];
      }
      WindowAverages(prefix, &values.front(), &values.back(), h, r, averages);
      for (int64_t y = 0; y < h; ++y) vertical[static_cast<size_t>(y * w + x)] = averages[static_cast<size_t>(y)];
    }
    for (int64_t y = 0; y < h; ++y) {  // the horizontal pass over the vertical averages
      const uint64_t* row = &vertical[static_cast<size_t>(y * w)];
      prefix.assign(static_cast<size_t>(w + 1), 0);
      for (int64_t x = 0; x < w; ++x) prefix[static_cast<size_t>(x + 1)] = prefix[static_cast<size_t>(x)] + row[x];
      WindowAverages(prefix, row, row + (w - 1), w, r, averages);
      for (int64_t x = 0; x < w; ++x) {
        out.pixels[static_cast<size_t>(y * w + x)] |= static_cast<uint32_t>(averages[static_cast<size_t>(x)]) << shift;
      }
    }
  }
  return out;
}

}  // namespace soak
