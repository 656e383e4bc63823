// Loading and starting a plug-in, with failures told in the user's terms.
#include "common/plugin_session.h"

#include <algorithm>

#include "common/errors.h"
#include "common/file_io.h"
#include "common/limits.h"
#include "simhost/host.h"

namespace plughost {
namespace {

// The system loader's reason, without the paths the loader's message repeats:
// "cannot load P: COPY: invalid ELF header" gives "invalid ELF header",
// "cannot load P (Windows error 193)" gives "Windows error 193".
std::string LoadFailureReason(const std::string& path, const std::string& error) {
  const size_t colon = error.rfind(": ");
  if (colon != std::string::npos) return error.substr(colon + 2);
  const std::string prefix = "cannot load " + path + " (";
  if (error.rfind(prefix, 0) == 0 && error.size() > prefix.size() && error.back() == ')') {
    return error.substr(prefix.size(), error.size() - prefix.size() - 1);
  }
  return error;
}

// The system loader searches its library path for a bare file name: a name without
// a folder means the file in the current folder, as for every other file argument.
std::string LoaderPath(const std::string& path) {
  if (path.find_first_of("/\\") != std::string::npos) return path;
#if defined(_WIN32)
  return ".\\" + path;
#else
  return "./" + path;
#endif
}

const char kWithoutPluginMain[] = " is a library without REALPluginMain, not a plug-in of this host";

// Refuses, before the system's loader sees it, a sound Windows image that this
// build cannot load as a plug-in.
void RefuseUnloadable(const std::string& path, const PeFile& image) {
  if (!kLoadsWindowsImages) {
    Fail(path + " is " + ImageDescription(image) +
         ": this build of plughost loads native libraries only; plughost.exe on Windows (or under Wine) loads it, "
         "and 'plughost inspect --no-load' reads it here");
  }
  if (!image.dll) Fail(path + " is a Windows program, not a plug-in library");
  const uint16_t machine = sizeof(void*) == 8 ? 0x8664 : 0x14C;
  if (image.machine != machine) {
    Fail(path + " is " + ImageDescription(image) + ": this plughost.exe loads " + std::to_string(sizeof(void*) * 8) +
         "-bit DLLs (machine " + MachineName(machine) + ") only");
  }
  if (std::find(image.exports.begin(), image.exports.end(), "REALPluginMain") == image.exports.end()) {
    Fail(path + kWithoutPluginMain);
  }
}

}  // namespace

std::optional<PeFile> CheckedWindowsImage(const std::string& path, const std::string& bytes) {
  if (!StartsAsWindowsImage(bytes)) return std::nullopt;
  PeReading reading = ReadPeFile(bytes);
  if (!reading.file) Fail(DamagedImageMessage(path, reading));
  return std::move(reading.file);
}

StartedPlugin::StartedPlugin(const std::string& path) {
  // Read whole first: a file that cannot be read fails here with its own reason,
  // and a Windows image is checked before anything loads it.
  if (const std::optional<PeFile> image = CheckedWindowsImage(path, ReadWholeFile(path, kMaxPluginFileBytes))) {
    RefuseUnloadable(path, *image);
  }
  std::string error;
  if (!simhost::LoadFreshPlugin(LoaderPath(path), plugin_, error)) {
    if (error.rfind("cannot read ", 0) == 0) {
      Fail("cannot make a fresh copy of " + path + " beside it to load (is its folder writable?)");
    }
    if (error.find("REALPluginMain") != std::string::npos) Fail(path + kWithoutPluginMain);
    Fail(path + " is not a plug-in library (" + LoadFailureReason(path, error) + ")");
  }
  plugin_.pluginMain(simhost::Resolver());
}

StartedPlugin::~StartedPlugin() { simhost::UnloadPlugin(plugin_); }

}  // namespace plughost
