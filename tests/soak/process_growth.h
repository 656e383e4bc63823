// What a long run watches of its own process: natively the resident memory (after
// the C heap has given its free pages back, so that only memory in use counts);
// on Windows the private bytes (GetProcessMemoryInfo's commit charge) and the GDI
// objects (GetGuiResources, or under Wine, which does not implement it, the room
// left in GDI's handle table).
#pragma once

#include <cstdint>
#include <string>

namespace soak {

struct ProcessSize {
  int64_t memoryBytes = 0;  // resident (native) or private (Windows) bytes
  int64_t gdiObjects = 0;   // Windows only; 0 natively
};

ProcessSize MeasureProcess();

// "resident memory" or "private bytes", as the figures are named in messages.
const char* MemoryMeasureName();

// The figures, for the test's output: "41.2 MB resident memory, 12 GDI objects".
std::string Describe(const ProcessSize& size);

}  // namespace soak
