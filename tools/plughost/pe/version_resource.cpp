// Reading a file's version resource: GetFileVersionInfo and VerQueryValue on
// Windows (the strings of the first translation the file lists); elsewhere our
// PE reader (the strings of the first string table, which is the same table in
// every file that lists one translation).
#include "pe/version_resource.h"

#include <algorithm>

#if defined(_WIN32)
#include <windows.h>

#include <cwchar>
#include <vector>

#include "simhost/utf16_paths.h"
#else
#include "common/file_io.h"
#include "common/limits.h"
#endif

namespace plughost {

// The twelve standard string names, in the order results list them. Both readers report only
// these, so any other keys a string table holds are dropped.
const char* const kVersionStringNames[12] = {"ProductName",      "ProductVersion", "FileDescription", "FileVersion",
                                             "OriginalFilename", "InternalName",   "CompanyName",     "LegalCopyright",
                                             "LegalTrademarks",  "Comments",       "PrivateBuild",    "SpecialBuild"};

#if defined(_WIN32)
namespace {

std::wstring Wide(const std::string& text, UINT codePage) {
  // Two passes: the first call returns the size including the terminating NUL, the second fills
  // the buffer, and the resize drops that NUL. A failed conversion gives an empty string.
  const int length = MultiByteToWideChar(codePage, 0, text.c_str(), -1, nullptr, 0);
  if (length <= 0) return std::wstring();
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(codePage, 0, text.c_str(), -1, &wide[0], length);
  wide.resize(static_cast<size_t>(length - 1));
  return wide;
}

std::string Utf8(const wchar_t* text) {
  // The same two-pass conversion, to UTF-8. For example, L"Foo" gives length 4, which is resized
  // to 3.
  const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return std::string();
  std::string utf8(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, &utf8[0], length, nullptr, nullptr);
  utf8.resize(static_cast<size_t>(length - 1));
  return utf8;
}

// Most significant part first: ms 0x00010002 and ls 0x00030004 give 1, 2, 3, 4.
std::array<uint16_t, 4> Parts(DWORD ms, DWORD ls) { return {HIWORD(ms), LOWORD(ms), HIWORD(ls), LOWORD(ls)}; }

}  // namespace

std::optional<VersionResource> ReadVersionResource(const std::string& path) {
  const std::wstring file = simhost::WidePath(path);
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
  // Zero means the file has no version resource or could not be read; both give no result.
  if (size == 0) return std::nullopt;
  std::vector<char> block(size);
  if (!GetFileVersionInfoW(file.c_str(), 0, size, block.data())) return std::nullopt;

  void* value = nullptr;
  UINT length = 0;
  // "\\" is the root block's VS_FIXEDFILEINFO. A value shorter than that struct is refused rather
  // than read past.
  if (!VerQueryValueW(block.data(), L"\\", &value, &length) || length < sizeof(VS_FIXEDFILEINFO)) return std::nullopt;
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
  VersionResource version;
  version.fileVersion = Parts(fixed->dwFileVersionMS, fixed->dwFileVersionLS);
  version.productVersion = Parts(fixed->dwProductVersionMS, fixed->dwProductVersionLS);

  struct Translation {
    WORD language, codePage;
  };
  // Without a translation list, only the fixed version numbers are returned, with no strings.
  if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &value, &length) || length < sizeof(Translation)) {
    return version;
  }
  const Translation translation = *static_cast<const Translation*>(value);
  wchar_t table[16];
  // The table key is eight lowercase hex digits: language 0x0409 and code page 0x04B0 give
  // "040904b0". Only the first listed translation is used.
  swprintf(table, 16, L"%04x%04x", translation.language, translation.codePage);
  for (const char* name : kVersionStringNames) {
    const std::wstring query = L"\\StringFileInfo\\" + std::wstring(table) + L"\\" + Wide(name, CP_UTF8);
    // Missing or empty names are skipped, so the strings keep kVersionStringNames' order but may
    // be fewer.
    if (VerQueryValueW(block.data(), query.c_str(), &value, &length) && length > 0) {
      version.strings.emplace_back(name, Utf8(static_cast<const wchar_t*>(value)));
    }
  }
  return version;
}

#else

std::optional<VersionResource> ReadVersionResource(const std::string& path) {
  const std::optional<PeFile> pe = ReadPeFile(ReadWholeFile(path, kMaxPluginFileBytes));
  if (!pe || !pe->version) return std::nullopt;
  VersionResource version = *pe->version;
  // The PE reader returns every string of the chosen table in file order. Here they are replaced
  // by the first exact, case-sensitive match for each standard name, in kVersionStringNames'
  // order.
  version.strings.clear();
  for (const char* name : kVersionStringNames) {
    const auto found = std::find_if(pe->version->strings.begin(), pe->version->strings.end(),
                                    [&](const auto& string) { return string.first == name; });
    if (found != pe->version->strings.end()) version.strings.push_back(*found);
  }
  return version;
}

#endif

}  // namespace plughost
