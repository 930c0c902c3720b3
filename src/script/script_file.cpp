/*
 * Reads a session script into memory in one bounded read, after the file's type and size have been
 * checked. A refusal puts its reason in the problem text and gives none.
 */
#include "script/script_file.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace dowsel::replay {

namespace fs = std::filesystem;

std::optional<std::string> readScriptFile(const std::string& file, std::string& problem) {
  std::error_code ec;
  const fs::file_status status = fs::status(file, ec);
  if (ec) {
    problem = "cannot read " + file + ": " + ec.message();
    return std::nullopt;
  }
  if (fs::is_directory(status)) {
    problem = file + " is a folder, not a session script";
    return std::nullopt;
  }
  if (!fs::is_regular_file(status)) {
    problem = file + " is not a regular file (a device or a pipe?), not a session script";
    return std::nullopt;
  }
  const std::string tooLarge = file + " is larger than 1 MB, too large for a session script";
  // On failure file_size returns the largest value, which would look too large; ec is tested after
  // the call, so such a file goes on to the read below.
  if (fs::file_size(file, ec) > maxScriptBytes && !ec) {
    problem = tooLarge;
    return std::nullopt;
  }
  std::ifstream in(file, std::ios::binary);
  // One byte more than allowed tells a file that grew since, or was swapped for a device, from one that fits.
  std::string text(maxScriptBytes + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A file shorter than the buffer sets both eof and fail, which is the normal case. Fail without
  // eof, as after a failed open, is an error.
  if (in.bad() || (!in && !in.eof())) {
    problem = "cannot read " + file;
    return std::nullopt;
  }
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (text.size() > maxScriptBytes) {
    problem = tooLarge;
    return std::nullopt;
  }
  return text;
}

}  // namespace dowsel::replay
