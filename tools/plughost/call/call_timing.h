// Timing the method call alone, once or over repeated calls on the same receiver:
// the first call (cold: the plug-in binds its host entries and touches new memory)
// and the median of the others.
#pragma once

#include <string>
#include <vector>

#include "common/command_line.h"

namespace plughost {

// --repeat N: 1 when not given; fails (usage) for anything but a whole number
// from 2 to 100000.
int RepeatCount(const ParsedCommand& command);

// The median of every time after the first; 0 when there is none.
double MedianAfterFirst(const std::vector<double>& milliseconds);

// "0.123 ms".
std::string Milliseconds(double milliseconds);

// The report's time lines: one line "time <label>... ms" for a single call;
// "time first ... ms" and "time median ... ms" for repeated calls.
std::string TimeLines(const std::vector<double>& milliseconds, const std::string& singleCallLine);

}  // namespace plughost
