/*
 * Captures what the program writes to the simulated console and turns it into lines that tests can
 * compare, and builds small specs for the desktop. Output reaches console_ through the sink under
 * mutex_; logLines flushes the log first, then splits the text under the same mutex.
 */
#include "sim_session.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <utility>

#include "core/config.h"
#include "core/log.h"
#include "log_lines.h"

namespace dowsel::simtest {
SimSession::SimSession() : home_("dowsel-engine"), desktop_(std::make_unique<platform::sim::Desktop>(home_.path())) {
  platform::bind(desktop_->platform());
  desktop_->setConsoleSink([this](std::string_view bytes) {
    std::lock_guard lock(mutex_);
    console_.append(bytes);
  });
}

SimSession::~SimSession() {
  // The sink captures this and appends to console_, so the log is flushed while the desktop
  // exists, and the desktop goes before the members its sink uses. Left to the order of the
  // members, mutex_ and console_ would be destroyed first.
  Log::shared().flush();
  desktop_.reset();
}

std::vector<std::string> SimSession::logLines() {
  Log::shared().flush();
  std::lock_guard lock(mutex_);
  return splitLines(console_);
}

std::vector<std::string> SimSession::newLogLines() {
  std::vector<std::string> lines = logLines();
  const std::size_t seen = std::min(seen_, lines.size());
  seen_ = lines.size();
  return {lines.begin() + static_cast<std::ptrdiff_t>(seen), lines.end()};
}

void SimSession::writeSettings(const std::vector<std::string>& lines) {
  // Opening an output stream does not create missing folders.
  std::filesystem::create_directories(std::filesystem::path(Config::path()).parent_path());
  std::ofstream file(Config::path(), std::ios::binary | std::ios::trunc);
  for (const std::string& line : lines) file << line << '\n';
}

void SimSession::advance(double seconds) { desktop_->advanceBy(platform::Duration::seconds(seconds)); }

int countLines(const std::vector<std::string>& lines, const std::string& text) {
  return static_cast<int>(std::count(lines.begin(), lines.end(), text));
}

platform::sim::WindowSpec windowSpec(std::string id, platform::ProcessId pid, std::string title,
                                     std::optional<platform::Rect> frame) {
  platform::sim::WindowSpec window;
  window.id = std::move(id);
  window.pid = pid;
  window.title = std::move(title);
  window.frame = frame;
  return window;
}

platform::sim::Target applicationTarget(platform::ProcessId pid) {
  platform::sim::Target target;
  target.kind = platform::sim::Target::Kind::application;
  target.pid = pid;
  return target;
}

platform::sim::AttributeOverride failure(platform::AXError code) {
  platform::sim::AttributeOverride answer;
  answer.kind = platform::sim::AttributeOverride::Kind::error;
  answer.error = code;
  return answer;
}

int countMessages(const std::vector<std::string>& lines, const std::string& text) {
  return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&text](const std::string& line) {
    // The length is compared first because compare throws when position 14 lies past the end of
    // the line. The 14 characters are the time and two spaces, or the blanks of a detail line.
    return line.size() == 14 + text.size() && line.compare(14, std::string::npos, text) == 0;
  }));
}

std::string at(double seconds, const std::string& text) {
  // Rounds to whole milliseconds, adds nine hours and wraps at midnight: 16.3 s gives 16300 +
  // 32400000 = 32416300 ms, printed as 09:00:16.300.
  const long long ms = (std::llround(seconds * 1000) + 9LL * 3600 * 1000) % (24LL * 3600 * 1000);
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%02lld:%02lld:%02lld.%03lld", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60,
                ms % 1000);
  return std::string(stamp) + "  " + text;
}

std::string indented(const std::string& text) { return std::string(14, ' ') + text; }

}  // namespace dowsel::simtest
