// Any script that parses, replayed twice on fresh simulated desktops: both replays must print the same,
// as the scenario tests' expected outputs assume. Scripts are kept small and short in virtual time: a
// wait of years would be millions of the program's timer ticks, slow but not a fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <variant>

#include "platform/posix/temporary_folder.h"
#include "script/script_parser.h"
#include "script/session.h"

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

struct Replay {
  std::string output;
  int stoppedAt = 0;  // the line of a script error; 0 after a complete replay
  bool operator==(const Replay&) const = default;
};

Replay replay(const Script& script, const dowsel::platform::posix::TemporaryFolder& home) {
  std::ostringstream out;
  std::optional<Failure> failure;
  {
    Session session(home.path(), out);
    failure = session.run(script);
  }
  home.empty();
  // A script error is the script's fault; a failing host means the replayer broke on a clean home.
  if (failure && !failure->scriptError) {
    std::cerr << "replay: line " << failure->line << ": " << failure->message << std::endl;
    std::abort();
  }
  return {out.str(), failure ? failure->line : 0};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const dowsel::platform::posix::TemporaryFolder home;

  if (size > maxScriptBytes) return -1;
  const auto parsed = parseScript(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.dsim");
  if (!parsed.errors.empty() || !endsInTime(parsed.script)) return -1;

  const Replay first = replay(parsed.script, home);
  const Replay second = replay(parsed.script, home);
  if (first != second) {
    std::cerr << "replay: two replays differ\n--- first (stopped at line " << first.stoppedAt << ")\n"
              << first.output << "--- second (stopped at line " << second.stoppedAt << ")\n"
              << second.output << std::endl;
    std::abort();
  }
  return 0;
}
