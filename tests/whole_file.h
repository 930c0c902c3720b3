#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <string>

#include "platform/files.h"

namespace dowsel {

// A file's text as the program's file system reads it, whatever its size; none when it cannot be read.
inline std::optional<std::string> wholeFile(const platform::FileSystem& files, const std::string& path) {
  return files.readFile(path, std::numeric_limits<std::size_t>::max()).contents;
}

}  // namespace dowsel
