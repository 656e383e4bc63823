// Fuzzes the PE reader over whole files, the resource tree and the version block
// included: any bytes give either a description or a damage that says what is
// wrong, never both or neither, and what a description holds stays within the
// reader's budget of twice the file's size.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "pe/pe_file.h"
#include "pe/version_resource.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const plughost::PeReading reading = plughost::ReadPeFile(bytes);
  Check(reading.file.has_value() == reading.damage.empty());
  if (!reading.file) {
    // What is wrong is told in one line, whatever the file holds.
    const std::string message = plughost::DamagedImageMessage("F.dll", reading);
    Check(message.find_first_of("\n\r") == std::string::npos);
    return 0;
  }
  const plughost::PeFile& pe = *reading.file;
  Check(plughost::StartsAsWindowsImage(bytes));
  uint64_t produced = 0;
  for (const std::string& name : pe.exports) produced += name.size() + 1;
  for (const std::string& name : pe.imports) produced += name.size() + 1;
  if (pe.version) {
    for (const auto& [key, value] : plughost::ShownVersionStrings(*pe.version).strings) {
      produced += key.size() + value.size();
    }
  }
  Check(produced <= 2 * uint64_t{size} + 64 * 1024);
  Check(plughost::ImageDescription(pe).find_first_of("\n\r") == std::string::npos);
  return 0;
}
