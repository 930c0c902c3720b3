/*
 * Joins and splits slash-separated paths purely as text, without looking at the disk.
 */
#include "platform/files.h"

namespace dowsel::platform {

std::string joinPath(std::string_view folder, std::string_view component) {
  std::string path(folder);
  if (path.empty() || path.back() != '/') path += '/';
  path += component;
  return path;
}

std::string lastPathComponent(std::string_view path) {
  const auto end = path.find_last_not_of('/');
  // A path of slashes alone gives "/", and an empty path gives an empty string.
  if (end == std::string_view::npos) return std::string(path.substr(0, 1));
  const auto slash = path.rfind('/', end);
  const auto start = slash == std::string_view::npos ? 0 : slash + 1;
  return std::string(path.substr(start, end + 1 - start));
}

}  // namespace dowsel::platform
