// Files with clear failures: reading an input whole, and writing an output all or
// nothing (to a temporary name beside it, renamed over the output only once every
// byte is written, so that a failure never leaves a partial or clobbered file).
// Paths are UTF-8 (under Windows converted to the wide API's UTF-16).
//
// Only regular files are read: a directory, FIFO, device or socket is refused at
// once, without waiting on it. An output is written only where a regular file is
// or may be: never over a directory, FIFO, device or socket, nor over a file this
// process read as an input (the same file by its identity, so also through a
// symbolic or hard link, or another spelling of its path), nor over this
// process's own standard output. A symbolic link as output has its target written.
#pragma once

#include <cstdint>
#include <string>

namespace plughost {

// The file's bytes. Fails (ToolError, one line naming path) when path does not
// exist, is not a regular file, cannot be read, holds more than maxBytes (one of
// the limits in common/limits.h), or does not fit in memory.
std::string ReadWholeFile(const std::string& path, uint64_t maxBytes);

// Writes bytes to path (or to the target of the symbolic link path is), replacing
// what was there only on success. Fails with a message naming path when the
// output may not or cannot be written; nothing is then left at path or beside it.
void WriteFileReplacing(const std::string& path, const std::string& bytes);

}  // namespace plughost
