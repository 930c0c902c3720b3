/*
 * Checks which folder RuntimeFolder::ofUser picks for the socket, the session's or one of its own
 * under the temporary folder, and what it reports when that folder cannot serve. Each entry of
 * setups runs twice, once as the session's folder and once as a folder already standing where our
 * own would be made, so both are held to the same rules. The separate tests cover absent,
 * relative, missing and overlong paths. Real folders with real modes and owners are used, so one
 * case needs root.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "platform/posix/runtime_folder.h"
#include "platform/posix/temporary_folder.h"

namespace dowsel::platform::posix {
namespace {

namespace fs = std::filesystem;
using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Optional;

// It only has to differ from the user running the tests; chown takes a number even when no account
// has it.
constexpr uid_t anotherUser = 65534;

// A folder set up one way, given as XDG_RUNTIME_DIR, or put where the folder of our own would be made.
struct Setup {
  // Also becomes the end of the test's name, so it may hold only letters, digits and underscores.
  const char* name;
  // Called while nothing exists at path; beside is an existing folder for whatever else the case
  // needs.
  std::function<void(const std::string& path, const std::string& beside)> make;
  // The words that follow the folder's path in the message.
  const char* problem;  // none: the folder serves
  bool needsRoot = false;

  friend void PrintTo(const Setup& c, std::ostream* os) { *os << c.name; }
};

// The mode is set by chmod because the umask can take bits away from what create_directory asks
// for.
void privateFolder(const std::string& path, const std::string&) {
  fs::create_directory(path), ::chmod(path.c_str(), 0700);
}

const Setup setups[] = {
    {"APrivateFolder", privateFolder, nullptr},
    {"AFolderOpenToOthers",
     [](const std::string& path, const std::string&) {
       fs::create_directory(path);
       ::chmod(path.c_str(), 0755);
     },
     "is open to other users (mode 0755); it must be 0700"},
    {"AFolderOthersMayOnlyEnter",
     [](const std::string& path, const std::string&) {
       // Others can neither list nor write here, yet a single bit outside the owner's is enough to
       // refuse the folder.
       fs::create_directory(path);
       ::chmod(path.c_str(), 0701);
     },
     "is open to other users (mode 0701)"},
    {"AFile", [](const std::string& path, const std::string&) { std::ofstream{path}; }, "is not a folder"},
    {"ALinkToAPrivateFolder",
     [](const std::string& path, const std::string& beside) {
       // The target is private itself, so only the link can be the reason for the refusal.
       privateFolder(beside + "/elsewhere", beside);
       fs::create_directory_symlink(beside + "/elsewhere", path);
     },
     "is a symbolic link"},
    {"AnotherUsersFolder",
     [](const std::string& path, const std::string& beside) {
       // Made private first, so that the owner is the only thing wrong with it.
       privateFolder(path, beside);
       EXPECT_EQ(::chown(path.c_str(), anotherUser, anotherUser), 0);
     },
     "belongs to another user", true},
};

class RuntimeFolderTest : public ::testing::TestWithParam<Setup> {
 protected:
  void SetUp() override {
    // Skipping in SetUp also keeps the test body from running, so chown is never tried without
    // root.
    if (GetParam().needsRoot && ::geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another user";
  }

  TemporaryFolder temporary_{"dowsel-runtime"};
  // Built from temporary_, which must stay declared above it. The user's number is in the name
  // that ofUser gives its own folder.
  const std::string ownFolder_ = temporary_ / ("dowsel-runtime-" + std::to_string(::geteuid()));
};

TEST_P(RuntimeFolderTest, TheSessionsFolderServesOnlyWhenPrivate) {
  const std::string session = temporary_ / "session";
  GetParam().make(session, temporary_.path());
  const RuntimeFolder folder = RuntimeFolder::ofUser(session, temporary_.path());
  // The path is the session's even when there is a problem: ofUser reports it and does not fall
  // back to another folder.
  EXPECT_EQ(folder.path, session);
  if (GetParam().problem) {
    EXPECT_THAT(folder.problem, Optional(HasSubstr(std::string(session) + " " + GetParam().problem)));
  } else {
    EXPECT_EQ(folder.problem, std::nullopt);
  }
  EXPECT_FALSE(fs::exists(ownFolder_)) << "a folder of our own was made though the session has one";
}

TEST_P(RuntimeFolderTest, AFolderOfOurOwnFoundInTheWayServesOnlyWhenPrivate) {
  // The setup is made exactly where ofUser would put its folder, so it meets something it did not
  // make in this test.
  GetParam().make(ownFolder_, temporary_.path());
  const RuntimeFolder folder = RuntimeFolder::ofUser(std::nullopt, temporary_.path());
  EXPECT_EQ(folder.path, ownFolder_);
  if (GetParam().problem) {
    EXPECT_THAT(folder.problem, Optional(HasSubstr(GetParam().problem)));
  } else {
    EXPECT_EQ(folder.problem, std::nullopt);
  }
}

INSTANTIATE_TEST_SUITE_P(Setups, RuntimeFolderTest, ::testing::ValuesIn(setups),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RuntimeFolder, WithoutTheSessionsFolderOneOfOurOwnIsMadeClosedToOthers) {
  const TemporaryFolder temporary("dowsel-runtime");
  // An XDG folder that is not absolute counts as none.
  for (const std::optional<std::string>& session :
       {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>("relative/run")}) {
    // The first pass makes the folder; the next two find it there and must accept it.
    const RuntimeFolder folder = RuntimeFolder::ofUser(session, temporary.path());
    EXPECT_EQ(folder.path, temporary / ("dowsel-runtime-" + std::to_string(::geteuid())));
    EXPECT_EQ(folder.problem, std::nullopt);
    // lstat does not follow links, so a link to a folder would fail the check below.
    struct stat info {};
    ASSERT_EQ(::lstat(folder.path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
  }
}

TEST(RuntimeFolder, AMissingSessionFolderIsNotMadeButNamed) {
  const TemporaryFolder temporary("dowsel-runtime");
  const RuntimeFolder folder = RuntimeFolder::ofUser(temporary / "gone", temporary.path());
  // The system's reason is passed on, and the folder is left for the session to make.
  EXPECT_THAT(folder.problem, Optional(HasSubstr("No such file or directory")));
  EXPECT_FALSE(fs::exists(temporary / "gone"));
}

// A local socket's path holds at most 107 bytes. A folder that leaves no room for "/dowsel.socket" cannot serve
// (Qt would only say "Name error"): the problem names the variable to change, and nothing is made. One that just
// leaves room serves.
TEST(RuntimeFolder, AFolderTooLongAPathForItsSocketNamesTheVariableToChange) {
  const TemporaryFolder temporary("dowsel-runtime");
  // "/dowsel.socket" is 14 bytes, so the folder may take 107 - 14 = 93. One byte more gives the
  // 108 named in the message below.
  constexpr std::size_t longest = 107 - std::string_view("/dowsel.socket").size();
  const std::string own = "/dowsel-runtime-" + std::to_string(::geteuid());
  // The 2 stands for a slash and at least one letter. Without this room the unsigned subtraction
  // in folderOf could wrap to a huge length.
  ASSERT_LT(temporary.path().size() + own.size() + 2, longest) << "TMPDIR is too long for this test";
  // A private folder whose path is this long, in the temporary one.
  const auto folderOf = [&](std::size_t length) {
    // The 1 taken off is the slash between the two parts.
    const std::string path = temporary / std::string(length - temporary.path().size() - 1, 's');
    privateFolder(path, temporary.path());
    return path;
  };

  EXPECT_EQ(RuntimeFolder::ofUser(folderOf(longest), temporary.path()).problem, std::nullopt);
  const std::string session = folderOf(longest + 1);
  EXPECT_THAT(RuntimeFolder::ofUser(session, temporary.path()).problem,
              Optional(AllOf(HasSubstr(session + " is too long a path for the socket in it (108 bytes"),
                             HasSubstr("set XDG_RUNTIME_DIR to a shorter folder"))));

  // Here our own folder's name is added as well. For user 1000 it is 20 bytes with its slash, so
  // the temporary folder may take 93 - 20 = 73.
  EXPECT_EQ(RuntimeFolder::ofUser(std::nullopt, folderOf(longest - own.size())).problem, std::nullopt);
  const std::string temporaryFolder = folderOf(longest - own.size() + 1);
  EXPECT_THAT(RuntimeFolder::ofUser(std::nullopt, temporaryFolder).problem,
              Optional(AllOf(HasSubstr(temporaryFolder + own + " is too long a path"),
                             HasSubstr("set TMPDIR to a shorter folder"))));
  EXPECT_FALSE(fs::exists(temporaryFolder + own));
}

TEST(RuntimeFolder, ATemporaryFolderWhereNothingCanBeMadeIsNamed) {
  const TemporaryFolder temporary("dowsel-runtime");
  // The parent is missing too, and ofUser does not make it.
  const RuntimeFolder folder = RuntimeFolder::ofUser(std::nullopt, temporary / "gone");
  EXPECT_THAT(folder.problem, Optional(HasSubstr("cannot make " + (temporary / "gone"))));
}

}  // namespace
}  // namespace dowsel::platform::posix
