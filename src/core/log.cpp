#include "core/log.h"

#include <utility>

#include "core/per_binding.h"
#include "platform/platform.h"

namespace dowsel {
namespace {

constexpr std::string_view detailIndent = "              ";  // the width of a time and its two spaces

std::string lineOf(std::string_view prefix, std::string_view text) {
  std::string line;
  line.reserve(prefix.size() + text.size() + 1);
  line.append(prefix).append(text).push_back('\n');
  return line;
}

}  // namespace

// The log file's handle. Made on the creating thread, then touched only on the log's queue.
class Log::FileOutput {
 public:
  FileOutput(platform::FileSystem& files, std::string path) : files_(files), path_(std::move(path)) {
    if (!files_.fileExists(path_)) files_.createEmptyFile(path_);
    handle_ = files_.fileHandleForWriting(path_);
  }
  ~FileOutput() {
    if (handle_) handle_->close();
  }

  void append(std::string_view line) {
    // Deleted or moved away while the program ran: the line starts a new file. A file that is there but
    // could not be opened is left alone.
    if (!files_.fileExists(path_)) {
      if (handle_) handle_->close();
      files_.createEmptyFile(path_);
      handle_ = files_.fileHandleForWriting(path_);
    }
    if (handle_) handle_->write(line);
  }

 private:
  platform::FileSystem& files_;
  const std::string path_;
  std::unique_ptr<platform::AppendHandle> handle_;
};

Log::Log(const platform::Clock& clock, platform::FileSystem& files, platform::ConsoleStream& console, std::string path)
    : Log(&clock, &files, &console, std::move(path)) {}

// A platform may lack a piece: then lines go without a time, to no console or to no file.
Log::Log(const platform::Clock* clock, platform::FileSystem* files, platform::ConsoleStream* console, std::string path)
    : clock_(clock),
      console_(console),
      file_(files ? std::make_shared<FileOutput>(*files, std::move(path)) : nullptr),
      queue_("dowsel.log") {}

Log::~Log() = default;

Log& Log::shared() {
  // Never destroyed: at exit the bound platform's console may already be gone.
  static auto* instances = new PerBinding<Log>;
  return instances->get([] {
    const auto& platform = platform::bound();
    return std::unique_ptr<Log>(new Log(platform.clock, platform.files, platform.standardError, path()));
  });
}

std::string Log::path() {
  auto* files = platform::bound().files;
  return files ? platform::joinPath(files->logsDirectory(), "Dowsel.log") : std::string();
}

void Log::write(std::string_view text, bool timestamped) {
  if (timestamped && clock_) {
    std::string time = clock_->timeOfDay(clock_->now());
    time += "  ";
    submit(lineOf(time, text));
  } else {
    submit(lineOf({}, text));
  }
}

void Log::detail(std::string_view text) { submit(lineOf(detailIndent, text)); }

void Log::flush() { queue_.flush(); }

void Log::submit(std::string line) {
  queue_.async([console = console_, file = std::weak_ptr<FileOutput>(file_), line = std::move(line)] {
    if (console) console->write(line);
    if (const auto output = file.lock()) output->append(line);
  });
}

void log(std::string_view text) { Log::shared().write(text, true); }

void detail(std::string_view text) { Log::shared().detail(text); }

}  // namespace dowsel
