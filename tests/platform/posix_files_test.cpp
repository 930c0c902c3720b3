#include "platform/posix/posix_files.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/temporary_folder.h"

namespace dowsel::platform::posix {
namespace {

TEST(PosixFolders, FollowHomeAndTheXdgFolders) {
  const PosixFileSystem plain(Environment{"/home/u", std::nullopt, std::nullopt});
  EXPECT_EQ(plain.homeDirectory(), "/home/u");
  EXPECT_EQ(plain.applicationSupportDirectory(), "/home/u/.config");
  EXPECT_EQ(plain.autostartDirectory(), "/home/u/.config/autostart");

  const PosixFileSystem xdg(Environment{"/home/u", "/cfg", "/state"});
  EXPECT_EQ(xdg.applicationSupportDirectory(), "/cfg");
  EXPECT_EQ(xdg.autostartDirectory(), "/cfg/autostart");
}

TEST(PosixFolders, LogsFolderIsMadeWhenMissing) {
  platform::posix::TemporaryFolder home;
  PosixFileSystem plain(Environment{home.path(), std::nullopt, std::nullopt});
  EXPECT_EQ(plain.logsDirectory(), home / ".local/state");
  EXPECT_TRUE(std::filesystem::is_directory(home / ".local/state"));

  PosixFileSystem xdg(Environment{home.path(), std::nullopt, home / "a/b/state"});
  EXPECT_EQ(xdg.logsDirectory(), home / "a/b/state");
  EXPECT_TRUE(std::filesystem::is_directory(home / "a/b/state"));
}

// Sets the variables for one test and puts the old values back.
class ScopedVariables {
 public:
  explicit ScopedVariables(std::vector<std::pair<const char*, const char*>> values) {
    for (auto [name, value] : values) {
      const char* old = std::getenv(name);
      saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
      value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
  }
  ~ScopedVariables() {
    for (const auto& [name, value] : saved_) value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
  }

 private:
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST(PosixEnvironment, ReadsHomeAndTheXdgFolders) {
  {
    ScopedVariables set({{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "/cfg"}, {"XDG_STATE_HOME", "/state"}});
    const auto environment = Environment::fromProcess();
    EXPECT_EQ(environment.home, "/home/u");
    EXPECT_EQ(environment.xdgConfigHome, "/cfg");
    EXPECT_EQ(environment.xdgStateHome, "/state");
  }
  {
    // Empty and relative folders count as unset.
    ScopedVariables set({{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", ""}, {"XDG_STATE_HOME", "state"}});
    const auto environment = Environment::fromProcess();
    EXPECT_EQ(environment.xdgConfigHome, std::nullopt);
    EXPECT_EQ(environment.xdgStateHome, std::nullopt);
  }
  {
    ScopedVariables set({{"HOME", ""}, {"XDG_CONFIG_HOME", nullptr}});
    EXPECT_FALSE(Environment::fromProcess().home.empty());  // from the password database
  }
}

class PosixFiles : public ::testing::Test {
 protected:
  std::vector<std::string> namesIn(const std::string& folder) const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename());
    return names;
  }

  platform::posix::TemporaryFolder home;
  PosixFileSystem files{Environment{home.path(), std::nullopt, std::nullopt}};
};

TEST_F(PosixFiles, ReadFileGivesTheWholeFileOrNone) {
  EXPECT_EQ(files.readFile(home / "missing"), std::nullopt);
  EXPECT_EQ(files.readFile(home.path()), std::nullopt);  // a folder

  ASSERT_TRUE(files.writeAtomically(home / "empty", ""));
  EXPECT_EQ(files.readFile(home / "empty"), "");

  std::string large;
  for (int i = 0; i < 20'000; ++i) large += "line " + std::to_string(i) + "\n";
  ASSERT_TRUE(files.writeAtomically(home / "large", large));
  EXPECT_EQ(files.readFile(home / "large"), large);
}

TEST_F(PosixFiles, WriteAtomicallyReplacesAndLeavesNoTemporaryFile) {
  ASSERT_TRUE(files.writeAtomically(home / "f", "first, and longer"));
  ASSERT_TRUE(files.writeAtomically(home / "f", "second"));
  EXPECT_EQ(files.readFile(home / "f"), "second");
  EXPECT_EQ(namesIn(home.path()), std::vector<std::string>{"f"});
}

TEST_F(PosixFiles, WriteAtomicallyFailsAsAValue) {
  EXPECT_FALSE(files.writeAtomically(home / "no/such/folder/f", "x"));
  ASSERT_TRUE(files.createDirectory(home / "taken"));
  EXPECT_FALSE(files.writeAtomically(home / "taken", "x"));
  EXPECT_EQ(namesIn(home.path()), std::vector<std::string>{"taken"});
}

TEST_F(PosixFiles, CreateDirectoryMakesIntermediates) {
  EXPECT_TRUE(files.createDirectory(home / "a/b//c"));
  EXPECT_TRUE(std::filesystem::is_directory(home / "a/b/c"));
  EXPECT_TRUE(files.createDirectory(home / "a/b/c"));  // already there
  ASSERT_TRUE(files.writeAtomically(home / "file", "x"));
  EXPECT_FALSE(files.createDirectory(home / "file"));
  EXPECT_FALSE(files.createDirectory(home / "file/sub"));
}

TEST_F(PosixFiles, ExistsCreateAndRemove) {
  const std::string path = home / "f";
  EXPECT_FALSE(files.fileExists(path));
  EXPECT_FALSE(files.removeFile(path));
  ASSERT_TRUE(files.createEmptyFile(path));
  EXPECT_TRUE(files.fileExists(path));
  EXPECT_EQ(files.readFile(path), "");
  EXPECT_TRUE(files.fileExists(home.path()));  // anything counts, folders too

  // An existing file keeps its contents.
  ASSERT_TRUE(files.writeAtomically(path, "kept"));
  EXPECT_TRUE(files.createEmptyFile(path));
  EXPECT_EQ(files.readFile(path), "kept");

  EXPECT_TRUE(files.removeFile(path));
  EXPECT_FALSE(files.fileExists(path));
  EXPECT_FALSE(files.createEmptyFile(home / "no/such/f"));
}

TEST_F(PosixFiles, HandleAppendsAtTheEnd) {
  const std::string path = home / "log";
  EXPECT_EQ(files.fileHandleForWriting(path), nullptr);  // never creates the file
  EXPECT_EQ(files.fileHandleForWriting(home.path()), nullptr);

  ASSERT_TRUE(files.writeAtomically(path, "old\n"));
  auto first = files.fileHandleForWriting(path);
  auto second = files.fileHandleForWriting(path);
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(first->write("a\n"));
  EXPECT_TRUE(second->write("b\n"));
  EXPECT_TRUE(first->write("c\n"));
  EXPECT_EQ(files.readFile(path), "old\na\nb\nc\n");

  EXPECT_TRUE(first->close());
  EXPECT_FALSE(first->write("lost\n"));
  EXPECT_FALSE(first->close());
}

}  // namespace
}  // namespace dowsel::platform::posix
