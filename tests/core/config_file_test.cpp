/*
 * Checks how Config turns settings text into values and how it keeps that text in a file. The
 * first half needs no file: rows of text go through Config::fromText and the result is compared
 * with a Config built by hand. The rest uses a fixture that binds a platform with its own home;
 * Config's static functions reach their file system through that binding, not through an argument,
 * so the binding is state shared by the whole test. Text saved by one call is then read back
 * through load. The last two tests run writers in threads against a reader to show that a save
 * replaces the file in one step.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "config_printer.h"
#include "core/config.h"
#include "core_fixture.h"
#include "whole_file.h"

namespace dowsel {
namespace {

using Mode = Config::Mode;
using Escape = Config::Escape;

// --- The line grammar -------------------------------------------------------------------------------------

struct GrammarCase {
  // Doubles as the last part of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  const char* name;
  std::string text;
  std::function<void(Config&)> expectedChange;  // applied to the defaults
  // gtest finds this by the argument's type; without it a failure would show the struct as raw
  // bytes.
  friend void PrintTo(const GrammarCase& c, std::ostream* os) { *os << c.name; }
};

class Grammar : public ::testing::TestWithParam<GrammarCase> {};

// Both sides start from the defaults, so a row states only the difference, and comparing whole
// Configs also catches a line that touches a setting it should not.
TEST_P(Grammar, ReadsTheSettings) {
  Config expected;
  GetParam().expectedChange(expected);
  EXPECT_EQ(Config::fromText(GetParam().text), expected);
}

// For rows whose lines are ignored, and for rows that end where they began, such as "live = false"
// followed by "live = 1".
const auto unchanged = [](Config&) {};

// A value that "live" does not know counts as false: yes, on and a quoted "true" all switch it
// off. An unknown mode or escape differs: it leaves the setting as it was. Rows that expect live
// to be true set it to false first, because true is the default and an ignored line would
// otherwise pass unnoticed.
INSTANTIATE_TEST_SUITE_P(
    Lines, Grammar,
    ::testing::Values(
        GrammarCase{"keyAndValueInCapitals", "MODE = RED-DOT", [](Config& c) { c.mode = Mode::redDot; }},
        GrammarCase{"liveTrueInMixedCapitals", "live = false\nLive = TrUe", unchanged},
        GrammarCase{"liveOne", "live = false\nlive = 1", unchanged},
        GrammarCase{"liveYes", "live = yes", [](Config& c) { c.live = false; }},
        GrammarCase{"liveOn", "live = on", [](Config& c) { c.live = false; }},
        GrammarCase{"liveEmpty", "live =", [](Config& c) { c.live = false; }},
        GrammarCase{"liveQuotedTrue", "live = \"true\"", [](Config& c) { c.live = false; }},
        GrammarCase{"commentAfterIdentifier", "arm = com.example.App   # for testing",
                    [](Config& c) { c.armed = {"com.example.App"}; }},
        GrammarCase{"commentStartsAtTheFirstHash", "arm = com.a  # see #12", [](Config& c) { c.armed = {"com.a"}; }},
        GrammarCase{"wholeLineComment", "# live = false\n  # mode = red-dot", unchanged},
        GrammarCase{"equalsOnlyInsideComment", "live # = false", unchanged},
        GrammarCase{"emptyValuesChangeNothing", "exclude =\narm =\narm =   # nothing", unchanged},
        GrammarCase{"lineWithoutEquals", "exclude com.a\narm *\nlive false", unchanged},
        GrammarCase{"furtherEqualsBelongToTheValue", "arm = a=b", [](Config& c) { c.armed = {"a=b"}; }},
        GrammarCase{"unknownKeyAndEmptyKey", "= x\nlives = false\narmed = a", unchanged},
        GrammarCase{"identifiersKeepTheirCapitals", "arm = Com.A\narm = com.a\nexclude = X.Y",
                    [](Config& c) {
                      // Keys and mode names ignore capitals, but identifiers do not, so these are
                      // two separate entries.
                      c.armed = {"Com.A", "com.a"};
                      c.excluded = {"X.Y"};
                    }},
        GrammarCase{"innerSpacesStay", "exclude = a b", [](Config& c) { c.excluded = {"a b"}; }},
        GrammarCase{"unknownModeKeepsTheLastGoodOne", "mode = red-dot\nmode = redDot",
                    [](Config& c) { c.mode = Mode::redDot; }},
        GrammarCase{"lastLineWins", "mode = red-dot\nmode = last-window\nescape = none\nescape = OPTION",
                    [](Config& c) { c.escape = Escape::option; }},
        GrammarCase{"unknownEscapeIgnored", "escape = alt", unchanged},
        GrammarCase{"armAccumulatesOnce", "arm = a\narm = b\narm = a",
                    [](Config& c) {
                      // Each arm line adds to a set, so the second "a" changes nothing; for mode
                      // and escape a later line replaces the earlier one.
                      c.armed = {"a", "b"};
                    }},
        GrammarCase{"armAllKeepsArmedIds", "arm = a\narm = *\narm = b",
                    [](Config& c) {
                      // The star becomes a flag and is not stored as an identifier. Those named
                      // before and after it are kept.
                      c.armAll = true;
                      c.armed = {"a", "b"};
                    }},
        GrammarCase{"crLfLineEnds", "live = false\r\nmode = red-dot\r\narm = a\r\n",
                    [](Config& c) {
                      // The carriage return must not stay on the value. The mode and arm lines
                      // would show it: "red-dot" with a return attached is an unknown mode, and
                      // "a" with one is another identifier. The live line would not, since a bad
                      // value reads as false anyway.
                      c.live = false;
                      c.mode = Mode::redDot;
                      c.armed = {"a"};
                    }},
        GrammarCase{"everyNewlineEndsALine",
                    "live = false\u2028mode = red-dot\u0085arm = a\u2029exclude = b\vescape = none\farm = c\rarm = d",
                    [](Config& c) {
                      // Six different separators divide the seven settings here. If one did not
                      // end its line, the next setting would become part of the value before it:
                      // without U+2029 as an end, the armed identifier would be "a", the separator
                      // and "exclude = b" in one. In the literal, \f and \r are the separators and
                      // "arm" follows them.
                      c.live = false;
                      c.mode = Mode::redDot;
                      c.armed = {"a", "c", "d"};
                      c.excluded = {"b"};
                      c.escape = Escape::none;
                    }},
        GrammarCase{"spaceSeparatorsAreTrimmed",
                    "\u3000arm\u00a0=\u2003com.a\u202f\t\n\u205f\u1680exclude\u2000= com.b\u200a\u00a0",
                    [](Config& c) {
                      // Spaces are trimmed on both sides of the key and of the value, whichever
                      // Unicode space they are; the tab before the newline goes too.
                      c.armed = {"com.a"};
                      c.excluded = {"com.b"};
                    }},
        // Option-Space on a Mac keyboard types U+00A0.
        GrammarCase{"noBreakSpaceBeforeKey", "\u00a0live = false", [](Config& c) { c.live = false; }},
        GrammarCase{"noBreakSpaceBeforeValue", "arm =\u00a0com.a", [](Config& c) { c.armed = {"com.a"}; }},
        GrammarCase{"otherInvisiblesAreNotSpace", "arm = a\u200b\nexclude = \ufeffb",
                    [](Config& c) {
                      // Zero-width characters are not spaces, so they stay in the identifier.
                      // U+FEFF is dropped only at the very start of the text, as the
                      // byteOrderMarkSkipped row shows.
                      c.armed = {"a\u200b"};
                      c.excluded = {"\ufeffb"};
                    }},
        GrammarCase{"nonAsciiIdentifier", "arm = com.exämple.✓", [](Config& c) { c.armed = {"com.exämple.✓"}; }},
        GrammarCase{"byteOrderMarkSkipped", "\ufefflive = false", [](Config& c) { c.live = false; }},
        GrammarCase{"empty", "", unchanged}),
    [](const auto& info) { return std::string(info.param.name); });

// --- The "api" key --------------------------------------------------------------------------------------

struct ApiCase {
  const char* value;
  const char* expected;  // the default when the value is refused

  // Going through std::string prints just the quoted text; for a plain const char* gtest would add
  // the pointer's address, which can change from run to run.
  friend void PrintTo(const ApiCase& c, std::ostream* os) { *os << ::testing::PrintToString(std::string(c.value)); }
};

class ApiBase : public ::testing::TestWithParam<ApiCase> {};

// https is accepted for other hosts, plain http only for localhost; a refused value leaves the
// default in place.
TEST_P(ApiBase, AcceptsEncryptedOrThisMachineOnly) {
  EXPECT_EQ(Config::fromText(std::string("api = ") + GetParam().value).apiBase, GetParam().expected);
}

// Written out rather than taken from Config(), so a change of the built-in address makes the
// refused rows fail.
constexpr const char* byDefault = "https://dowsel.app";

INSTANTIATE_TEST_SUITE_P(
    Values, ApiBase,
    ::testing::Values(
        ApiCase{"https://updates.example.org", "https://updates.example.org"},
        ApiCase{"https://updates.example.org/", "https://updates.example.org"},
        ApiCase{"https://updates.example.org//", "https://updates.example.org/"},
        ApiCase{"https://Updates.example.org/Dowsel/", "https://Updates.example.org/Dowsel"},
        ApiCase{"http://localhost", "http://localhost"}, ApiCase{"http://localhost/", "http://localhost"},
        ApiCase{"http://localhost:8080", "http://localhost:8080"},
        ApiCase{"http://localhost:8080/dowsel/", "http://localhost:8080/dowsel"},
        ApiCase{"http://localhost.example.org", byDefault}, ApiCase{"http://localhost@example.org", byDefault},
        ApiCase{"http://localhost:@example.org", byDefault}, ApiCase{"http://localhost:80@example.org", byDefault},
        ApiCase{"http://localhost:80.example.org", byDefault}, ApiCase{"http://localhostexample.org", byDefault},
        ApiCase{"http://localhost?host=example.org", byDefault}, ApiCase{"http://localhost\\@example.org", byDefault},
        ApiCase{"http://example.org", byDefault}, ApiCase{"HTTPS://example.org", byDefault},
        ApiCase{"HTTP://localhost", byDefault}, ApiCase{"ftp://example.org", byDefault}, ApiCase{"", byDefault}));

// A refused line falls back to the value accepted before it, not to the default; among accepted
// lines the last wins. A plain TEST can use this suite name because the parameterized tests are
// registered as Values/ApiBase.
TEST(ApiBase, RefusedValueKeepsTheLastAcceptedOne) {
  EXPECT_EQ(Config::fromText("api = https://a.example\napi = http://b.example").apiBase, "https://a.example");
  EXPECT_EQ(Config::fromText("API = https://a.example\napi = https://b.example").apiBase, "https://b.example");
}

// --- Text that is not UTF-8 ------------------------------------------------------------------------------

class NotUtf8 : public ::testing::TestWithParam<const char*> {};

// Good lines stand before and after the bad bytes, so a reader that stopped at them, or skipped
// only their line, would fail: one bad sequence voids the whole text.
TEST_P(NotUtf8, GivesTheDefaults) {
  const std::string text = std::string("live = false\nmode = red-dot\narm = a\n") + GetParam() + "\nexclude = b";
  EXPECT_EQ(Config::fromText(text), Config());
}

// The test puts a newline after each of these, so a sequence cut short here runs into an ordinary
// byte. Running into the end of the text is tested separately below.
INSTANTIATE_TEST_SUITE_P(Sequences, NotUtf8,
                         ::testing::Values("\xff", "\x80", "arm = \xc3", "\xc0\xaf", "\xe0\x80\xaf", "\xed\xa0\x80",
                                           "\xf4\x90\x80\x80", "\xf8\x88\x80\x80\x80", "\xe2\x80", "\xc2\x20"));

// Here nothing follows the unfinished sequence, so the decoder has to check the length before it
// looks for the next byte.
TEST(NotUtf8, CutShortAtTheVeryEnd) { EXPECT_EQ(Config::fromText("live = false\n\xe2\x80"), Config()); }

// --- The file ----------------------------------------------------------------------------------------------

class ConfigFile : public ::testing::Test {
 protected:
  std::string fileText() const { return wholeFile(platform.files, Config::path()).value_or("<no file>"); }
  // Bypasses Config::save, so a test can start from text that save would never produce.
  void writeFile(std::string_view text) {
    platform.files.createDirectory(Config::directory());
    platform.files.writeAtomically(Config::path(), text);
  }

  // gtest builds a new fixture for each test, so each begins with a new binding and no settings
  // file.
  coretest::BoundPlatform platform;
};

TEST_F(ConfigFile, LivesInTheConfigFolder) {
  EXPECT_EQ(Config::directory(), platform.home / ".config/Dowsel");
  EXPECT_EQ(Config::path(), platform.home / ".config/Dowsel/config.txt");
}

// Every decision loads the settings, so their folder is asked for once per binding, not once per load; a new
// binding has the folder of its own file system.
class CountingFolders final : public platform::FileSystem {
 public:
  // Keeps a reference only, so the wrapped file system must outlive this object.
  explicit CountingFolders(platform::FileSystem& inner) : inner_(inner) {}
  std::string homeDirectory() const override { return inner_.homeDirectory(); }
  std::string applicationSupportDirectory() const override {
    ++asked;
    return inner_.applicationSupportDirectory();
  }
  std::string logsDirectory() override { return inner_.logsDirectory(); }
  std::string autostartDirectory() const override { return inner_.autostartDirectory(); }
  platform::FileRead readFile(const std::string& path, std::size_t mostBytes) const override {
    return inner_.readFile(path, mostBytes);
  }
  bool fileExists(const std::string& path) const override { return inner_.fileExists(path); }
  bool itemExists(const std::string& path) const override { return inner_.itemExists(path); }
  bool createDirectory(const std::string& path) override { return inner_.createDirectory(path); }
  bool writeAtomically(const std::string& path, std::string_view contents) override {
    return inner_.writeAtomically(path, contents);
  }
  bool createEmptyFile(const std::string& path) override { return inner_.createEmptyFile(path); }
  bool removeFile(const std::string& path) override { return inner_.removeFile(path); }
  std::unique_ptr<platform::AppendHandle> fileHandleForWriting(const std::string& path) override {
    return inner_.fileHandleForWriting(path);
  }

  // Mutable because the method that counts is const in the interface.
  mutable int asked = 0;

 private:
  platform::FileSystem& inner_;
};

// writeFile has already made Config work out the folder under the fixture's binding. A count of
// exactly 1 therefore shows two things: the new binding dropped the remembered folder, or the
// count would be 0, and the three loads, the save and the path share one answer.
TEST_F(ConfigFile, TheFolderIsWorkedOutOncePerBinding) {
  writeFile("live = false\n");
  CountingFolders counting(platform.files);
  platform::Platform services = platform.services;
  // Only the file system is swapped; the other services stay those of the fixture.
  services.files = &counting;
  platform::bind(services);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(Config::load().live);
  Config().save();
  EXPECT_EQ(Config::path(), platform.home / ".config/Dowsel/config.txt");
  EXPECT_EQ(counting.asked, 1);

  // A second platform takes over the binding. Its home has no settings file, so live is back at
  // its default of true, and the counter stays at 1 because the earlier file system is no longer
  // asked.
  coretest::BoundPlatform other;
  EXPECT_EQ(Config::path(), other.home / ".config/Dowsel/config.txt");
  EXPECT_TRUE(Config::load().live);
  EXPECT_EQ(counting.asked, 1);
  // The test called bind itself, so it also undoes it, while the counter that services points to
  // still exists.
  platform::unbind(services);
}

TEST_F(ConfigFile, LoadReadsTheFile) {
  writeFile("live = false\r\narm = com.a # hand edit\r\n");
  Config expected;
  expected.live = false;
  expected.armed = {"com.a"};
  EXPECT_EQ(Config::load(), expected);
}

TEST_F(ConfigFile, UnreadableOrMissingFileGivesTheDefaults) {
  EXPECT_EQ(Config::load(), Config());
  platform.files.createDirectory(Config::path());  // a folder where the file should be
  EXPECT_EQ(Config::load(), Config());
}

TEST_F(ConfigFile, InvalidUtf8FileGivesTheDefaults) {
  // The bad byte sits in a comment, where no setting depends on it, and still the whole file is
  // given up.
  writeFile("live = false\n# caf\xe9\n");
  EXPECT_EQ(Config::load(), Config());
}

// A change saved over a file that reads as the defaults only because it cannot be read would lose it.
TEST_F(ConfigFile, AChangeIsReadOnlyFromAFileThatCanBeRead) {
  EXPECT_EQ(Config::loadIfReadable(), Config()) << "no file: the defaults, to be saved";
  writeFile("live = false\n");
  // An ASSERT, because the next line looks inside the optional and must not run when it is empty.
  ASSERT_TRUE(Config::loadIfReadable());
  EXPECT_FALSE(Config::loadIfReadable()->live);
  writeFile("live = false\n# caf\xe9\n");
  // load returns the defaults for this same file; the empty optional is what lets a caller tell
  // "unreadable" from "not there yet".
  EXPECT_EQ(Config::loadIfReadable(), std::nullopt);
  // The file has to go first, since a folder cannot be created where a file stands.
  platform.files.removeFile(Config::path());
  platform.files.createDirectory(Config::path());
  EXPECT_EQ(Config::loadIfReadable(), std::nullopt);
}

struct SaveCase {
  const char* name;
  Config config;
  std::string expectedText;
  friend void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }
};

// Takes WithParamInterface rather than TestWithParam, which would bring in a second Test base
// beside the one from ConfigFile.
class ConfigSave : public ConfigFile, public ::testing::WithParamInterface<SaveCase> {};

// Checks the exact text first, then that loading it gives the same Config, apart from the two
// things that save does not write.
TEST_P(ConfigSave, WritesTheFixedFormAndReadsBackTheSame) {
  GetParam().config.save();
  EXPECT_EQ(fileText(), GetParam().expectedText);

  Config readBack = GetParam().config;
  if (readBack.armAll) readBack.armed.clear();  // not written under "arm = *"
  readBack.apiBase = Config().apiBase;          // never written
  EXPECT_EQ(Config::load(), readBack);
}

// The expected files are put together from these pieces and compared byte for byte, so a change to
// the wording that save writes must be made here as well.
const std::string savedHead =
    "# Dowsel configuration\n"
    "#\n"
    "# Edited by the app, and safe to edit by hand.\n"
    "# Changes take effect immediately; no restart needed.\n"
    "\n"
    "# Master switch. Nothing is ever quit while this is false.\n";
const std::string modeComments =
    "# last-window : quit an app when its last window closes\n"
    "# red-dot     : quit an app whenever its red dot is clicked\n";
const std::string escapeComment = "# Which modifier closes a window without quitting: shift, option, none.\n";
// Expected even when there are no exclusions, as the last two rows show.
const std::string exclusionsComment = "# Apps to leave alone, on top of the built-in list.\n";

// The lists come out in byte order, capitals first: com.b, com.a, com.B is written as com.B,
// com.a, com.b. With armAll set, com.x and com.y give way to the single star line. With nothing
// armed, a comment takes the place of the arm lines.
INSTANTIATE_TEST_SUITE_P(
    ArmingCases, ConfigSave,
    ::testing::Values(
        SaveCase{"armAllWritesOnlyTheStar",
                 Config(true, Mode::lastWindow, {"com.x", "com.y"}, true, {"com.b", "com.A"}, Escape::shift,
                        "https://elsewhere.example"),
                 savedHead + "live = true\n\n" + modeComments + "mode = last-window\n\n" + escapeComment +
                     "escape = shift\n\n# Every app, except the exclusions below.\narm = *\n\n" + exclusionsComment +
                     "exclude = com.A\nexclude = com.b\n"},
        SaveCase{"armedSorted", Config(false, Mode::redDot, {"com.b", "com.a", "com.B"}, false, {}, Escape::option),
                 savedHead + "live = false\n\n" + modeComments + "mode = red-dot\n\n" + escapeComment +
                     "escape = option\n\n# Only these apps may be quit.\narm = com.B\narm = com.a\narm = com.b\n\n" +
                     exclusionsComment},
        SaveCase{"nothingArmedNothingExcluded", Config(true, Mode::lastWindow, {}, false, {}, Escape::none),
                 savedHead + "live = true\n\n" + modeComments + "mode = last-window\n\n" + escapeComment +
                     "escape = none\n\n# Nothing armed — add `arm = <bundle id>` or `arm = *`.\n\n" +
                     exclusionsComment}),
    [](const auto& info) { return std::string(info.param.name); });

// save writes from the Config alone, so whatever a Config does not hold is lost. The api line was
// read and held, but it goes too, because save leaves it out.
TEST_F(ConfigFile, SaveReplacesHandEditsWhole) {
  writeFile("# my notes\napi = https://mine.example\nbogus line\n");
  Config::load().save();
  const std::string text = fileText();
  EXPECT_EQ(text.find("my notes"), std::string::npos);
  EXPECT_EQ(text.find("api"), std::string::npos);
  EXPECT_EQ(text.find("bogus"), std::string::npos);
}

TEST_F(ConfigFile, SaveKeepsAPrivateFilePrivate) {
  using std::filesystem::perms;
  writeFile("live = false\n");
  // Narrower than the usual mode for a new file, so a replacement that did not carry the mode over
  // would be noticed.
  std::filesystem::permissions(Config::path(), perms::owner_read | perms::owner_write);
  Config().save();
  EXPECT_EQ(std::filesystem::status(Config::path()).permissions(), perms::owner_read | perms::owner_write);
  // Shows that the save did replace the file: live was false in it before. Otherwise a save that
  // did nothing would pass the check above.
  EXPECT_TRUE(Config::load().live);
}

// Identifiers come from apps' own bundles. One whose line would read back as other settings, or as nothing,
// is left out, so that a crafted identifier can never arm every app or switch quitting off.
TEST_F(ConfigFile, SaveLeavesOutIdentifiersThatWouldNotReadBackAsThemselves) {
  // Each would break the file in its own way: padding is trimmed away, a # starts a comment, and a
  // line end inside the identifier makes the rest a setting of its own, so "com.x" with "arm = *"
  // after it would arm everything. The last is not UTF-8 and would turn the whole file into the
  // defaults.
  const std::set<std::string> unwritable{
      "",           " com.padded", "com.a#b", "com.x\narm = *", "com.x\u2028live = false", "com.x\rmode = red-dot",
      "com.bad\xff"};
  Config config;
  config.armed = unwritable;
  config.armed.insert({"*", "com.good"});  // "arm = *" would arm every app
  config.excluded = unwritable;
  config.excluded.insert("*");  // "exclude = *" reads back as itself
  config.save();

  Config expected;
  expected.armed = {"com.good"};
  expected.excluded = {"*"};
  EXPECT_EQ(Config::load(), expected);

  // With no armed identifier left to write, the file says that nothing is armed.
  config.armed = unwritable;
  // The set still has seven entries here, so the "Nothing armed" note has to depend on what can be
  // written, not on whether the set is empty.
  config.save();
  expected.armed.clear();
  EXPECT_EQ(Config::load(), expected);
  EXPECT_NE(fileText().find("\n# Nothing armed"), std::string::npos);

  // The same test before an identifier goes in: the Apps tab skips what save() would leave out.
  for (const std::string& id : unwritable) EXPECT_FALSE(Config::canHoldIdentifier(id)) << id;
  // The check is given the identifier but not the list it is meant for. The star passes, as it can
  // be held as an exclusion.
  for (const char* id : {"com.good", "*", "com.apple.Music"}) EXPECT_TRUE(Config::canHoldIdentifier(id)) << id;
}

// Differs from what save writes: it has examples in comments and no newline at the end. The
// commented exclude lines are not settings, so the template excludes nothing.
const std::string templateText =
    "# Dowsel configuration\n"
    "#\n"
    "# Changes take effect immediately; no restart needed.\n"
    "\n"
    "# Master switch. Nothing is ever quit while this is false.\n"
    "live = true\n"
    "\n"
    "# last-window : quit an app when its last window closes\n"
    "# red-dot     : quit an app whenever its red dot is clicked\n"
    "mode = last-window\n"
    "\n"
    "# What may be quit.\n"
    "#   arm = *                  every app, except the exclusions below\n"
    "#   arm = com.apple.Maps     just that one (repeatable) \u2014 use for testing\n"
    "arm = *\n"
    "\n"
    "# Apps to leave alone, on top of the built-in list (Finder, Dock,\n"
    "# System Settings, Control Center and the like are never quit).\n"
    "# Good candidates are apps that keep working with no window open.\n"
    "# exclude = com.apple.mail\n"
    "# exclude = com.apple.Music\n"
    "# exclude = com.spotify.client\n"
    "\n"
    "# Which modifier closes a window without quitting: shift, option, none.\n"
    "# Not option by default \u2014 macOS already uses option-click on the red dot\n"
    "# to close every window of an app, so combining the two leaves the app\n"
    "# running with nothing open.\n"
    "escape = shift";

TEST_F(ConfigFile, TemplateIsWrittenOnceWhenMissing) {
  EXPECT_TRUE(Config::writeTemplateIfMissing());
  EXPECT_EQ(fileText(), templateText);

  // The template differs from the defaults in one setting: it arms every app, while a missing file
  // arms none.
  Config expected;
  expected.armAll = true;
  EXPECT_EQ(Config::load(), expected);

  Config changed = expected;
  changed.live = false;
  changed.save();
  // The second call must find the saved file and leave it alone; live would be true again if the
  // template had been written over it.
  EXPECT_FALSE(Config::writeTemplateIfMissing());
  EXPECT_FALSE(Config::load().live);
}

TEST_F(ConfigFile, TemplateLeavesAnyExistingFileAlone) {
  // An empty file still counts as existing, although it reads the same as none.
  writeFile("");
  EXPECT_FALSE(Config::writeTemplateIfMissing());
  EXPECT_EQ(fileText(), "");

  platform.files.removeFile(Config::path());
  platform.files.createDirectory(Config::path());
  EXPECT_FALSE(Config::writeTemplateIfMissing());

  // A link that leads nowhere is the user's too: nothing is written through it.
  std::filesystem::remove(Config::path());
  // A check that follows links would report nothing at this path, so the link itself has to be
  // looked for.
  std::filesystem::create_symlink(platform.home / "nowhere/config.txt", Config::path());
  EXPECT_FALSE(Config::writeTemplateIfMissing());
  EXPECT_FALSE(std::filesystem::exists(platform.home / "nowhere"));
}

TEST_F(ConfigFile, WriteFailuresThrowNothing) {
  // A file where the settings folder should be: neither can be written; a save says so.
  platform.files.createDirectory(platform.home / ".config");
  // With a file at the folder's own path, the folder cannot be created and no settings file can be
  // put in it.
  platform.files.writeAtomically(Config::directory(), "in the way");
  EXPECT_FALSE(Config().save());
  // True means here that the settings were missing, not that the template reached the disk. The
  // load below gives the plain defaults, whereas the template would have set armAll.
  EXPECT_TRUE(Config::writeTemplateIfMissing());
  EXPECT_EQ(Config::load(), Config());
}

// The two versions differ in every setting they write except the exclusions, and greatly in
// length. A read that caught half of the large one would still parse, but with fewer armed apps,
// and so match neither.
TEST_F(ConfigFile, ReaderRacingAWriterSeesOldOrNewNeverAMixture) {
  Config small;
  small.armAll = true;
  Config large(false, Mode::redDot, {}, false, {}, Escape::none);
  for (int i = 0; i < 60; ++i) large.armed.insert("com.example.app" + std::to_string(i));
  // Saved before the thread starts, so the reader never meets a missing file, whose defaults would
  // count as a mixture.
  small.save();

  std::atomic<bool> writing{true};
  std::thread writer([&] {
    // Even rounds write the large version and odd ones the small, so the file changes on each
    // save.
    for (int i = 0; i < 100; ++i) (i % 2 ? small : large).save();
    writing = false;
  });
  int reads = 0;
  int mixtures = 0;
  // Reads for as long as the writer works, at least once even if it has already finished, and with
  // a cap so that the loop ends.
  for (; reads < 100'000 && (writing || reads == 0); ++reads) {
    const Config seen = Config::load();
    // Counted rather than checked on the spot, so a failure gives one message with the totals
    // instead of one for each read.
    if (seen != small && seen != large) ++mixtures;
  }
  writer.join();
  EXPECT_EQ(mixtures, 0) << "in " << reads << " reads";
}

// An editor saving by hand (its own temporary file renamed over the settings) while the program saves: every
// read, and the file left at the end, is one whole version; no temporary file is left behind.
TEST_F(ConfigFile, HandEditsDuringSavesLeaveOneWholeFile) {
  // Neither this version nor the two hand edits equal the defaults, so a moment with no file at
  // all would count as broken.
  Config saved(false, Mode::redDot, {}, false, {}, Escape::none);
  for (int i = 0; i < 60; ++i) saved.armed.insert("com.example.app" + std::to_string(i));
  const std::string handEdits[] = {"live = true\narm = com.a\n", "mode = red-dot\narm = *\nexclude = com.b\n"};
  saved.save();
  const std::string savedText = fileText();

  // Each writer takes one off when it is done, and the reader goes on until both have.
  std::atomic<int> writersLeft{2};
  std::thread program([&] {
    for (int i = 0; i < 100; ++i) saved.save();
    --writersLeft;
  });
  std::thread editor([&] {
    // In the settings folder itself, so the rename stays within one file system and replaces the
    // settings in a single step.
    const std::string scratch = Config::directory() + "/.config.txt.swp";
    for (int i = 0; i < 100; ++i) {
      platform.files.writeAtomically(scratch, handEdits[i % 2]);
      std::filesystem::rename(scratch, Config::path());
    }
    --writersLeft;
  });
  // The hand edits go through fromText to be compared as settings, since load gives a Config and
  // not the text.
  const auto isWhole = [&](const Config& seen) {
    return seen == saved || seen == Config::fromText(handEdits[0]) || seen == Config::fromText(handEdits[1]);
  };
  int reads = 0;
  int broken = 0;
  for (; reads < 100'000 && (writersLeft > 0 || reads == 0); ++reads) {
    if (!isWhole(Config::load())) ++broken;
  }
  // Both writers must have ended before the final file and the folder's contents are looked at.
  program.join();
  editor.join();

  EXPECT_EQ(broken, 0) << "in " << reads << " reads";
  const std::string last = fileText();
  // Which writer finishes last is not fixed, so any of the three versions may remain, but it must
  // match to the byte.
  EXPECT_TRUE(last == savedText || last == handEdits[0] || last == handEdits[1]) << last;
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(Config::directory())) {
    left.push_back(entry.path().filename().string());
  }
  // The editor's scratch file is gone through its last rename, so another name here would be a
  // leftover from a save.
  EXPECT_EQ(left, std::vector<std::string>{"config.txt"});
}

}  // namespace
}  // namespace dowsel
