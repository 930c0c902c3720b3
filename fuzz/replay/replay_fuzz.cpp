// Any script that parses, replayed on a fresh simulated desktop. Scripts are kept small and short in
// virtual time: a wait of years would be millions of the program's timer ticks, slow but not a fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string_view>
#include <variant>

#include "script_parser.h"
#include "session.h"
#include "temporary_home.h"

namespace {

using dowsel::platform::Duration;
using namespace dowsel::replay;

constexpr std::size_t maxScriptBytes = 4096;
const Duration maxVirtualTime = Duration::seconds(600);

// Whether the clock stays within the limit, judged by the script's waits and ats alone.
bool endsInTime(const Script& script) {
  Duration end;
  for (const Command& command : script.commands) {
    if (const auto* wait = std::get_if<Wait>(&command.action)) end = end + wait->by;
    if (const auto* at = std::get_if<AdvanceTo>(&command.action); at && at->sinceStart > end) end = at->sinceStart;
    if (end > maxVirtualTime) return false;
  }
  return true;
}

// Replay output is not checked here: the scenario tests compare it.
class Discard : public std::streambuf {
 protected:
  int overflow(int c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const dowsel::fuzz::TemporaryHome home;
  static Discard discard;
  static std::ostream out(&discard);

  if (size > maxScriptBytes) return -1;
  const auto parsed = parseScript(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.dsim");
  if (!parsed.errors.empty() || !endsInTime(parsed.script)) return -1;

  std::optional<Failure> failure;
  {
    Session session(home.path(), out);
    failure = session.run(parsed.script);
  }
  home.empty();
  // A script error is the script's fault; a failing host means the replayer broke on a clean home.
  if (failure && !failure->scriptError) {
    std::cerr << "replay: line " << failure->line << ": " << failure->message << std::endl;
    std::abort();
  }
  return 0;
}
