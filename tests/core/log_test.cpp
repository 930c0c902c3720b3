/*
 * Checks the log's output by writing lines, flushing, and comparing the whole text captured from
 * the console with the whole text of the file. Tests built on the `LogTest` fixture mostly make
 * their own `Log` over a bound platform whose clock stands still, so timestamps can be written out
 * in the expected strings. The last three tests go through the shared log instead, which follows
 * whichever platform is bound. Lines are written on the log's own thread, so a test has to flush
 * or destroy the log, or bind another platform, before it reads the output.
 */
#include "core/log.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <functional>
#include <latch>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core_fixture.h"
#include "whole_file.h"

namespace dowsel {
namespace {

using platform::Duration;
using platform::TimePoint;

// 12:34:56.789 on the fixture's clock.
const TimePoint lunchtime =
    TimePoint::fromEpoch(Duration::microseconds(((12 * 60 + 34) * 60 + 56) * 1'000'000LL + 789'123));

class LogTest : public ::testing::Test {
 protected:
  // Set before a test body runs, so lines are stamped 12:34:56.789 unless the test moves the
  // clock. The 123 microseconds beyond the millisecond do not show.
  LogTest() { platform.clock.set(lunchtime); }

  // Held by pointer so that a test can destroy the log midway with `reset()`. Being a local of the
  // test body, it also goes before `platform`, whose clock, files and console it uses.
  std::unique_ptr<Log> makeLog() {
    return std::make_unique<Log>(platform.clock, platform.files, platform.console, path);
  }
  // The placeholder keeps a missing file apart from an empty one, which gives "".
  std::string fileText() const { return wholeFile(platform.files, path).value_or("<no file>"); }

  // Must stay declared before `path`, whose initialiser reads `platform.home`.
  coretest::BoundPlatform platform;
  const std::string path = platform.home / "Dowsel.log";
};

// `write` is a function so that a case can choose between `write` and `detail` and their
// arguments. `PrintTo` shows the case's name when a test fails.
struct ShapeCase {
  const char* name;
  std::function<void(Log&)> write;
  const char* expected;
  friend void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }
};

class LineShape : public LogTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(LineShape, IsTheSameOnTheConsoleAndInTheFile) {
  auto log = makeLog();
  GetParam().write(*log);
  // Waits for the queued line to reach both outputs; without it the comparisons below would race
  // with the log's thread.
  log->flush();
  EXPECT_EQ(platform.console.text(), GetParam().expected);
  EXPECT_EQ(fileText(), GetParam().expected);
}

// A detail is indented by 14 spaces, the width of a timestamp (12 characters) and the two spaces
// after it, so its text lines up with that of timestamped lines. An empty untimestamped line is a
// bare line feed.
INSTANTIATE_TEST_SUITE_P(Kinds, LineShape,
                         ::testing::Values(ShapeCase{"timestamped", [](Log& l) { l.write("x", true); },
                                                     "12:34:56.789  x\n"},
                                           ShapeCase{"untimestamped", [](Log& l) { l.write("x", false); }, "x\n"},
                                           ShapeCase{"separator", [](Log& l) { l.write("", false); }, "\n"},
                                           ShapeCase{"detail", [](Log& l) { l.detail("x"); }, "              x\n"},
                                           ShapeCase{"utf8", [](Log& l) { l.write("→ QUITTING Café — ✓", true); },
                                                     "12:34:56.789  → QUITTING Café — ✓\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

// `text` is a `std::string` because one case holds a NUL byte, at which a C string would end; that
// case passes its length, 16, explicitly.
struct ValueCase {
  const char* name;
  std::string text;
  const char* expected;  // after the timestamp
  friend void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }
};

class LoggedValue : public LogTest, public ::testing::WithParamInterface<ValueCase> {};

// A value holding a line break would otherwise write a second line that looks like one of the program's own.
TEST_P(LoggedValue, NeverStartsALineOfItsOwn) {
  auto log = makeLog();
  log->write(GetParam().text, true);
  log->detail(GetParam().text);
  log->flush();
  // The same value goes through `write` and `detail`, so both must escape it alike, and exactly
  // two line feeds may come out.
  const std::string expected =
      std::string("12:34:56.789  ") + GetParam().expected + "\n" + std::string(14, ' ') + GetParam().expected + "\n";
  EXPECT_EQ(platform.console.text(), expected);
  EXPECT_EQ(fileText(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    ControlCharacters, LoggedValue,
    ::testing::Values(ValueCase{"forgedLine", "version 1.0\n12:00:00.000  → QUITTING Mail — terminate() returned true",
                                "version 1.0\\n12:00:00.000  → QUITTING Mail — terminate() returned true"},
                      ValueCase{"returnAndTab", "a\r\nb\tc", "a\\r\\nb\\tc"},
                      ValueCase{"otherC0", std::string("nul\0esc\x1b[2Jbell\a", 16),
                                "nul\\u{00}esc\\u{1B}[2Jbell\\u{07}"},
                      ValueCase{"delete", "x\x7fy", "x\\u{7F}y"},
                      ValueCase{"c1", "next\u0085line csi\u009b", "next\\u{85}line csi\\u{9B}"},
                      ValueCase{"separators", "a\u2028b\u2029c", "a\\u{2028}b\\u{2029}c"},
                      // A reordering mark would make the rest of the line read otherwise than it was written.
                      ValueCase{"embeddingsAndOverrides", "a\u202Ab\u202Bc\u202Cd\u202De\u202Ef",
                                "a\\u{202A}b\\u{202B}c\\u{202C}d\\u{202D}e\\u{202E}f"},
                      ValueCase{"isolates", "\u2066x\u2067y\u2068z\u2069", "\\u{2066}x\\u{2067}y\\u{2068}z\\u{2069}"},
                      ValueCase{"directionMarks", "l\u200Er\u200Fa\u061C", "l\\u{200E}r\\u{200F}a\\u{61C}"},
                      // Their neighbours are text: a joiner in an emoji, a narrow space, Arabic punctuation, Hebrew.
                      ValueCase{"bidirectionalNeighbours", "\u200D \u2010 \u2065 \u206A \u202F \u061B\u061D שלום",
                                "\u200D \u2010 \u2065 \u206A \u202F \u061B\u061D שלום"},
                      ValueCase{"notUtf8", "caf\xe9 \xe2\x80", "caf\\x{E9} \\x{E2}\\x{80}"},
                      ValueCase{"ordinaryText", "Tom & Jerry — “Draft” … \\n ⌘W ← → café 日本 🎉 \u00a0",
                                "Tom & Jerry — “Draft” … \\n ⌘W ← → café 日本 🎉 \u00a0"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LogTest, TimestampIsTheTimeOfTheCall) {
  auto log = makeLog();
  log->write("first", true);
  // The clock moves while "first" may still be queued, so its stamp has to be taken in the call
  // and not when the line is written out. 56.789 s plus 1.5 s gives 58.289.
  platform.clock.set(lunchtime + Duration::seconds(1.5));
  log->write("second", true);
  log->flush();
  EXPECT_EQ(platform.console.text(), "12:34:56.789  first\n12:34:58.289  second\n");
}

TEST_F(LogTest, LinesKeepTheirCallOrder) {
  auto log = makeLog();
  std::string expected;
  for (int i = 0; i < 5000; ++i) {
    const std::string text = "line " + std::to_string(i);
    // Details and plain lines alternate irregularly, so the two kinds must share one order and not
    // merely keep order among themselves.
    if (i % 3 == 0) {
      log->detail(text);
      expected += "              " + text + "\n";
    } else {
      log->write(text, false);
      expected += text + "\n";
    }
  }
  log->flush();
  EXPECT_EQ(platform.console.text(), expected);
  EXPECT_EQ(fileText(), expected);
}

TEST_F(LogTest, CreatesAMissingFileAndAppendsToAnExistingOne) {
  // Making and destroying a log without writing a line is enough to create the file, empty.
  makeLog().reset();
  EXPECT_EQ(fileText(), "");
  platform.files.writeAtomically(path, "earlier\n");
  auto log = makeLog();
  log->write("later", false);
  log->flush();
  EXPECT_EQ(fileText(), "earlier\nlater\n");
}

TEST_F(LogTest, DeletedFileIsRecreatedByTheNextLine) {
  auto log = makeLog();
  log->write("before", false);
  // Flushed before the removal so that "before" goes into the file being deleted; still queued, it
  // could turn up in the new one.
  log->flush();
  ASSERT_TRUE(platform.files.removeFile(path));
  log->write("after", false);
  log->write("again", false);
  log->flush();
  EXPECT_EQ(fileText(), "after\nagain\n");
  EXPECT_EQ(platform.console.text(), "before\nafter\nagain\n");
}

TEST_F(LogTest, UnopenableFileStillGivesEveryLineOnTheConsole) {
  ASSERT_TRUE(platform.files.createDirectory(path));  // a folder where the file should be
  auto log = makeLog();
  log->write("one", true);
  log->detail("two");
  log->write("", false);
  log->flush();
  EXPECT_EQ(platform.console.text(), "12:34:56.789  one\n              two\n\n");
  // The folder still does not read as a file, so the log has not put one in its place.
  EXPECT_EQ(wholeFile(platform.files, path), std::nullopt);
}

// A socket is there but cannot be opened as a file. Replaced by a writable file without ever being missing,
// it is still not tried again: only a missing log file is made anew.
TEST_F(LogTest, FileThatIsThereButCannotBeOpenedIsNotTriedAgain) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Strictly less, which leaves room for the terminating NUL that the zeroed `address` supplies
  // after the copied path.
  ASSERT_LT(path.size(), sizeof address.sun_path);
  path.copy(address.sun_path, path.size());
  const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
  // Binding is what creates the socket's entry at `path`.
  ASSERT_EQ(::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

  auto log = makeLog();
  log->write("one", false);
  // Makes the log meet the socket before it is replaced. Otherwise it might first look at the path
  // when the writable file is already there.
  log->flush();
  ASSERT_TRUE(platform.files.writeAtomically(path, ""));
  log->write("two", false);
  log->flush();
  ::close(socket);

  EXPECT_EQ(fileText(), "");
  EXPECT_EQ(platform.console.text(), "one\ntwo\n");
}

// The host's files, except that a write of a line holding "FULL" stops halfway and fails, as on a full disk.
class FillingFiles final : public platform::FileSystem {
 public:
  // Keeps a reference, so the wrapped file system must outlive this one.
  explicit FillingFiles(platform::FileSystem& files) : files_(files) {}

  std::string homeDirectory() const override { return files_.homeDirectory(); }
  std::string applicationSupportDirectory() const override { return files_.applicationSupportDirectory(); }
  std::string logsDirectory() override { return files_.logsDirectory(); }
  std::string autostartDirectory() const override { return files_.autostartDirectory(); }
  platform::FileRead readFile(const std::string& p, std::size_t mostBytes) const override {
    return files_.readFile(p, mostBytes);
  }
  bool fileExists(const std::string& p) const override { return files_.fileExists(p); }
  bool itemExists(const std::string& p) const override { return files_.itemExists(p); }
  bool createDirectory(const std::string& p) override { return files_.createDirectory(p); }
  bool writeAtomically(const std::string& p, std::string_view contents) override {
    return files_.writeAtomically(p, contents);
  }
  bool createEmptyFile(const std::string& p) override { return files_.createEmptyFile(p); }
  bool removeFile(const std::string& p) override { return files_.removeFile(p); }
  std::unique_ptr<platform::AppendHandle> fileHandleForWriting(const std::string& p) override {
    auto handle = files_.fileHandleForWriting(p);
    // A failed open stays null, so the log sees the same failure as it would without the wrapper.
    return handle ? std::make_unique<Handle>(std::move(handle)) : nullptr;
  }

 private:
  class Handle final : public platform::AppendHandle {
   public:
    explicit Handle(std::unique_ptr<platform::AppendHandle> handle) : handle_(std::move(handle)) {}
    bool write(std::string_view bytes) override {
      if (bytes.find("FULL") == std::string_view::npos) return handle_->write(bytes);
      // For "disk FULL here" and its line feed, 15 bytes, this writes 7: "disk FU". The line feed
      // is lost with the rest, which is what the test below depends on.
      handle_->write(bytes.substr(0, bytes.size() / 2));
      return false;
    }
    bool close() override { return handle_->close(); }

   private:
    std::unique_ptr<platform::AppendHandle> handle_;
  };

  platform::FileSystem& files_;
};

TEST_F(LogTest, ALineAfterAFailedWriteStartsOnANewLine) {
  // Declared before `log` so that it is destroyed after it; the log may still use its files while
  // being destroyed.
  FillingFiles files(platform.files);
  Log log(platform.clock, files, platform.console, path);
  log.write("before", false);
  log.write("disk FULL here", false);
  log.write("after", false);
  log.write("and on", false);
  log.flush();
  // The broken line gets its missing line feed before "after" is written, and just once: no blank
  // line precedes "and on". The lost half is not written again, while the console has the full
  // line.
  EXPECT_EQ(fileText(), "before\ndisk FU\nafter\nand on\n");
  EXPECT_EQ(platform.console.text(), "before\ndisk FULL here\nafter\nand on\n");
}

TEST_F(LogTest, DestroyingTheLogWritesWhatWasQueued) {
  auto log = makeLog();
  for (int i = 0; i < 100; ++i) log->write("x", false);
  // Destruction stands in for the flush: 100 lines of "x" and a line feed make 200 bytes in each
  // output.
  log.reset();
  EXPECT_EQ(platform.console.text().size(), 200u);
  EXPECT_EQ(fileText().size(), 200u);
}

TEST_F(LogTest, SharedLogWritesToTheBoundPlatformsStateFolder) {
  // The shared log picks its own path under the bound home, so the fixture's `path` plays no part
  // here.
  EXPECT_EQ(Log::path(), platform.home / ".local/state/Dowsel.log");
  log("hello");
  detail("more");
  Log::shared().write("", false);
  Log::shared().flush();
  const std::string expected = "12:34:56.789  hello\n              more\n\n";
  EXPECT_EQ(platform.console.text(), expected);
  EXPECT_EQ(wholeFile(platform.files, Log::path()), expected);
}

TEST(SharedLog, FollowsTheBinding) {
  // Stays alive and bound while `second` takes over, so its console can still be read afterwards.
  // Neither clock is set, hence the stamps of 00:00:00.000.
  auto first = std::make_unique<coretest::BoundPlatform>();
  log("to the first");
  coretest::BoundPlatform second;
  log("to the second");
  // The first log was flushed when the second binding took over, with no flush of its own.
  EXPECT_EQ(first->console.text(), "00:00:00.000  to the first\n");
  Log::shared().flush();
  EXPECT_EQ(second.console.text(), "00:00:00.000  to the second\n");
  EXPECT_EQ(wholeFile(second.files, Log::path()), "00:00:00.000  to the second\n");
}

// The first use of the shared log races between threads too; every line arrives whole, in its thread's order.
TEST(SharedLog, LinesFromManyThreadsArriveWholeAndInEachThreadsOrder) {
  coretest::BoundPlatform platform;
  constexpr int threads = 8;
  constexpr int perThread = 500;
  std::latch start(threads);
  std::vector<std::thread> writers;
  for (int t = 0; t < threads; ++t) {
    writers.emplace_back([&, t] {
      // Holds each thread until all eight have arrived, so that their first calls, which create
      // the shared log, fall as close together as possible.
      start.arrive_and_wait();
      for (int i = 0; i < perThread; ++i) {
        const std::string text = std::to_string(t) + " " + std::to_string(i);
        i % 2 ? log(text) : detail(text);
      }
    });
  }
  for (auto& writer : writers) writer.join();
  Log::shared().flush();

  // `next[t]` is the number the next line from thread `t` must carry. Lines of different threads
  // may interleave freely, but a lost, repeated or swapped line within one thread breaks the
  // count.
  std::vector<int> next(threads, 0);
  std::istringstream lines(platform.console.text());
  for (std::string line; std::getline(lines, line);) {
    const std::string prefix = line.substr(0, 14);
    // Both kinds of line have a 14-character prefix. Checking it first also guarantees that
    // `substr(14)` below stays within the line.
    ASSERT_TRUE(prefix == "00:00:00.000  " || prefix == std::string(14, ' ')) << line;
    int t = -1;
    int i = -1;
    std::istringstream(line.substr(14)) >> t >> i;
    // Also guards the index into `next`.
    ASSERT_TRUE(t >= 0 && t < threads) << line;
    ASSERT_EQ(i, next[t]++) << line;
  }
  // Each thread's count must have reached 500, which catches lines missing from the end; the loop
  // alone would not notice them.
  EXPECT_EQ(next, std::vector<int>(threads, perThread));
  EXPECT_EQ(wholeFile(platform.files, Log::path()), platform.console.text());
}

}  // namespace
}  // namespace dowsel
