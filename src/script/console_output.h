#pragma once

#include <mutex>
#include <ostream>
#include <string>
#include <string_view>

namespace dowsel::replay {

// text with every mention of the home folder (as a whole path component) written as "~".
std::string abbreviateHome(std::string_view text, std::string_view home);

// The replay's standard output: the program's standard error, which arrives on the log's thread,
// and what show prints, on the main thread.
class ConsoleOutput {
 public:
  ConsoleOutput(std::ostream& out, std::string home);

  // Program output. Whole lines go out at once, so a home folder split across writes is still found.
  void write(std::string_view bytes);
  // Show output; call after the log has been flushed.
  void print(std::string_view text);
  // Whatever is left of an unfinished line.
  void finish();

 private:
  void emitPartial();

  std::mutex mutex_;
  std::ostream& out_;
  std::string home_;
  std::string partial_;  // program output after its last line feed
};

}  // namespace dowsel::replay
