// The desktop program itself, `dowsel`, as a process of its own: offscreen, with a home, runtime and temporary
// folder of its own, so that it never meets a copy the user runs.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/posix/temporary_folder.h"

namespace dowsel::app {
namespace {

using namespace std::chrono_literals;
using platform::posix::TemporaryFolder;

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Waits for the descriptor to become readable; false when the limit passed first.
bool readable(int fd, std::chrono::milliseconds limit) {
  pollfd waiting{fd, POLLIN, 0};
  return ::poll(&waiting, 1, static_cast<int>(limit.count())) == 1;
}

// A run of a program, in folders of its own. Its standard output and error go to files.
class Program {
 public:
  Program() = default;

  // False when it could not be started.
  bool start(const std::string& executable, const std::vector<std::string>& arguments,
             const std::vector<std::string>& environment = {}) {
    std::vector<std::string> words{executable};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<std::string> variables{"HOME=" + home_.path(), "XDG_RUNTIME_DIR=" + runtime_.path(),
                                       "TMPDIR=" + temporary_.path(), "QT_QPA_PLATFORM=offscreen"};
    // The sanitizers' settings, where the build uses them.
    for (const char* name : {"PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
      if (const char* value = std::getenv(name)) variables.push_back(std::string(name) + "=" + value);
    }
    variables.insert(variables.end(), environment.begin(), environment.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, output().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, errors().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (::posix_spawn(&pid_, argv[0], &files, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&files);
    if (pid_ > 0) exited_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    return pid_ > 0 && exited_ >= 0;
  }

  ~Program() {
    if (pid_ > 0 && !status_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (exited_ >= 0) ::close(exited_);
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  const TemporaryFolder& home() const { return home_; }
  void signal(int number) const { ::kill(pid_, number); }

  // Its exit status once it has ended by itself within the limit; none when it was killed or is still running.
  std::optional<int> exitStatus(std::chrono::milliseconds limit = 60s) {
    if (!status_ && readable(exited_, limit)) {
      int status = 0;
      if (::waitpid(pid_, &status, 0) == pid_) status_ = status;
    }
    if (!status_ || !WIFEXITED(*status_)) return std::nullopt;
    return WEXITSTATUS(*status_);
  }

  std::string output() const { return temporary_ / "stdout"; }
  std::string errors() const { return temporary_ / "stderr"; }

 private:
  TemporaryFolder home_{"dowsel-home"};
  TemporaryFolder runtime_{"dowsel-runtime"};
  TemporaryFolder temporary_{"dowsel-tmp"};
  pid_t pid_ = -1;
  int exited_ = -1;  // readable once the process has ended
  std::optional<int> status_;
};

// An update server on 127.0.0.1 (localhost: only https and localhost are accepted as its base) that takes the
// connection and reads the request, and never answers.
class SilentServer {
 public:
  SilentServer() {
    listening_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listening_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(listening_, 4) != 0 ||
        ::getsockname(listening_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
  }
  ~SilentServer() {
    if (connection_ >= 0) ::close(connection_);
    ::close(listening_);
  }
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;

  int port() const { return port_; }

  // The head of the next connection's request, once it has come whole within the limit; empty otherwise. The
  // connection before it is closed.
  std::string awaitRequest(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    const auto left = [&] {
      return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    };
    if (!readable(listening_, left())) return {};
    if (connection_ >= 0) ::close(connection_);
    connection_ = ::accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC);
    std::string head;
    while (head.find("\r\n\r\n") == std::string::npos && left() > 0ms && readable(connection_, left())) {
      char bytes[512];
      const ssize_t got = ::read(connection_, bytes, sizeof bytes);
      if (got <= 0) return {};
      head.append(bytes, static_cast<std::size_t>(got));
    }
    return head.find("\r\n\r\n") == std::string::npos ? std::string() : head;
  }

 private:
  int listening_ = -1;
  int connection_ = -1;
  int port_ = 0;
};

// Quit while an update check waits on a server that never answers: the transfer still in flight is cancelled on
// the way out, and its completion must find every object it reaches still there (the sanitizer build reports
// the use of one already freed).
TEST(DesktopProgram, QuitWithAnUpdateCheckWaitingEndsCleanly) {
  SilentServer server;
  ASSERT_NE(server.port(), 0);
  const std::vector<std::string> chooser{"QT_PLUGIN_PATH=" DOWSEL_TEST_PLUGINS,
                                         "QT_QPA_GENERIC_PLUGINS=dowsel-check-for-updates"};
  for (const int ending : {SIGTERM, SIGINT}) {
    Program program;
    write(program.home() / ".config/Dowsel/config.txt",
          "api = http://localhost:" + std::to_string(server.port()) + "\n");
    ASSERT_TRUE(program.start(DOWSEL_PROGRAM, {}, chooser));
    const std::string request = server.awaitRequest(60s);
    ASSERT_NE(request.find("GET /api/latest "), std::string::npos) << ending << ": no update check came\n"
                                                                   << contents(program.errors());
    program.signal(ending);
    EXPECT_EQ(program.exitStatus(), 0) << ending << "\n" << contents(program.errors());
  }
}

// A script's lines as the log shows them, without their times and with the played home written as "~": the
// program's standard error holds Qt's own remarks too.
std::vector<std::string> loggedLines(const std::string& text) {
  static const std::regex timestamped(R"(^\d\d:\d\d:\d\d\.\d\d\d  .*)");
  static const std::regex playedHome(R"((log file|config): /\S*/(\.local|\.config)/)");
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (std::regex_match(line, timestamped)) {
      lines.push_back("@ " + line.substr(14));
    } else if (line.empty() || line.starts_with("              ")) {
      lines.push_back(std::regex_replace(line, playedHome, "$1: ~/$2/"));
    }
  }
  return lines;
}

// The timestamp of the first line that carries the message.
std::string timeOf(const std::string& text, const std::string& message) {
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.find(message) != std::string::npos) return line.substr(0, 12);
  }
  return {};
}

// The engine's durations, the main queue and the script run on one clock: a close eight seconds in is past the
// five seconds after attaching at every speed, as in the replayer, and the time of day is the script's.
TEST(DesktopProgram, AScriptPlayedAtAnySpeedDecidesAsTheReplayerDoes) {
  const TemporaryFolder folder("dowsel-script");
  const std::string script = folder / "eight.dsim";
  write(script,
        "settings\nlive = true\narm = *\nend\n"
        "clock-step 3600\n"
        "app 501 com.example.Notes Notes\nwindow draft 501 \"Draft\"\n"
        "start\nwait 8\nclose draft\nwait 3\n"
        "menu-choose \"Quit Dowsel\"\n");
  Program replayer;
  ASSERT_TRUE(replayer.start(DOWSEL_SIM, {"run", script}));
  ASSERT_EQ(replayer.exitStatus(), 0) << contents(replayer.errors());
  const std::vector<std::string> replayed = loggedLines(contents(replayer.output()));
  ASSERT_EQ(timeOf(contents(replayer.output()), "window closed"), "10:00:08.300");

  for (const char* speed : {"1", "4"}) {
    Program player;
    ASSERT_TRUE(player.start(DOWSEL_PROGRAM, {"--play", script, "--speed", speed}));
    ASSERT_EQ(player.exitStatus(), 0) << speed << "\n" << contents(player.errors());
    const std::string logged = contents(player.errors());
    EXPECT_EQ(loggedLines(logged), replayed) << "at speed " << speed << ":\n" << logged;
    EXPECT_TRUE(timeOf(logged, "window closed").starts_with("10:00:08.")) << "at speed " << speed << ":\n" << logged;
  }
}

}  // namespace
}  // namespace dowsel::app
