#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace dowsel::app {

// What `dowsel` was asked to do.
struct Launch {
  std::optional<std::string> play;  // a session script to play on the playground (implies it)
  double speed = 1;                 // how much faster than real time it plays
  bool playground = false;          // the simulated Mac desktop, not the real one
};
struct ShowHelp {};
struct ShowVersion {};
// A mistake on the command line, in words: the program says so and exits with 2.
struct UsageError {
  std::string message;
};
using Command = std::variant<Launch, ShowHelp, ShowVersion, UsageError>;

// arguments: without the program's name.
Command parseCommandLine(const std::vector<std::string>& arguments);

extern const char* const usage;

}  // namespace dowsel::app
