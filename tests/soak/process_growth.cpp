// Measuring the process: /proc/self/statm natively, psapi and GDI on Windows.
#include "process_growth.h"

#include <cstdio>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#include <psapi.h>
#else
#include <malloc.h>
#include <unistd.h>
#endif

namespace soak {

#if defined(_WIN32)

namespace {

// GDI's handle table holds 65,536 objects; where GetGuiResources does not count
// them (Wine answers ERROR_CALL_NOT_IMPLEMENTED), the objects in use are those
// the table no longer has room for: pens are made until GDI refuses, then deleted.
constexpr int64_t kGdiHandleTable = 65536;

int64_t GdiObjectsByRoomLeft() {
  std::vector<HPEN> pens;
  pens.reserve(static_cast<size_t>(kGdiHandleTable));
  for (int64_t i = 0; i < kGdiHandleTable; ++i) {
    HPEN pen = CreatePen(PS_SOLID, 1, 0);
    if (pen == nullptr) break;
    pens.push_back(pen);
  }
  for (HPEN pen : pens) DeleteObject(pen);
  return kGdiHandleTable - static_cast<int64_t>(pens.size());
}

}  // namespace

ProcessSize MeasureProcess() {
  ProcessSize size;
  // GDI first: the pens of the count take heap memory, which the count of private
  // bytes then holds at every checkpoint alike.
  SetLastError(0);
  size.gdiObjects = static_cast<int64_t>(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS));
  if (size.gdiObjects == 0 && GetLastError() == ERROR_CALL_NOT_IMPLEMENTED) size.gdiObjects = GdiObjectsByRoomLeft();
  PROCESS_MEMORY_COUNTERS_EX counters{};
  counters.cb = sizeof counters;
  if (GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                           sizeof counters)) {
    // The commit charge: PrivateUsage, which Wine leaves 0 and gives as PagefileUsage.
    size.memoryBytes =
        static_cast<int64_t>(counters.PrivateUsage != 0 ? counters.PrivateUsage : counters.PagefileUsage);
  }
  return size;
}

const char* MemoryMeasureName() { return "private bytes"; }

#else

ProcessSize MeasureProcess() {
  malloc_trim(0);
  ProcessSize size;
  long pages = 0;
  long resident = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  size.memoryBytes = static_cast<int64_t>(resident) * sysconf(_SC_PAGESIZE);
  return size;
}

const char* MemoryMeasureName() { return "resident memory"; }

#endif

std::string Describe(const ProcessSize& size) {
  char text[96];
  std::snprintf(text, sizeof text, "%.1f MB %s", static_cast<double>(size.memoryBytes) / (1024.0 * 1024.0),
                MemoryMeasureName());
  std::string description = text;
#if defined(_WIN32)
  description += ", " + std::to_string(size.gdiObjects) + " GDI objects";
#endif
  return description;
}

}  // namespace soak
