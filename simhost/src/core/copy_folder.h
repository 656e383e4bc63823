// The process's private folder for plug-in copies: made on first use in the
// system's temporary folder ($TMPDIR, else /tmp; under Windows GetTempPath), with
// permissions for its owner alone, and removed at exit (simhost/exit_cleanup.h).
// Making it first removes the folders of the same naming that earlier runs left
// when they were killed or crashed: only folders of this user whose process no
// longer exists, and only the files directly inside them.
#pragma once

#include <string>

namespace simhost {

// The folder's path (the same for the whole process), or false with a message
// in error naming the temporary folder that could not be used.
bool PluginCopyFolder(std::string& folder, std::string& error);

// The separator between a folder and a name in this system's paths.
char PathSeparator();

}  // namespace simhost
