/*
 * Answers whose a process is, which signals it handles, whether it carries other machines'
 * windows, and whether a window's machine is this one. The process facts are read from /proc at
 * each call and nothing is kept between calls, so an answer holds for that moment. A process that
 * is gone or unreadable gives an empty text or a failed call, which the tests turn into false.
 */
#include "platform/x11/process_identity.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <fstream>
#include <sstream>

namespace dowsel::platform::x11 {
namespace {

std::string readSmallFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

std::string_view firstLabel(std::string_view host) { return host.substr(0, host.find('.')); }

}  // namespace

bool ownedByUs(ProcessId pid) {
  struct stat info {};
  const std::string path = "/proc/" + std::to_string(pid);
  return pid > 0 && ::stat(path.c_str(), &info) == 0 && info.st_uid == ::getuid();
}

bool catchesSignal(std::string_view status, int signal) {
  // The leading newline ties the name to the start of a line.
  constexpr std::string_view field = "\nSigCgt:";
  const std::size_t at = status.find(field);
  // The range keeps the shift below within the 64 bits of the mask.
  if (at == std::string_view::npos || signal < 1 || signal > 64) return false;
  std::string_view mask = status.substr(at + field.size());
  // When only blanks are left the search gives npos; min then removes the whole view, as removing
  // more is undefined.
  mask.remove_prefix(std::min(mask.find_first_not_of(" \t"), mask.size()));
  mask = mask.substr(0, mask.find('\n'));
  std::uint64_t bits = 0;
  const auto [end, error] = std::from_chars(mask.data(), mask.data() + mask.size(), bits, 16);
  if (error != std::errc() || end != mask.data() + mask.size()) return false;
  // Signal n is bit n - 1: SIGTERM, 15, is bit 14, so a mask of 4000 shows it as handled.
  return (bits >> (signal - 1) & 1) != 0;
}

bool catchesSignal(ProcessId pid, int signal) {
  return pid > 0 && catchesSignal(readSmallFile("/proc/" + std::to_string(pid) + "/status"), signal);
}

bool isForwarderName(std::string_view command) {
  static constexpr std::array<std::string_view, 5> forwarders = {"ssh", "socat", "xpra", "nxproxy", "waypipe"};
  return std::find(forwarders.begin(), forwarders.end(), command) != forwarders.end();
}

bool isForwarder(ProcessId pid) {
  const std::string folder = "/proc/" + std::to_string(pid);
  std::string command = readSmallFile(folder + "/comm");
  if (!command.empty() && command.back() == '\n') command.pop_back();
  std::array<char, 4096> target{};
  // readlink adds no terminator, so the length bounds the name; a failure, -1, leaves it empty.
  const ssize_t length = ::readlink((folder + "/exe").c_str(), target.data(), target.size() - 1);
  std::string_view executable(target.data(), length > 0 ? static_cast<std::size_t>(length) : 0);
  // Without a slash, npos + 1 wraps to 0 and the whole name stays.
  executable = executable.substr(executable.rfind('/') + 1);
  return isForwarderName(command) || isForwarderName(executable);
}

bool isThisMachine(std::string_view clientMachine, std::string_view host) {
  if (clientMachine.empty() || equalIgnoringCase(clientMachine, "localhost")) return true;
  if (equalIgnoringCase(clientMachine, host)) return true;
  // "box" and "box.example.org"; but not "box.example.org" and "box.example.net".
  const bool oneIsShort = clientMachine.find('.') == std::string_view::npos || host.find('.') == std::string_view::npos;
  return oneIsShort && equalIgnoringCase(firstLabel(clientMachine), firstLabel(host));
}

std::string hostName() {
  std::array<char, 256> name{};
  // The byte held back stays zero and ends a name that was cut short.
  if (::gethostname(name.data(), name.size() - 1) != 0) return {};
  return name.data();
}

}  // namespace dowsel::platform::x11
