/*
 * Checks how the home folder is shortened to "~" in console text, first on whole strings and then
 * on text arriving in pieces through ConsoleOutput.
 */
#include "script/console_output.h"

#include <gtest/gtest.h>

#include <sstream>

namespace dowsel::replay {
namespace {

TEST(AbbreviateHome, WritesTheHomeFolderAsATildeOnlyAsAWholePathComponent) {
  const std::string home = "/tmp/h";
  EXPECT_EQ(abbreviateHome("log file: /tmp/h/.local/state/Dowsel.log\n", home),
            "log file: ~/.local/state/Dowsel.log\n");
  EXPECT_EQ(abbreviateHome("/tmp/h", home), "~");
  EXPECT_EQ(abbreviateHome("(/tmp/h) and /tmp/h/a", home), "(~) and ~/a");
  // A digit, a dot or an underscore after the path continues the name, so these are other folders.
  EXPECT_EQ(abbreviateHome("/tmp/h2/x /tmp/h.old /tmp/h_x", home), "/tmp/h2/x /tmp/h.old /tmp/h_x");
  EXPECT_EQ(abbreviateHome("nothing here", home), "nothing here");
  // Another folder that merely ends or begins like the home is not the home.
  EXPECT_EQ(abbreviateHome("/var/tmp/h/x and x/tmp/h", home), "/var/tmp/h/x and x/tmp/h");
  // The two bytes are one UTF-8 letter, which also continues the name.
  EXPECT_EQ(abbreviateHome("/tmp/h\xC3\xA9/x /tmp/h\xC3\xA9", home), "/tmp/h\xC3\xA9/x /tmp/h\xC3\xA9");
  EXPECT_EQ(abbreviateHome("\"/tmp/h\": /tmp/h/a, /tmp/h", home), "\"~\": ~/a, ~");
}

TEST(ConsoleOutput, FindsTheHomeFolderEvenWhenAWriteSplitsIt) {
  std::ostringstream out;
  ConsoleOutput console(out, "/tmp/h");
  console.write("config: /tm");
  // The unfinished line is held back, since "/tm" may yet grow into the home path.
  EXPECT_EQ(out.str(), "");
  console.write("p/h/.config\nnext: /tmp/");
  EXPECT_EQ(out.str(), "config: ~/.config\n");
  console.write("h");
  // Forces out the held "next: /tmp/h", shortened, before its own text.
  console.print("show\n");  // show output comes after everything written before it
  EXPECT_EQ(out.str(), "config: ~/.config\nnext: ~show\n");
}

}  // namespace
}  // namespace dowsel::replay
