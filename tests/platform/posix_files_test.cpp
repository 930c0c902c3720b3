/*
 * Runs PosixFileSystem on real temporary folders and checks the outcome through std::filesystem,
 * stat or a second read. The first tests cover the folder paths derived from an Environment,
 * whether filled in by hand or read from the process's variables. The rest share a fixture with
 * its own home and cover reading, atomic writes, symbolic links, permissions, creation, removal
 * and append handles. Failures are expected as plain values: false, a null handle or an empty
 * optional.
 */
#include "platform/posix/posix_files.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/posix/temporary_folder.h"
#include "whole_file.h"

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

// Asking for the path is what makes the folder, missing parents included, as "a/b/state" shows.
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
  // A null value unsets the variable, which is different from setting it to an empty text.
  explicit ScopedVariables(std::vector<std::pair<const char*, const char*>> values) {
    for (auto [name, value] : values) {
      const char* old = std::getenv(name);
      // The old value is copied before the change below, since setenv and unsetenv may invalidate
      // the pointer getenv gave.
      saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
      value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
  }
  ~ScopedVariables() {
    // A variable that was not set before is unset again, not left empty.
    for (const auto& [name, value] : saved_) value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
  }

 private:
  // Names are kept as bare pointers and must outlive this object; the string literals used here
  // do.
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST(PosixEnvironment, ReadsHomeAndTheXdgFolders) {
  {
    // Lives until the end of the block, so the old values are back before the next block sets its
    // own.
    ScopedVariables set(
        {{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "/cfg"}, {"XDG_STATE_HOME", "/state"}, {"XDG_CACHE_HOME", "/cache"}});
    const auto environment = Environment::fromProcess();
    EXPECT_EQ(environment.home, "/home/u");
    EXPECT_EQ(environment.xdgConfigHome, "/cfg");
    EXPECT_EQ(environment.xdgStateHome, "/state");
    EXPECT_EQ(environment.xdgCacheHome, "/cache");
  }
  {
    // Empty and relative folders count as unset.
    ScopedVariables set(
        {{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", ""}, {"XDG_STATE_HOME", "state"}, {"XDG_CACHE_HOME", ""}});
    const auto environment = Environment::fromProcess();
    EXPECT_EQ(environment.xdgConfigHome, std::nullopt);
    EXPECT_EQ(environment.xdgStateHome, std::nullopt);
    EXPECT_EQ(environment.xdgCacheHome, std::nullopt);
  }
  {
    ScopedVariables set({{"HOME", ""}, {"XDG_CONFIG_HOME", nullptr}});
    // The account's home differs between machines, so only its presence can be checked.
    EXPECT_FALSE(Environment::fromProcess().home.empty());  // from the password database
  }
}

class PosixFiles : public ::testing::Test {
 protected:
  // The order of a directory listing is unspecified, so comparing the result with a fixed vector
  // works only for a folder with at most one entry.
  std::vector<std::string> namesIn(const std::string& folder) const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename());
    return names;
  }
  // Everything under home, links not followed, as paths relative to it.
  std::set<std::string> everything() const {
    std::set<std::string> paths;
    for (const auto& e : std::filesystem::recursive_directory_iterator(home.path())) {
      // Works on the text of the paths alone; std::filesystem::relative would resolve links and
      // lose their own names.
      paths.insert(e.path().lexically_relative(home.path()));
    }
    return paths;
  }
  // A link's text as stored: one starting with "~/" becomes the full path under home; any other stays.
  std::string stored(const std::string& target) const {
    return target.starts_with("~/") ? home / target.substr(2) : target;
  }
  void makeLink(const std::string& where, const std::string& target) const {
    // The link's folder is made but not its target's, so a link may be left dangling on purpose.
    std::filesystem::create_directories(std::filesystem::path(home / where).parent_path());
    std::filesystem::create_symlink(stored(target), home / where);
  }
  // What the link names, or nothing once it is no longer a link.
  static std::optional<std::string> linkTarget(const std::string& path) {
    std::error_code error;
    // With the error code, a path that is an ordinary file or is missing gives an error here
    // instead of an exception.
    auto target = std::filesystem::read_symlink(path, error);
    return error ? std::nullopt : std::optional<std::string>(target);
  }
  static unsigned permissions(const std::string& path) {
    struct stat info {};
    // The mask drops the file type and keeps the permission bits along with setuid, setgid and
    // sticky. stat follows links, and a path it cannot reach gives 0.
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
  }

  platform::posix::TemporaryFolder home;
  // Declared after home because its initializer reads home.path(), and members are initialized in
  // order of declaration.
  PosixFileSystem files{Environment{home.path(), std::nullopt, std::nullopt}};
};

TEST_F(PosixFiles, ReadFileGivesTheWholeFileOrNone) {
  EXPECT_EQ(wholeFile(files, home / "missing"), std::nullopt);
  EXPECT_EQ(wholeFile(files, home.path()), std::nullopt);  // a folder

  ASSERT_TRUE(files.writeAtomically(home / "empty", ""));
  EXPECT_EQ(wholeFile(files, home / "empty"), "");

  std::string large;
  // About 209 kB in which no two lines are alike, so a piece lost, repeated or out of place would
  // show.
  for (int i = 0; i < 20'000; ++i) large += "line " + std::to_string(i) + "\n";
  ASSERT_TRUE(files.writeAtomically(home / "large", large));
  EXPECT_EQ(wholeFile(files, home / "large"), large);
}

// A file larger than the reader takes is left unread, its stamp given instead; so is one with no size to see that
// never ends (a device), which would otherwise fill the memory.
TEST_F(PosixFiles, ReadFileLeavesAFileLargerThanAskedUnread) {
  // The limit is inclusive: a file of 1000 bytes is read, one of 1001 is not.
  constexpr std::size_t most = 1000;
  ASSERT_TRUE(files.writeAtomically(home / "most", std::string(most, 'x')));
  ASSERT_TRUE(files.writeAtomically(home / "more", std::string(most + 1, 'x')));

  const FileRead fits = files.readFile(home / "most", most);
  EXPECT_EQ(fits.contents, std::string(most, 'x'));
  EXPECT_EQ(fits.tooLarge, std::nullopt);

  const FileRead more = files.readFile(home / "more", most);
  EXPECT_EQ(more.contents, std::nullopt);
  ASSERT_TRUE(more.tooLarge.has_value());
  EXPECT_EQ(more.tooLarge->size, most + 1);
  EXPECT_EQ(files.readFile(home / "more", most).tooLarge, more.tooLarge);  // unchanged, the same stamp
  // Another size, so the stamp has to differ even if both writes fall within one tick of the
  // file's time.
  ASSERT_TRUE(files.writeAtomically(home / "more", std::string(most + 2, 'x')));
  EXPECT_NE(files.readFile(home / "more", most).tooLarge, more.tooLarge);

  const FileRead endless = files.readFile("/dev/zero", most);
  EXPECT_EQ(endless.contents, std::nullopt);
  EXPECT_TRUE(endless.tooLarge.has_value());

  // Neither contents nor a stamp: that is how a caller tells a missing file from one that is too
  // large.
  EXPECT_EQ(files.readFile(home / "missing", most).tooLarge, std::nullopt);
}

// The second text is shorter than the first, so any remainder of the old contents would show.
TEST_F(PosixFiles, WriteAtomicallyReplacesAndLeavesNoTemporaryFile) {
  ASSERT_TRUE(files.writeAtomically(home / "f", "first, and longer"));
  ASSERT_TRUE(files.writeAtomically(home / "f", "second"));
  EXPECT_EQ(wholeFile(files, home / "f"), "second");
  EXPECT_EQ(namesIn(home.path()), std::vector<std::string>{"f"});
}

// A missing folder is not made for the write and a folder in the way is not replaced. The listing
// at the end shows that neither failure left a temporary file behind.
TEST_F(PosixFiles, WriteAtomicallyFailsAsAValue) {
  EXPECT_FALSE(files.writeAtomically(home / "no/such/folder/f", "x"));
  ASSERT_TRUE(files.createDirectory(home / "taken"));
  EXPECT_FALSE(files.writeAtomically(home / "taken", "x"));
  EXPECT_EQ(namesIn(home.path()), std::vector<std::string>{"taken"});
}

struct LinkCase {
  // Also becomes part of the test's name through the last argument of the instantiation, so it may
  // hold only letters, digits and underscores.
  const char* name;
  std::vector<std::pair<std::string, std::string>> links;  // where, under home, and what it names
  std::string written;                                     // under home
  std::string target;                                      // the file the text must land in, under home
  bool targetExists;
  friend void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }
};

class WriteThroughLinks : public PosixFiles, public ::testing::WithParamInterface<LinkCase> {};

// People keep their settings in a repository and link them into place: a save must go to the file the links
// name, keep every link and the file's permissions, and leave nothing beside any of them.
TEST_P(WriteThroughLinks, ReplaceTheFinalTargetAndKeepTheLinks) {
  const LinkCase& c = GetParam();
  for (const auto& [where, target] : c.links) makeLink(where, target);
  const std::string target = home / c.target;
  // The dangling case needs this as well: a write makes the missing file but not the folder it
  // belongs in.
  std::filesystem::create_directories(std::filesystem::path(target).parent_path());
  if (c.targetExists) {
    ASSERT_TRUE(files.writeAtomically(target, "old"));
    std::filesystem::permissions(target, static_cast<std::filesystem::perms>(0640));
  }
  // Taken before the write, with the target added. Where the target exists, the insert changes
  // nothing; in the dangling case it is the one new path allowed. Any temporary file left in a
  // folder of the links or of the target would break the comparison at the end.
  std::set<std::string> expected = everything();
  expected.insert(c.target);
  // Setting the mask changes it for the whole process, so it is put back at once, before the write
  // that depends on it.
  const mode_t mask = ::umask(0);  // read only by setting it
  ::umask(mask);

  ASSERT_TRUE(files.writeAtomically(home / c.written, "new"));
  for (const auto& [where, linked] : c.links) {
    // Had the save replaced the link with an ordinary file, linkTarget would give nothing here.
    EXPECT_EQ(linkTarget(home / where), stored(linked)) << where;
  }
  EXPECT_EQ(wholeFile(files, target), "new");
  // An existing target keeps its 0640; a new one gets the usual mode, for example 0644 under a
  // mask of 022.
  EXPECT_EQ(permissions(target), c.targetExists ? 0640 : 0666 & ~mask);
  EXPECT_EQ(everything(), expected);
}

// A relative link counts from the folder of the link itself, not from where the chain began:
// conf/config leads to links/config, whose "real" means links/real and not conf/real.
INSTANTIATE_TEST_SUITE_P(
    Links, WriteThroughLinks,
    ::testing::Values(
        LinkCase{"inTheSameFolder", {{"config", "~/real"}}, "config", "real", true},
        LinkCase{"intoAnotherFolder", {{"conf/config", "~/dotfiles/config"}}, "conf/config", "dotfiles/config", true},
        LinkCase{"chainOfTwo", {{"a", "~/b"}, {"b", "~/real"}}, "a", "real", true},
        LinkCase{"relativeToTheLinksFolder",
                 {{"conf/config", "../dotfiles/config"}},
                 "conf/config",
                 "dotfiles/config",
                 true},
        LinkCase{"relativeInTheMiddleOfAChain",
                 {{"conf/config", "~/links/config"}, {"links/config", "real"}},
                 "conf/config",
                 "links/real",
                 true},
        LinkCase{
            "danglingMakesTheTarget", {{"conf/config", "~/dotfiles/config"}}, "conf/config", "dotfiles/config", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Following a leads to b and back to a, so there is no final file to write. The set at the end
// shows that the failed attempt also left no temporary file.
TEST_F(PosixFiles, WriteThroughALinkLoopFailsAndChangesNothing) {
  makeLink("a", "b");
  makeLink("b", "a");
  EXPECT_FALSE(files.writeAtomically(home / "a", "new"));
  EXPECT_EQ(linkTarget(home / "a"), "b");
  EXPECT_EQ(linkTarget(home / "b"), "a");
  EXPECT_EQ(everything(), (std::set<std::string>{"a", "b"}));
}

// The folders hold the settings and the log, the new log file window titles: others may not read them.
TEST_F(PosixFiles, WhatIsCreatedIsTheUsersAlone) {
  // perms::all covers only the nine read, write and execute bits, so a setgid bit inherited from
  // the parent folder does not disturb the comparison.
  const auto mode = [](const std::string& path) {
    return std::filesystem::status(path).permissions() & std::filesystem::perms::all;
  };
  using std::filesystem::perms;
  ASSERT_TRUE(files.createDirectory(home / "made/inner"));
  EXPECT_EQ(mode(home / "made"), perms::owner_all);
  // The folder made on the way is as private as the one asked for, so both are checked.
  EXPECT_EQ(mode(home / "made/inner"), perms::owner_all);
  ASSERT_TRUE(files.createEmptyFile(home / "made/log"));
  // Stricter than a new file from writeAtomically, which follows the process's mask.
  EXPECT_EQ(mode(home / "made/log"), perms::owner_read | perms::owner_write);
  const std::string logs = files.logsDirectory();
  EXPECT_EQ(mode(logs), perms::owner_all);
}

TEST_F(PosixFiles, AnItemIsAnythingThereALinkThatLeadsNowhereIncluded) {
  EXPECT_FALSE(files.itemExists(home / "link"));
  std::filesystem::create_symlink(home / "nowhere", home / "link");
  EXPECT_TRUE(files.itemExists(home / "link"));
  // fileExists follows the link and finds nothing, while itemExists looks at the link itself.
  EXPECT_FALSE(files.fileExists(home / "link"));
  EXPECT_TRUE(files.itemExists(home.path()));
}

TEST_F(PosixFiles, CreateDirectoryMakesIntermediates) {
  EXPECT_TRUE(files.createDirectory(home / "a/b//c"));
  EXPECT_TRUE(std::filesystem::is_directory(home / "a/b/c"));
  // Success means that the folder is there, not that this call made it; a file of that name, or
  // one in the middle of the path, is a failure.
  EXPECT_TRUE(files.createDirectory(home / "a/b/c"));  // already there
  ASSERT_TRUE(files.writeAtomically(home / "file", "x"));
  EXPECT_FALSE(files.createDirectory(home / "file"));
  EXPECT_FALSE(files.createDirectory(home / "file/sub"));
}

TEST_F(PosixFiles, ExistsCreateAndRemove) {
  const std::string path = home / "f";
  EXPECT_FALSE(files.fileExists(path));
  // Removing what is not there counts as a failure.
  EXPECT_FALSE(files.removeFile(path));
  ASSERT_TRUE(files.createEmptyFile(path));
  EXPECT_TRUE(files.fileExists(path));
  EXPECT_EQ(wholeFile(files, path), "");
  EXPECT_TRUE(files.fileExists(home.path()));  // anything counts, folders too

  // An existing file keeps its contents.
  ASSERT_TRUE(files.writeAtomically(path, "kept"));
  EXPECT_TRUE(files.createEmptyFile(path));
  EXPECT_EQ(wholeFile(files, path), "kept");

  EXPECT_TRUE(files.removeFile(path));
  EXPECT_FALSE(files.fileExists(path));
  EXPECT_FALSE(files.createEmptyFile(home / "no/such/f"));
}

// Two handles are open on one file and write in turn. If each kept its own position, both would
// start at byte 4, after "old\n", and "b" would overwrite "a"; the result requires every write to
// go to the current end.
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
  EXPECT_EQ(wholeFile(files, path), "old\na\nb\nc\n");

  EXPECT_TRUE(first->close());
  // A closed handle stays usable as an object: writing to it or closing it again just gives false,
  // and the text is dropped.
  EXPECT_FALSE(first->write("lost\n"));
  EXPECT_FALSE(first->close());
}

}  // namespace
}  // namespace dowsel::platform::posix
