#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "script/playback.h"
#include "script/script.h"

namespace dowsel::replay {

// One session on a fresh simulated desktop, bound as the program's platform from construction
// until the next binding, in virtual time. home must exist and hold neither settings nor log.
class Session {
 public:
  Session(const std::string& home, std::ostream& out);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Replays the commands in file order and stops at the first that cannot be carried out. What was
  // logged up to then has reached out when this returns.
  std::optional<Failure> run(const Script& script);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace dowsel::replay
