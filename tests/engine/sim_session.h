#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/temporary_folder.h"
#include "platform/sim/desktop.h"

namespace dowsel::simtest {

// A fresh simulated desktop over a temporary home, bound for one test, with the program's
// standard error captured.
class SimSession {
 public:
  SimSession();
  ~SimSession();
  SimSession(const SimSession&) = delete;
  SimSession& operator=(const SimSession&) = delete;

  platform::sim::Desktop& desktop() { return *desktop_; }
  const platform::Platform& platform() const { return desktop_->platform(); }

  // Everything logged so far, one element per line, timestamps included.
  std::vector<std::string> logLines();
  // The lines logged since the previous call of newLogLines (or since the start).
  std::vector<std::string> newLogLines();

  // Writes the settings file as a hand edit would: each line followed by a line feed.
  void writeSettings(const std::vector<std::string>& lines);

  void advance(double seconds);

 private:
  platform::posix::TemporaryFolder home_;
  std::unique_ptr<platform::sim::Desktop> desktop_;
  std::mutex mutex_;
  std::string console_;
  std::size_t seen_ = 0;
};

// The number of lines that equal text exactly.
int countLines(const std::vector<std::string>& lines, const std::string& text);
// The number of lines that carry this text, whatever their timestamp.
int countMessages(const std::vector<std::string>& lines, const std::string& text);

// A WindowSpec with only what most tests set.
platform::sim::WindowSpec windowSpec(std::string id, platform::ProcessId pid, std::string title,
                                     std::optional<platform::Rect> frame = std::nullopt);
// Reads of an attribute of this application's element.
platform::sim::Target applicationTarget(platform::ProcessId pid);
// An injected failure with this code.
platform::sim::AttributeOverride failure(platform::AXError code);

// A timestamped log line written the given seconds after the session began (its clock shows 09:00:00.000).
std::string at(double seconds, const std::string& text);
// A detail line.
std::string indented(const std::string& text);

}  // namespace dowsel::simtest
