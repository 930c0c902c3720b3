#include "platform/files.h"

namespace dowsel::platform {

std::string joinPath(std::string_view folder, std::string_view component) {
  std::string path(folder);
  if (path.empty() || path.back() != '/') path += '/';
  path += component;
  return path;
}

}  // namespace dowsel::platform
