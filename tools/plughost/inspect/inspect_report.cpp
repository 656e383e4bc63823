// The wording both renderings of inspect share.
#include "inspect/inspect_report.h"

#include <charconv>
#include <sstream>

namespace plughost {

// A value equal to kHostAccessor means the host serves that accessor itself; any other nonzero
// value counts as a plug-in function, and zero as none.
const char* AccessorKind(PropertyAccessor accessor) {
  if (accessor == kHostAccessor) return "host";
  return accessor != 0 ? "function" : "none";
}

bool HostStored(const simhost::CapturedProperty& property) {
  return property.getter == kHostAccessor && property.setter == kHostAccessor;
}

std::string Hex(uint32_t word) {
  std::ostringstream out;
  out << "0x" << std::hex << std::uppercase << word;
  return out.str();
}

// With no format given, to_chars writes the shortest text that reads back to the same double, so
// the default 2010.029 prints as "2010.029"; 32 bytes holds any such form.
std::string Number(double value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string ImageKind(const PeFile& image) {
  std::string kind = ImageDescription(image);
  kind[0] = 'A';
  return kind;
}

}  // namespace plughost
