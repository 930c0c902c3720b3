/*
 * Turns the argument list into one Command, reading left to right and stopping at the first help,
 * version or error word. A Launch is returned only once the whole list has been read and the
 * options agree with each other.
 */
#include "command_line.h"

#include <charconv>
#include <cmath>

namespace dowsel::app {

const char* const usage =
    "usage: dowsel [--playground] [--play FILE.dsim [--speed N]]\n"
    "       dowsel --help | --version\n"
    "\n"
    "Runs Dowsel in the system tray, over this X11 desktop: it quits real applications.\n"
    "  --playground  over a live simulated Mac desktop shown in the playground window instead\n"
    "  --play FILE   plays a session script on the playground while you watch (a fresh home for its files)\n"
    "  --speed N     plays it N times faster than real time (N above 0; default 1)\n"
    "  --help        this text\n"
    "  --version     the version and build\n";

namespace {

std::optional<double> parseSpeed(const std::string& text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number must fill the whole text: "2x" stops at the x and is refused, as is an empty value.
  // from_chars also accepts "inf" and "nan", hence the finite check.
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || value <= 0) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

Command parseCommandLine(const std::vector<std::string>& arguments) {
  Launch launch;
  bool speedGiven = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    // Order decides: "--help --bogus" shows the help, "--bogus --help" is an error.
    if (word == "--help" || word == "-h") return ShowHelp{};
    if (word == "--version") return ShowVersion{};
    if (word == "--playground") {
      launch.playground = true;
      continue;
    }
    if (word == "--play" || word == "--speed") {
      if (i + 1 == arguments.size()) return UsageError{word + " needs a value"};
      // The next word is taken as the value whatever it looks like, so an option name after --play
      // becomes the file name.
      const std::string& value = arguments[++i];
      if (word == "--play") {
        if (launch.play) return UsageError{"--play given twice"};
        launch.play = value;
        launch.playground = true;
        continue;
      }
      if (speedGiven) return UsageError{"--speed given twice"};
      const std::optional<double> speed = parseSpeed(value);
      if (!speed) return UsageError{"--speed needs a number above 0, not \"" + value + "\""};
      launch.speed = *speed;
      speedGiven = true;
      continue;
    }
    return UsageError{"unknown option \"" + word + "\""};
  }
  // Checked after the loop, so --speed may come before --play.
  if (speedGiven && !launch.play) return UsageError{"--speed is for --play"};
  return launch;
}

}  // namespace dowsel::app
