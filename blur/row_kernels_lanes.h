// Lanes: what every vector instruction set gives the row kernels, and the
// helpers written once over it. Lanes::kCount adjacent pixels are handled together
// in one vector register of 32-bit lanes, one pixel a lane, so that a load of a
// row's words is a load of pixels and a lane never mixes two columns.
//
// A Lanes type provides: V (kCount 32-bit integer lanes), Load/Store of kCount
// lanes at any address, StoreNonTemporal (a non-temporal store, past the caches,
// to an address aligned to the vector's size) and FenceNonTemporalStores, Set,
// Add, Sub, And, Or, ShiftLeft<n>, ShiftRight<n> (logical), ShiftRightArithmetic<n>
// (the sign bit shifted in), PrefixSum (lane i: the sum of lanes 0 .. i),
// BroadcastLast, Expand (lanes from .. to − 1 loaded in turn from consecutive
// words, the others kept: see ExpandByCopy below),
// MultiplyHigh16 (of 16-bit halves, unsigned), and in single precision F (kCount
// float lanes), SetFloat, ToFloat, MultiplyFloat and TruncateToInt.
//
// Included by one source file per instruction set, each compiled with its own
// flags; hence the unnamed namespace: every file keeps its own copy of this code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// Channel values 0 .. 255 of a vector of pixels: blue at bit 0, green 8, red 16.
template <typename Lanes, int kShift>
typename Lanes::V Channel(typename Lanes::V pixels) {
  return Lanes::And(Lanes::template ShiftRight<kShift>(pixels), Lanes::Set(0xFF));
}

// Blue and red of a vector of pixels, where they lie: blue in bits 0 to 7, red in
// bits 16 to 23 of the lane.
template <typename Lanes>
typename Lanes::V BlueAndRed(typename Lanes::V pixels) {
  return Lanes::And(pixels, Lanes::Set(0x00FF00FF));
}

// With W(x) the window sum of pixel x: W(x) = W(x − 1) + averages[clamp(x + r)]
// − averages[clamp(x − r − 1)]. For a block of pixels, the prefix sum of those
// differences added to the window sum before the block gives the block's window
// sums; its last lane is the window sum before the next block. AdvanceWindow
// makes the prefix sums; AdvanceWindowByPrefix takes them made.
template <typename Lanes>
typename Lanes::V AdvanceWindowByPrefix(typename Lanes::V& before, typename Lanes::V prefixSums) {
  const typename Lanes::V sums = Lanes::Add(before, prefixSums);
  before = Lanes::BroadcastLast(sums);
  return sums;
}
template <typename Lanes>
typename Lanes::V AdvanceWindow(typename Lanes::V& before, typename Lanes::V differences) {
  return AdvanceWindowByPrefix<Lanes>(before, Lanes::PrefixSum(differences));
}

int32_t Smaller(int32_t a, int32_t b) { return a < b ? a : b; }

int32_t WordAt(const uint8_t* row, int32_t x) {
  uint32_t word;
  std::memcpy(&word, row + 4 * x, sizeof word);
  return static_cast<int32_t>(word);
}

// Lanes from .. to − 1 take words[0], words[1], … in turn; the others keep
// outside's. Reads no word past words[to − from − 1]. The way for lanes without
// an expanding load: through a copy on the stack.
template <typename Lanes>
typename Lanes::V ExpandByCopy(typename Lanes::V outside, int32_t from, int32_t to, const uint8_t* words) {
  int32_t lanes[static_cast<size_t>(Lanes::kCount)];
  Lanes::Store(lanes, outside);
  std::memcpy(lanes + from, words, static_cast<size_t>(to - from) * 4);
  return Lanes::Load(lanes);
}

// Words clamp(first) .. clamp(first + kCount − 1) of a row of width words, where
// the block reaches over an edge of the row (at most two blocks a row): the
// words inside, with the edge word in the lanes outside. Kept out of line, so
// that the horizontal pass's loop stays small.
template <typename Lanes>
[[gnu::noinline]] typename Lanes::V ClampedWordsAcrossAnEdge(const uint8_t* row, int32_t width, int32_t first) {
  constexpr int32_t kLanes = Lanes::kCount;
  const bool pastLeft = first < 0;
  const bool pastRight = first + kLanes > width;
  if (pastLeft && !pastRight) return Lanes::Expand(Lanes::Set(WordAt(row, 0)), -first, kLanes, row);
  if (pastRight && !pastLeft)
    return Lanes::Expand(Lanes::Set(WordAt(row, width - 1)), 0, width - first, row + 4 * first);
  // A row narrower than the block, past both edges.
  int32_t words[static_cast<size_t>(kLanes)];
  for (int32_t i = 0; i < kLanes; ++i) {
    const int32_t x = first + i;
    words[i] = WordAt(row, x < 0 ? 0 : (x > width - 1 ? width - 1 : x));
  }
  return Lanes::Load(words);
}

// Words clamp(first) .. clamp(first + kCount − 1) of a row of width words: loaded
// as they lie when all are inside, the edge word in every lane when all are
// clamped to the same edge, and across the edge otherwise.
template <typename Lanes>
[[gnu::always_inline]] inline typename Lanes::V ClampedWords(const uint8_t* row, int32_t width, int32_t first) {
  constexpr int32_t kLanes = Lanes::kCount;
  if (first >= 0 && first + kLanes - 1 <= width - 1) return Lanes::Load(row + 4 * first);
  if (first + kLanes - 1 <= 0) return Lanes::Set(WordAt(row, 0));
  if (first >= width - 1) return Lanes::Set(WordAt(row, width - 1));
  return ClampedWordsAcrossAnEdge<Lanes>(row, width, first);
}

// A part of a word: (word >> kShift) & mask, a channel of a pixel or a whole word.
template <int kShift>
uint32_t PartOfWord(const uint8_t* row, int32_t x, uint32_t mask) {
  return (static_cast<uint32_t>(WordAt(row, x)) >> kShift) & mask;
}

// The parts of words 0 .. count − 1 of a row added up (modulo 2^32).
template <typename Lanes, int kShift>
uint32_t SumOfParts(const uint8_t* row, int32_t count, uint32_t mask) {
  constexpr int32_t kLanes = Lanes::kCount;
  const typename Lanes::V laneMask = Lanes::Set(static_cast<int32_t>(mask));
  typename Lanes::V sums = Lanes::Set(0);
  int32_t x = 0;
  for (; count - x >= kLanes; x += kLanes) {
    sums = Lanes::Add(sums, Lanes::And(Lanes::template ShiftRight<kShift>(Lanes::Load(row + 4 * x)), laneMask));
  }
  int32_t lanes[static_cast<size_t>(kLanes)];
  Lanes::Store(lanes, sums);
  uint32_t total = 0;
  for (const int32_t lane : lanes) total += static_cast<uint32_t>(lane);
  for (; x < count; ++x) total += PartOfWord<kShift>(row, x, mask);
  return total;
}

// W(−1), the window sum before pixel 0, of one part of a row's words: the sum
// over words clamp(−r − 1) .. clamp(r − 1) in closed form. Word 0 counts r + 2
// times, words 1 .. min(r − 1, width − 1) once, and the last word once more for
// every window place past the right edge.
template <typename Lanes, int kShift>
int32_t WindowSumBeforeTheRow(const uint8_t* row, int32_t width, int32_t r, uint32_t mask) {
  const uint32_t pastRightEdge = r - width > 0 ? static_cast<uint32_t>(r - width) : 0u;
  const uint32_t inside = SumOfParts<Lanes, kShift>(row + 4, Smaller(r - 1, width - 1), mask);
  return static_cast<int32_t>(static_cast<uint32_t>(r + 2) * PartOfWord<kShift>(row, 0, mask) + inside +
                              pastRightEdge * PartOfWord<kShift>(row, width - 1, mask));
}

}  // namespace
