// dowsel-sim: replays a session script on the simulated desktop and prints what Dowsel logs.

#include <exception>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/build_info.h"
#include "platform/posix/temporary_folder.h"
#include "script/script_file.h"
#include "script/script_parser.h"
#include "script/session.h"

namespace {

namespace fs = std::filesystem;
using namespace dowsel::replay;
using dowsel::platform::posix::TemporaryFolder;

constexpr int exitOK = 0;
constexpr int exitOther = 1;
constexpr int exitScript = 2;

constexpr const char* usage =
    "usage: dowsel-sim run FILE|- [--home DIR]\n"
    "       dowsel-sim check FILE|-\n"
    "       dowsel-sim --help | --version\n";

constexpr const char* help =
    "Replays a session script (.dsim) on a simulated Mac desktop in virtual time and prints what Dowsel logs.\n"
    "  run FILE      replay it (FILE may be - for standard input)\n"
    "  check FILE    only parse it and report its errors\n"
    "  --home DIR    keep the session's settings and log in DIR (missing or empty)\n"
    "The language: tools/dowsel-sim/LANGUAGE.md. Exit status: 0 done, 2 a script error, 1 anything else.\n";

struct Arguments {
  std::string verb;
  std::string file;
  std::optional<std::string> home;
};

std::optional<Arguments> parseArguments(int argc, char** argv) {
  Arguments arguments;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--home") {
      // A trailing --home without a value and a second --home are both usage errors.
      if (i + 1 == argc || arguments.home) return std::nullopt;
      // Takes the next word as it is, even one that starts with a dash, and steps over it so the
      // loop does not see it again.
      arguments.home = argv[++i];
    } else if (word.size() > 1 && word.front() == '-') {
      return std::nullopt;
    } else {
      // A lone "-" also lands here, since the option test above needs more than one character; it
      // stands for standard input.
      positional.push_back(word);
    }
  }
  // Only the positional words are counted, so --home DIR may come before, between or after the
  // verb and the file.
  if (positional.size() != 2 || (positional[0] != "run" && positional[0] != "check")) return std::nullopt;
  arguments.verb = positional[0];
  arguments.file = positional[1];
  return arguments;
}

// The script's text, or none and why.
std::optional<std::string> readScript(const std::string& file, std::string& problem) {
  if (file != "-") return readScriptFile(file, problem);
  std::ostringstream text;
  // Empty input inserts no characters, which sets the fail bit on text and not on std::cin; the
  // result is then an empty script rather than an error.
  text << std::cin.rdbuf();
  if (!std::cin.bad()) return text.str();
  problem = "cannot read the standard input";
  return std::nullopt;
}

// The folder a session lives in; a temporary one is removed when this goes.
class Home {
 public:
  // A fresh temporary folder, or the given one, which must be missing or empty.
  static std::optional<Home> make(const std::optional<std::string>& given, std::string& problem) {
    if (!given) {
      try {
        return Home(std::make_unique<TemporaryFolder>("dowsel-sim"));
      } catch (const std::exception& e) {
        problem = std::string("cannot make a temporary home: ") + e.what();
        return std::nullopt;
      }
    }
    std::error_code ec;
    fs::create_directories(*given, ec);
    // canonical() needs an existing path, so the folder is created first. It also resets ec: when
    // the creation failed and nothing is there, the error reported is the one from here, while an
    // existing plain file gets through to the next test.
    const fs::path path = fs::canonical(*given, ec);
    if (ec) {
      problem = "cannot use " + *given + " as home: " + ec.message();
      return std::nullopt;
    }
    // An empty file would pass the emptiness test below, and nothing could be written under it.
    if (!fs::is_directory(path, ec)) {
      problem = "cannot use " + *given + " as home: not a folder";
      return std::nullopt;
    }
    // is_empty() returns false when it fails, so a folder that cannot be listed is refused as
    // well.
    if (!fs::is_empty(path, ec) || ec) {
      problem = *given + " is not empty: a session starts with no settings and no log";
      return std::nullopt;
    }
    return Home(path.string());
  }

  // Exactly one of the two members is in use: temporary_ is null when a folder was given. The
  // reference is good only while this Home lives.
  const std::string& path() const { return temporary_ ? temporary_->path() : given_; }

 private:
  explicit Home(std::unique_ptr<TemporaryFolder> temporary) : temporary_(std::move(temporary)) {}
  explicit Home(std::string given) : given_(std::move(given)) {}

  // Held by pointer so that Home can be moved into the optional that make() returns without moving
  // the TemporaryFolder itself.
  std::unique_ptr<TemporaryFolder> temporary_;
  std::string given_;
};

// Reads, parses and then replays, stopping at the first stage that fails; the stage decides the
// exit status. Input and home problems give 1, parse errors give 2, and a failed replay gives
// either.
int run(const Arguments& arguments) {
  std::string problem;
  const auto text = readScript(arguments.file, problem);
  if (!text) {
    std::cerr << "dowsel-sim: " << problem << "\n";
    return exitOther;
  }
  const ParseResult parsed = parseScript(*text, arguments.file == "-" ? "<stdin>" : arguments.file);
  // Prints all the parse errors, not just the first, and a script with any error is never
  // replayed, not even in part.
  for (const ScriptError& error : parsed.errors) std::cerr << error.text() << "\n";
  if (!parsed.errors.empty()) return exitScript;
  // check leaves before a home is made, so a --home given with it is accepted but creates nothing.
  if (arguments.verb == "check") return exitOK;

  const auto home = Home::make(arguments.home, problem);
  if (!home) {
    std::cerr << "dowsel-sim: " << problem << "\n";
    return exitOther;
  }
  std::optional<Failure> failure;
  {
    // The inner block ends the session before its failure is reported and while the home folder
    // still exists. failure is declared outside so that it outlives the session.
    Session session(home->path(), std::cout);
    failure = session.run(parsed.script);
  }
  if (!failure) return exitOK;
  std::cerr << ScriptError{parsed.script.file, failure->line, failure->message}.text() << "\n";
  return failure->scriptError ? exitScript : exitOther;
}

}  // namespace

int main(int argc, char** argv) {
  // --help and --version count only as the sole argument; "run --help" reaches parseArguments,
  // which refuses the unknown option.
  if (argc == 2 && std::string_view(argv[1]) == "--help") {
    std::cout << usage << "\n" << help;
    return exitOK;
  }
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::cout << "dowsel-sim " << dowsel::platform::buildinfo::version << " (build "
              << dowsel::platform::buildinfo::build << ")\n";
    return exitOK;
  }
  const auto arguments = parseArguments(argc, argv);
  if (!arguments) {
    std::cerr << usage;
    return exitOther;
  }
  // Catching here guarantees that the stack unwinds, so a temporary home is removed even when the
  // replay throws; an uncaught exception might end the process without running destructors.
  try {
    return run(*arguments);
  } catch (const std::exception& e) {
    std::cerr << "dowsel-sim: " << e.what() << "\n";
    return exitOther;
  }
}
