// One plug-in loaded the way the host loads it: a fresh copy of the library, its
// REALPluginMain called with the simulated host's resolver. The caller resets and
// configures the host first (simhost::Reset, host version, picture options).
// A Windows DLL is read whole and checked by our own reader before the system's
// loader sees it: a damaged one is never loaded.
#pragma once

#include <optional>
#include <string>

#include "pe/pe_file.h"
#include "simhost/plugin_loader.h"

namespace plughost {

// Whether this build loads Windows DLLs (plughost.exe) or native libraries.
#if defined(_WIN32)
constexpr bool kLoadsWindowsImages = true;
#else
constexpr bool kLoadsWindowsImages = false;
#endif

// The Windows image that bytes (the file at path) hold, checked whole; nullopt for a
// file that does not start as one. Fails (ToolError) for a damaged image, saying
// what is wrong.
std::optional<PeFile> CheckedWindowsImage(const std::string& path, const std::string& bytes);

class StartedPlugin {
 public:
  // Fails (ToolError) for a missing, unreadable or too large file, a damaged
  // Windows image, one this build cannot load (a program, another machine, or any
  // Windows DLL natively), a file that is not a library, and a library without
  // REALPluginMain; each message names path.
  explicit StartedPlugin(const std::string& path);
  ~StartedPlugin();  // unloads the copy and deletes it
  StartedPlugin(const StartedPlugin&) = delete;
  StartedPlugin& operator=(const StartedPlugin&) = delete;

  // The Windows image as checked before it was loaded; nullopt for a native library.
  const std::optional<PeFile>& windowsImage() const { return windowsImage_; }

 private:
  std::optional<PeFile> windowsImage_;
  simhost::LoadedPlugin plugin_;
};

}  // namespace plughost
