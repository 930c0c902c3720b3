#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

// The file operations the host backend shares, answering the errno of a failure (0 on success) so that
// callers can either report it in words or reduce it to success and failure.
namespace dowsel::platform::posix {

// Creates the folder and any missing parents, each the user's alone; an existing folder is success.
int makeDirectories(const std::string& path);
// Reads the whole file into contents (emptied on failure). One that holds more than mostBytes is not read, or not
// beyond that, if it grows while read: EFBIG. opened: what fstat said of the file opened, when it could say.
int readWholeFile(const std::string& path, std::string& contents,
                  std::size_t mostBytes = std::numeric_limits<std::size_t>::max(), struct stat* opened = nullptr);
// Writes to a new file in the target's folder, flushes it to disk, then renames it over the target, so
// that a reader sees the old contents or the new, never a mixture. A path that is a link (or a chain of them)
// has the file it leads to replaced, the links kept; the new file keeps the old one's permissions.
int replaceFileContents(const std::string& path, std::string_view contents);
// Writes all of the bytes, resuming after partial writes and interrupted calls.
int writeAll(int fd, std::string_view bytes);

}  // namespace dowsel::platform::posix
