/*
 * Runs parseCommandLine over a table of argument lists and checks each result against the command
 * expected for it. Results are compared through same(), because a command is one of several
 * alternatives with different fields.
 */
#include "command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dowsel::app {
namespace {

struct Case {
  std::vector<std::string> arguments;
  Command expected;
};

// The alternatives are compared first, so the std::get calls on b below cannot throw.
bool same(const Command& a, const Command& b) {
  if (a.index() != b.index()) return false;
  if (const auto* launch = std::get_if<Launch>(&a)) {
    const Launch& other = std::get<Launch>(b);
    return launch->play == other.play && launch->speed == other.speed && launch->playground == other.playground;
  }
  if (const auto* error = std::get_if<UsageError>(&a)) return error->message == std::get<UsageError>(b).message;
  // Help and version have no field to compare: the same alternative is enough.
  return true;
}

TEST(CommandLine, ReadsWhatTheProgramIsAskedToDo) {
  // --play turns the playground on by itself, and the speed is 1 unless given. Order does not
  // matter, and -h wins even after a complete --play.
  const Case cases[] = {
      {{}, Launch{}},
      {{"--playground"}, Launch{std::nullopt, 1, true}},
      {{"--play", "demo.dsim"}, Launch{"demo.dsim", 1, true}},
      {{"--playground", "--play", "demo.dsim"}, Launch{"demo.dsim", 1, true}},
      {{"--speed", "4", "--play", "demo.dsim"}, Launch{"demo.dsim", 4, true}},
      {{"--play", "demo.dsim", "--speed", "0.5"}, Launch{"demo.dsim", 0.5, true}},
      {{"--help"}, ShowHelp{}},
      {{"--play", "x.dsim", "-h"}, ShowHelp{}},
      {{"--version"}, ShowVersion{}},
      {{"--verbose"}, UsageError{"unknown option \"--verbose\""}},
      {{"demo.dsim"}, UsageError{"unknown option \"demo.dsim\""}},
      {{"--play"}, UsageError{"--play needs a value"}},
      {{"--play", "a", "--play", "b"}, UsageError{"--play given twice"}},
      {{"--play", "a", "--speed", "0"}, UsageError{"--speed needs a number above 0, not \"0\""}},
      {{"--play", "a", "--speed", "fast"}, UsageError{"--speed needs a number above 0, not \"fast\""}},
      {{"--play", "a", "--speed", "inf"}, UsageError{"--speed needs a number above 0, not \"inf\""}},
      {{"--play", "a", "--speed", "2", "--speed", "3"}, UsageError{"--speed given twice"}},
      {{"--speed", "2"}, UsageError{"--speed is for --play"}},
  };
  for (const Case& c : cases) {
    // The words are joined only to name the failing row in the message.
    std::string line;
    for (const std::string& word : c.arguments) line += word + " ";
    EXPECT_TRUE(same(parseCommandLine(c.arguments), c.expected)) << line;
  }
}

}  // namespace
}  // namespace dowsel::app
