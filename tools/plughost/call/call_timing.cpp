// --repeat and the time lines.
#include "call/call_timing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/errors.h"

namespace plughost {

// Returns 1 when --repeat is absent. Otherwise the text is parsed as a number and must be whole
// and within range. A NaN fails the range test because every comparison with NaN is false.
int RepeatCount(const ParsedCommand& command) {
  const auto text = command.Value("--repeat");
  if (!text) return 1;
  const double count = ParseNumber(*text, "--repeat");
  // The range first: only a value within it may be converted to an integer.
  if (!(count >= 2 && count <= 100000) || count != std::floor(count)) {
    FailUsage("--repeat: '" + *text + "' is not a whole number from 2 to 100000 (a first call and at least one more)");
  }
  return static_cast<int>(count);
}

// Drops the first, cold time, sorts a copy of the rest and takes the middle value, or the mean of
// the two middle values. Example: {9, 3, 1, 2, 4} leaves {1, 2, 3, 4}, so the result is (2 + 3) /
// 2 = 2.5.
double MedianAfterFirst(const std::vector<double>& milliseconds) {
  if (milliseconds.size() < 2) return 0;
  std::vector<double> rest(milliseconds.begin() + 1, milliseconds.end());
  std::sort(rest.begin(), rest.end());
  const size_t middle = rest.size() / 2;
  return rest.size() % 2 == 1 ? rest[middle] : (rest[middle - 1] + rest[middle]) / 2;
}

std::string Milliseconds(double milliseconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f ms", milliseconds);
  return text;
}

// With exactly one time the caller's own line is used unchanged. With five times the text reads
// "the first of 5 calls" and "of the other 4".
std::string TimeLines(const std::vector<double>& milliseconds, const std::string& singleCallLine) {
  if (milliseconds.size() == 1) return singleCallLine;
  return "time first  " + Milliseconds(milliseconds.front()) + " (the first of " + std::to_string(milliseconds.size()) +
         " calls on the same receiver)\n" + "time median " + Milliseconds(MedianAfterFirst(milliseconds)) +
         " (of the other " + std::to_string(milliseconds.size() - 1) + ")\n";
}

}  // namespace plughost
