/*
 * Lets copies of SingleInstance meet in a folder of the test's own and checks which becomes the
 * first, whether later ones reach it, and what happens when something else occupies the meeting
 * place. The copies meet at two paths there, a lock and a socket, which the tests also fill with
 * files, links and sockets of their own. Where the copies share this process, a request to come
 * forward is counted only while the event loop runs. SeparateCopy provides real processes for the
 * race at start-up, and Stranger acts as another user. The last tests put an instance behind the
 * simulated desktop's workspace and go through the program's launch.
 */
#include "platform/qt/single_instance.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "event_loop.h"
#include "platform/posix/temporary_folder.h"
#include "shell/app_delegate.h"
#include "sim_session.h"
#include "stranger.h"

namespace dowsel::qttest {
namespace {

using platform::qt::InstanceAwareWorkspace;
using platform::qt::SingleInstance;
using ::testing::HasSubstr;
using ::testing::Optional;
namespace sim = platform::sim;

// Copies of the program in this one process, meeting in a runtime folder of the test's own.
class SingleInstanceTest : public ::testing::Test {
 protected:
  // The counter is captured by reference, so it must outlive the copy. Giving the first copy and
  // the later ones separate counters shows which of them was asked to come forward.
  std::unique_ptr<SingleInstance> start(int& reopens) {
    return std::make_unique<SingleInstance>([&reopens] { ++reopens; }, folder_.path(), lockTimeout);
  }

  // Keeps the tests short in which somebody else holds the lock, since the copy gives up after
  // this time.
  static constexpr std::chrono::milliseconds lockTimeout{50};
  // Must stay above the two paths, which are built from it: members are initialised in the order
  // of their declaration.
  platform::posix::TemporaryFolder folder_{"dowsel-instance"};
  // This name and the lock's must be the ones SingleInstance uses, because the tests put obstacles
  // there and look for what it leaves.
  const std::string socket_ = folder_ / "dowsel.socket";
  const std::string lock_ = folder_ / "dowsel.lock";
};

TEST_F(SingleInstanceTest, ALaterCopyFindsTheFirstAndAsksItToComeForward) {
  int firstReopens = 0;
  int laterReopens = 0;
  const auto first = start(firstReopens);
  EXPECT_EQ(first->problem(), std::nullopt);
  EXPECT_FALSE(first->isAnotherCopyRunning());
  const auto second = start(laterReopens);
  const auto third = start(laterReopens);
  EXPECT_EQ(second->problem(), std::nullopt);
  EXPECT_TRUE(second->isAnotherCopyRunning());
  // A second copy that had moved to the socket's path would leave the third talking to the wrong
  // one.
  EXPECT_TRUE(third->isAnotherCopyRunning()) << "the second copy took the first's place";

  // Three answers are possible: nothing before reopenOther() has been called, then true or false
  // as that call went.
  EXPECT_EQ(second->askedOther(), std::nullopt);
  EXPECT_TRUE(second->reopenOther());
  EXPECT_EQ(second->askedOther(), true);
  // The first copy hears of the request through the event loop, so the count cannot be checked
  // right after the call.
  EXPECT_TRUE(runEventsUntil([&] { return firstReopens == 1; }));
  EXPECT_TRUE(third->reopenOther());
  EXPECT_TRUE(runEventsUntil([&] { return firstReopens == 2; }));
  EXPECT_EQ(laterReopens, 0);
}

TEST_F(SingleInstanceTest, WithNoOtherCopyThereIsNoOneToAsk) {
  int reopens = 0;
  const auto only = start(reopens);
  EXPECT_FALSE(only->isAnotherCopyRunning());
  EXPECT_FALSE(only->reopenOther());
  // Having tried in vain is false, not empty: the question was put, but there was no one to hear
  // it.
  EXPECT_EQ(only->askedOther(), false);
}

TEST_F(SingleInstanceTest, TheNextCopyAfterTheFirstQuitTakesItsPlace) {
  int reopens = 0;
  // Destroying the copy at once stands for the program quitting in good order.
  start(reopens).reset();
  const auto next = start(reopens);
  EXPECT_FALSE(next->isAnotherCopyRunning());
  int laterReopens = 0;
  // This later copy is gone at the end of the statement, before any event has run. The request
  // must therefore survive its sender.
  EXPECT_TRUE(start(laterReopens)->reopenOther());
  EXPECT_TRUE(runEventsUntil([&] { return reopens == 1; }));
}

// A copy of the program in a process of its own (dowsel_instance_copy), started and ended by the test.
class SeparateCopy {
 public:
  explicit SeparateCopy(const std::string& folder) {
    int in[2], out[2];
    // Close-on-exec matters as several copies are started in a row. Without it, a later child
    // would inherit the writing end of an earlier one's input; that input would then not end when
    // the test closes its side, and the destructor would wait on.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    // In the child, dup2 gives descriptors 0 and 1 without the close-on-exec mark, so these two
    // survive execl. When execl fails, _exit leaves without running the test program's own
    // clean-up, and the parent reads an end of file, which said() turns into an empty answer.
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::execl(DOWSEL_INSTANCE_COPY, DOWSEL_INSTANCE_COPY, folder.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    // The parent keeps its own two ends and has closed the child's. Had it kept the writing end of
    // the output, a child that died would not show as an end of file.
    input_ = in[1];
    output_ = out[0];
  }
  ~SeparateCopy() {
    if (input_ >= 0) ::close(input_);  // it ends when its input does
    if (output_ >= 0) ::close(output_);
    // Comes after the input is closed: the child stays until then, so waiting first would not end.
    // It also keeps finished children from piling up as zombies.
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  // Two objects with the same descriptors and process would close and wait twice.
  SeparateCopy(const SeparateCopy&) = delete;
  SeparateCopy& operator=(const SeparateCopy&) = delete;

  // Any line would do, since the copy waits for one without looking at it. The negation is there
  // because GCC warns about an ignored result even after a cast to void.
  void go() { (void)!::write(input_, "go\n", 3); }
  // What it said, without the line feed; empty when it said nothing within the time.
  std::string said(std::chrono::milliseconds within = std::chrono::seconds(10)) {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + within;
    // Byte by byte, so that nothing after the line feed is taken from the pipe.
    for (char c = 0; c != '\n';) {
      // Worked out anew for each byte, so that the limit holds for the line as a whole and not for
      // each wait.
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd ready{output_, POLLIN, 0};
      // When the time is up, what has come so far is returned, perhaps half a line, which matches
      // neither "first" nor "later".
      if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) return line;
      // Zero means that the copy has closed its output or ended.
      if (::read(output_, &c, 1) != 1) return line;
      if (c != '\n') line += c;
    }
    return line;
  }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
};

// Copies started at the same moment, as a launcher clicked twice does, each a process of its own: exactly one
// becomes the first copy and listens; every other finds it. Looking and listening without the lock between them
// lets two find no one.
TEST_F(SingleInstanceTest, OfCopiesStartedTogetherExactlyOneListens) {
  // A race shows only now and then, so it is run twelve times with six copies each, 72 processes
  // in all.
  constexpr int rounds = 12;
  constexpr int copiesPerRound = 6;
  for (int round = 0; round < rounds; ++round) {
    // A new folder each round, so that no socket file from the last one plays a part. Declared
    // before the copies, it is removed after they have ended.
    const platform::posix::TemporaryFolder folder("dowsel-together");
    std::vector<std::unique_ptr<SeparateCopy>> copies;
    // Every process is created before the first is released. Those that are up wait for their
    // line, which takes most of the cost of starting out of the race.
    for (int i = 0; i < copiesPerRound; ++i) copies.push_back(std::make_unique<SeparateCopy>(folder.path()));
    for (const auto& copy : copies) copy->go();
    std::vector<std::string> said;
    // The copies stay alive until the end of the round, so the first is still listening however
    // late another one looks.
    for (const auto& copy : copies) said.push_back(copy->said());
    std::string all;
    for (const std::string& line : said) all += "\n  " + line;
    EXPECT_EQ(std::count(said.begin(), said.end(), "first"), 1) << "round " << round << ":" << all;
    // With six copies, one "first" must leave five "later". An empty answer or a "problem" breaks
    // this count even when there is one first copy.
    EXPECT_EQ(std::count(said.begin(), said.end(), "later"), copiesPerRound - 1) << "round " << round << ":" << all;
  }
}

// A Unix socket bound at the path, closed with the object.
class RawSocket {
 public:
  // Non-blocking, so that connect() fails at once when the other side's queue is full and accept()
  // returns false when no one is waiting.
  explicit RawSocket(const std::string& path) : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0)) {
    address_.sun_family = AF_UNIX;
    // The copy is cut to leave the last byte of the zeroed address alone, so the path is
    // terminated even when it is too long.
    std::memcpy(address_.sun_path, path.c_str(), std::min(path.size() + 1, sizeof address_.sun_path - 1));
  }
  // Closing does not remove the socket file, which is just what a crashed copy leaves behind.
  ~RawSocket() { ::close(fd_); }
  RawSocket(const RawSocket&) = delete;
  RawSocket& operator=(const RawSocket&) = delete;

  bool bind() { return ::bind(fd_, address(), sizeof address_) == 0; }
  bool listen(int backlog) { return ::listen(fd_, backlog) == 0; }
  bool connect() { return ::connect(fd_, address(), sizeof address_) == 0; }
  // Takes one waiting connection off the queue and drops it; false when there is none.
  bool accept() {
    const int connection = ::accept(fd_, nullptr, nullptr);
    if (connection < 0) return false;
    ::close(connection);
    return true;
  }

 private:
  const sockaddr* address() const { return reinterpret_cast<const sockaddr*>(&address_); }

  int fd_;
  sockaddr_un address_{};
};

// A crashed copy leaves its socket file behind: bound once, listened on by no one.
TEST_F(SingleInstanceTest, ASocketFileLeftByACrashedCopyIsReplaced) {
  // The temporary is closed at the end of this line, so the file stays with nobody behind it.
  ASSERT_TRUE(RawSocket(socket_).bind());
  ASSERT_TRUE(std::filesystem::is_socket(socket_));

  int reopens = 0;
  const auto first = start(reopens);
  EXPECT_EQ(first->problem(), std::nullopt);
  EXPECT_FALSE(first->isAnotherCopyRunning());
  int laterReopens = 0;
  // The file being replaced is not enough: a later copy must also get through to the new owner.
  EXPECT_TRUE(start(laterReopens)->reopenOther());
  EXPECT_TRUE(runEventsUntil([&] { return reopens == 1; }));
}

// A first copy too busy to take a connection keeps its place, and the later one does not start beside it.
TEST_F(SingleInstanceTest, AFirstCopyThatDoesNotAnswerInTimeIsNotDisplaced) {
  const std::string& path = socket_;
  RawSocket busy(path);
  ASSERT_TRUE(busy.bind());
  // Even a backlog of 0 lets a connection or so wait on Linux, so the loop below finds out by
  // trying when the queue is full.
  ASSERT_TRUE(busy.listen(0));
  std::vector<std::unique_ptr<RawSocket>> waiting;
  while (waiting.size() < 16) {
    // Each connection is kept in the vector, so it stays open while the queue fills. The limit of
    // 16 ends the loop on a system that keeps accepting them.
    waiting.push_back(std::make_unique<RawSocket>(path));
    if (!waiting.back()->connect()) break;
  }
  ASSERT_LT(waiting.size(), 16u) << "the queue never filled";

  int reopens = 0;
  const auto later = start(reopens);
  // A copy that can tell neither that it is the first nor that another is running reports a
  // problem instead, and isAnotherCopyRunning() stays false.
  EXPECT_THAT(later->problem(), Optional(HasSubstr("did not answer")));
  EXPECT_FALSE(later->isAnotherCopyRunning());
  // Empties the queue, so that the connection made next is the one accepted last.
  while (busy.accept()) {
  }
  // Connects by path again: only if the file still belongs to the busy socket does the accept
  // below find something.
  RawSocket next(path);
  EXPECT_TRUE(next.connect());
  EXPECT_TRUE(busy.accept()) << "the socket file no longer leads to the first copy";
}

// What else may lie where the copies meet: left as it is, and the copy starts no server beside it but says why.
struct InTheWay {
  const char* name;
  bool atLock;  // else at the socket's path
  // Puts the obstacle at the path; the folder is passed along for rows that need a second file,
  // the target of a link.
  std::function<void(const std::string& path, const std::string& folder)> put;
  // Part of the message that is expected, not the whole of it.
  const char* problem;

  friend void PrintTo(const InTheWay& c, std::ostream* os) { *os << c.name; }
};

void write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// What is at the path, without following a link.
std::string describe(const std::string& path) {
  namespace fs = std::filesystem;
  // Asks about the entry itself. The usual status call would follow a link and describe its
  // target, hiding that the link had been replaced by a file.
  const fs::file_status status = fs::symlink_status(path);
  if (fs::is_symlink(status)) return "a link to " + fs::read_symlink(path).string();
  if (fs::is_directory(status)) return "a folder";
  if (!fs::is_regular_file(status)) return "something else";
  std::ifstream in(path, std::ios::binary);
  // The content counts as well, so a file that was kept but emptied or rewritten is noticed.
  return "a file holding " + std::string(std::istreambuf_iterator<char>(in), {});
}

// Takes only the parameter interface, since SingleInstanceTest already brings GoogleTest's Test
// base and TestWithParam would add a second one.
class ThingsInTheWay : public SingleInstanceTest, public ::testing::WithParamInterface<InTheWay> {};

TEST_P(ThingsInTheWay, AreLeftAloneAndNamed) {
  const std::string& path = GetParam().atLock ? lock_ : socket_;
  GetParam().put(path, folder_.path());
  const std::string before = describe(path);

  int reopens = 0;
  const auto copy = start(reopens);
  EXPECT_THAT(copy->problem(), Optional(HasSubstr(GetParam().problem)));
  EXPECT_FALSE(copy->isAnotherCopyRunning());
  EXPECT_EQ(describe(path), before);
  // In the other rows the socket's path is the occupied one, so there is always something there
  // and this check would mean nothing.
  if (GetParam().atLock) {
    EXPECT_FALSE(std::filesystem::exists(socket_)) << "it listens nonetheless";
  }
}

// The two rows for the lock expect the system's own error texts, those of ELOOP and EISDIR. The
// links lead to an ordinary file, so a copy that followed them would find no obstacle and use that
// file.
INSTANTIATE_TEST_SUITE_P(SingleInstanceTest, ThingsInTheWay,
                         ::testing::Values(InTheWay{"AFileAtTheSocketsPath", false,
                                                    [](const std::string& path, const std::string&) {
                                                      write(path, "notes");
                                                    },
                                                    "is in the way: it is not a socket"},
                                           InTheWay{"ALinkAtTheSocketsPath", false,
                                                    [](const std::string& path, const std::string& folder) {
                                                      write(folder + "/notes", "notes");
                                                      std::filesystem::create_symlink(folder + "/notes", path);
                                                    },
                                                    "is in the way: it is not a socket"},
                                           InTheWay{"ALinkAtTheLocksPath", true,
                                                    [](const std::string& path, const std::string& folder) {
                                                      write(folder + "/notes", "notes");
                                                      std::filesystem::create_symlink(folder + "/notes", path);
                                                    },
                                                    "Too many levels of symbolic links"},
                                           InTheWay{"AFolderAtTheLocksPath", true,
                                                    [](const std::string& path, const std::string&) {
                                                      std::filesystem::create_directory(path);
                                                    },
                                                    "Is a directory"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Another user, where the copies meet: the folder is opened to them, as the shared temporary folder is.
class AnotherUserTest : public SingleInstanceTest {
 protected:
  void SetUp() override {
    // Skipping in SetUp keeps the test's body from running too, so without root these tests count
    // as skipped and not as failed.
    if (!Stranger::possible()) GTEST_SKIP() << "only root can act as another user (nobody) here";
    std::filesystem::permissions(folder_.path(), std::filesystem::perms::all);
  }
};

// Waits for data on either descriptor: 0 for `fd`, 1 for `stop`.
int await(int fd, int stop) {
  pollfd both[2] = {{fd, POLLIN, 0}, {stop, POLLIN, 0}};
  // Waits without a limit and tries again when a signal interrupts the call.
  while (::poll(both, 2, -1) < 0) {
  }
  // A closed connection counts as ready, not just one with data. When both are ready, fd wins, so
  // what has already arrived is looked at before stopping.
  return (both[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0 ? 0 : 1;
}

// Gives a listening or a connected socket, or -1 after closing it when any step fails. The tests
// pass a bare file name, so the process must be working in the folder where the copies meet.
int unixSocket(const char* name, bool listening) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, name, sizeof address.sun_path - 1);
  const auto* at = reinterpret_cast<const sockaddr*>(&address);
  const bool ready =
      listening ? ::bind(fd, at, sizeof address) == 0 && ::listen(fd, 8) == 0 : ::connect(fd, at, sizeof address) == 0;
  if (ready) return fd;
  ::close(fd);
  return -1;
}

// All that comes in on the connection until the other end closes it.
std::string drain(int fd) {
  std::string got;
  char buffer[256];
  // Ends at zero, when the other side has closed, and also at an error. On an open connection it
  // blocks, so the other side has to close for the caller to go on.
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<std::size_t>(n));
  return got;
}

TEST_F(AnotherUserTest, TheirSocketIsNeverAskedToComeForward) {
  // This body acts as the other user. It speaks to the test through lines on report, learns from
  // stop that it should end, and its result is what finish() gives back.
  Stranger stranger(folder_.path(), [](int report, int stop) {
    const int server = unixSocket("dowsel.socket", true);
    if (server < 0) return 1;
    tell(report, "listening");
    if (await(server, stop) == 0) {
      const std::string got = drain(::accept(server, nullptr, nullptr));
      // A connection alone is allowed, as the copy has to look who is there. What must not happen
      // is that it sends anything.
      if (!got.empty()) tell(report, "received " + got);
    }
    tell(report, "end");
    return 0;
  });
  ASSERT_EQ(stranger.readLine(), "listening");

  int reopens = 0;
  auto later = start(reopens);
  EXPECT_THAT(later->problem(), Optional(HasSubstr("belongs to another user")));
  EXPECT_FALSE(later->isAnotherCopyRunning());
  EXPECT_FALSE(later->reopenOther());
  // Closes whatever connection the copy still had. The stranger reads until that happens, so
  // finish() has to come afterwards.
  later.reset();
  EXPECT_EQ(stranger.finish(), 0);
  // Lines arrive in order, so a "received" would stand here in place of "end".
  EXPECT_EQ(stranger.readLine(), "end") << "the stranger heard from the copy";
}

TEST_F(AnotherUserTest, TheSocketTheyLeftIsNotTakenForACrashedCopys) {
  // Binds and leaves without listening, the same state as after a crash except for the file's
  // owner.
  Stranger stranger(folder_.path(), [](int, int) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, "dowsel.socket");
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    return ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ? 0 : 1;
  });
  ASSERT_EQ(stranger.finish(), 0);
  ASSERT_TRUE(std::filesystem::is_socket(socket_));

  int reopens = 0;
  const auto copy = start(reopens);
  EXPECT_THAT(copy->problem(), Optional(HasSubstr("is another user's socket")));
  EXPECT_FALSE(copy->isAnotherCopyRunning());
  // Root could delete the file, so its still being there shows that the copy chose to leave it.
  EXPECT_TRUE(std::filesystem::is_socket(socket_));
}

TEST_F(AnotherUserTest, TheyCannotAskTheFirstCopyToComeForward) {
  int reopens = 0;
  const auto first = start(reopens);
  ASSERT_EQ(first->problem(), std::nullopt);
  // Within their reach, as if the folder did not keep them out.
  std::filesystem::permissions(socket_, std::filesystem::perms::all);
  Stranger stranger(folder_.path(), [](int report, int stop) {
    const int copy = unixSocket("dowsel.socket", false);
    if (copy < 0 || ::write(copy, "reopen\n", 7) != 7) return 1;
    tell(report, "asked");
    // "closed" means that the first copy ended the connection and sent nothing; "stopped" means
    // that it was still open when the test called an end, or that something had been sent.
    tell(report, await(copy, stop) == 0 && drain(copy).empty() ? "closed" : "stopped");
    return 0;
  });
  ASSERT_EQ(stranger.readLine(), "asked");
  // The first copy lives on this thread, so a blocking readLine() would keep it from handling the
  // connection. The notifier lets the loop run until the stranger has something to report.
  QSocketNotifier told(stranger.reportDescriptor(), QSocketNotifier::Read);
  bool answered = false;
  QObject::connect(&told, &QSocketNotifier::activated, [&] { answered = true; });
  // Also ends when the request gets through, so that a failure shows at once and not after the
  // full ten seconds.
  runEventsUntil([&] { return answered || reopens > 0; });
  EXPECT_EQ(reopens, 0);
  EXPECT_EQ(stranger.finish(), 0);
  EXPECT_EQ(stranger.readLine(), "closed") << "the first copy kept the stranger's connection";

  // The user's own copies still get through.
  int laterReopens = 0;
  EXPECT_TRUE(start(laterReopens)->reopenOther());
  EXPECT_TRUE(runEventsUntil([&] { return reopens == 1; }));
}

TEST_F(AnotherUserTest, ALockTheyHoldEndsInAProblemNotAWait) {
  Stranger stranger(folder_.path(), [](int report, int stop) {
    const int fd = ::open("dowsel.lock", O_RDWR | O_CREAT, 0666);
    // The lock lasts until the stranger's process ends, which it does when the reading below finds
    // stop closed.
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) return 1;
    tell(report, "locked");
    char c = 0;
    while (::read(stop, &c, 1) > 0) {
    }
    return 0;
  });
  ASSERT_EQ(stranger.readLine(), "locked");

  int reopens = 0;
  // Tries for lockTimeout, 50 ms, and then reports the problem; the other user could hold the lock
  // for as long as they like.
  const auto copy = start(reopens);
  EXPECT_THAT(copy->problem(), Optional(HasSubstr("is locked by another process")));
  EXPECT_FALSE(copy->isAnotherCopyRunning());
  EXPECT_FALSE(std::filesystem::exists(socket_)) << "it listens nonetheless";

  EXPECT_EQ(stranger.finish(), 0);
  // Comes after finish(), as the lock goes with the process that held it.
  EXPECT_EQ(start(reopens)->problem(), std::nullopt) << "once let go, the lock is the next copy's";
}

// The launch sequence of a copy whose workspace knows of the other copies.
class InstanceAwareWorkspaceTest : public SingleInstanceTest {
 protected:
  // Binds the session's own platform again while the members still exist, since platform_ and
  // workspace_ are destroyed right after this.
  ~InstanceAwareWorkspaceTest() override { platform::bind(session_.platform()); }

  // The copy's platform: the simulated desktop's, with the workspace seen through the instance.
  void launch(SingleInstance& instance) {
    // Wraps the session's workspace, so the simulated desktop still answers whatever the instance
    // does not add to.
    workspace_ =
        std::make_unique<InstanceAwareWorkspace>(*session_.platform().workspace, instance, sim::Desktop::ownBundleID);
    platform_.workspace = workspace_.get();
    // Bound before the delegate is installed, so that the launch already sees the wrapped
    // workspace.
    platform::bind(platform_);
    desktop_.runDue();
    delegate_ = AppDelegate::install(platform_, {});
    delegate_->applicationDidFinishLaunching();
    // Runs what the launch has queued, so that the tests can look at the result straight away.
    desktop_.runDue();
  }

  // The order matters at the end: members are destroyed from the last to the first, so the
  // delegate goes before the workspace and platform it was given, and the session goes last.
  simtest::SimSession session_;
  sim::Desktop& desktop_ = session_.desktop();
  // A copy, so exchanging its workspace in launch() leaves the session's platform as it was.
  platform::Platform platform_ = session_.platform();
  std::unique_ptr<InstanceAwareWorkspace> workspace_;
  std::unique_ptr<AppDelegate> delegate_;
};

TEST_F(InstanceAwareWorkspaceTest, ASecondCopyHandsOverToTheFirstAndEnds) {
  int firstReopens = 0;
  const auto first = start(firstReopens);
  int laterReopens = 0;
  const auto second = start(laterReopens);
  launch(*second);
  EXPECT_TRUE(desktop_.ownTerminationRequested());
  EXPECT_TRUE(runEventsUntil([&] { return firstReopens == 1; }));
  // The next test shows that a copy which does start logs this message once, which is what gives
  // the zero its meaning.
  EXPECT_EQ(simtest::countMessages(session_.logLines(), "Dowsel"), 0) << "it started anyway";
}

TEST_F(InstanceAwareWorkspaceTest, TheOnlyCopyStarts) {
  int reopens = 0;
  const auto only = start(reopens);
  launch(*only);
  EXPECT_FALSE(desktop_.ownTerminationRequested());
  EXPECT_EQ(simtest::countMessages(session_.logLines(), "Dowsel"), 1);
}

TEST_F(InstanceAwareWorkspaceTest, TheOtherCopyStandsBesideTheDesktopsOwnAndOnlyUnderTheOwnIdentifier) {
  int firstReopens = 0;
  const auto first = start(firstReopens);
  int laterReopens = 0;
  const auto second = start(laterReopens);
  InstanceAwareWorkspace workspace(*session_.platform().workspace, *second, sim::Desktop::ownBundleID);
  // An unrelated program, to show that the extra entry does not turn up under other identifiers.
  desktop_.addApplication({.pid = 501, .bundleID = "com.example.Editor", .name = "Editor"});
  desktop_.runDue();

  const auto own = workspace.runningApplicationsWithBundleIdentifier(sim::Desktop::ownBundleID);
  // The desktop's entry for this program, and one more for the first copy that the second has
  // found.
  ASSERT_EQ(own.size(), 2u);
  EXPECT_EQ(own[0]->processIdentifier(), sim::Desktop::ownPID);
  // A program that looks for other copies by leaving out its own process number would miss an
  // entry that carried the same one.
  EXPECT_NE(own[1]->processIdentifier(), sim::Desktop::ownPID);
  EXPECT_EQ(own[1]->bundleIdentifier(), sim::Desktop::ownBundleID);
  EXPECT_FALSE(own[1]->terminate()) << "a copy is only asked to come forward";
  EXPECT_EQ(firstReopens, 0);

  const auto editors = workspace.runningApplicationsWithBundleIdentifier("com.example.Editor");
  // Still one: the question goes through to the desktop and its answer comes back with nothing
  // added.
  ASSERT_EQ(editors.size(), 1u);
  EXPECT_EQ(editors[0]->processIdentifier(), 501);
}

}  // namespace
}  // namespace dowsel::qttest
