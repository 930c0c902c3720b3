#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/serial_queue.h"

namespace dowsel {

// The program's log: every line goes to standard error and is appended to the log file. Callers only format
// the line and queue it; the output happens on the serial queue "dowsel.log", in call order. Nothing about
// the log's own failures is ever reported.
class Log {
 public:
  // Creates the log file if it is missing and opens it for appending.
  Log(const platform::Clock& clock, platform::FileSystem& files, platform::ConsoleStream& console, std::string path);
  // Writes every line already queued.
  ~Log();
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;

  // The log of the current platform binding. After a rebinding the old log is flushed and a new one made
  // from the newly bound clock, files and standard error.
  static Log& shared();
  // The log file of the bound platform: "Dowsel.log" in its logs folder.
  static std::string path();

  // "HH:mm:ss.SSS", two spaces, the text and a line feed when timestamped; else the text and a line feed.
  // Control characters in the text, bidirectional ones included, are written as escapes ("\n", "\u{1B}",
  // "\u{202E}"), so one call is one line, read in the order it was written, whatever it is given. Any thread.
  void write(std::string_view text, bool timestamped);
  // Fourteen spaces, the text and a line feed: a continuation lined up under a timestamped line's text.
  void detail(std::string_view text);
  // Returns once every line queued before the call has been written.
  void flush();

 private:
  class FileOutput;

  Log(const platform::Clock* clock, platform::FileSystem* files, platform::ConsoleStream* console, std::string path);
  void submit(std::string line);

  const platform::Clock* clock_;
  platform::ConsoleStream* console_;
  std::shared_ptr<FileOutput> file_;  // output steps hold it weakly
  platform::SerialQueue queue_;       // last: destroyed first, so it drains while the rest still exists
};

// A timestamped line.
void log(std::string_view text);
// A continuation line.
void detail(std::string_view text);

}  // namespace dowsel
