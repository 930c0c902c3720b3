#include "core/log.h"

#include <cstdio>
#include <utility>

#include "core/per_binding.h"
#include "platform/platform.h"
#include "platform/utf8.h"

namespace dowsel {
namespace {

constexpr std::string_view detailIndent = "              ";  // the width of a time and its two spaces

// Marks that reorder the text around them: a title holding one could make a line read otherwise than it was
// written (U+200E, U+200F, U+202A–U+202E, U+2066–U+2069, U+061C).
bool bidirectionalControl(const unsigned char* p, std::size_t length) {
  if (length == 2) return p[0] == 0xD8 && p[1] == 0x9C;
  if (length != 3 || p[0] != 0xE2) return false;
  if (p[1] == 0x80) return p[2] == 0x8E || p[2] == 0x8F || (p[2] >= 0xAA && p[2] <= 0xAE);
  return p[1] == 0x81 && p[2] >= 0xA6 && p[2] <= 0xA9;
}

// How many bytes of a character are plain text, or 0 when it must be escaped: a control character (C0, DEL,
// C1), a line or paragraph separator, a bidirectional control, or a byte that is not well-formed UTF-8.
std::size_t plainLength(const unsigned char* p, std::size_t available) {
  if (p[0] < 0x80) return p[0] >= 0x20 && p[0] != 0x7F ? 1 : 0;
  const std::size_t length = platform::utf8::sequenceLength(p, available);
  if (length == 2 && p[0] == 0xC2 && p[1] < 0xA0) return 0;
  if (length == 3 && p[0] == 0xE2 && p[1] == 0x80 && (p[2] == 0xA8 || p[2] == 0xA9)) return 0;
  if (bidirectionalControl(p, length)) return 0;
  return length;
}

// Writes the escape of the character at p, which plainLength() refused; answers how many bytes it stood for.
std::size_t appendEscape(std::string& line, const unsigned char* p, std::size_t available) {
  switch (p[0]) {
    case '\n':
      line += "\\n";
      return 1;
    case '\r':
      line += "\\r";
      return 1;
    case '\t':
      line += "\\t";
      return 1;
    default:
      break;
  }
  const std::size_t length = p[0] < 0x80 ? 1 : platform::utf8::sequenceLength(p, available);
  char code[16];
  if (length == 0) {
    std::snprintf(code, sizeof code, "\\x{%02X}", p[0]);
    line += code;
    return 1;
  }
  // Only one to three bytes reach here: C0 and DEL, C1, the two separators and the bidirectional controls.
  unsigned scalar = p[0];
  if (length == 2) scalar = ((p[0] & 0x1Fu) << 6) | (p[1] & 0x3Fu);
  if (length == 3) scalar = ((p[0] & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
  std::snprintf(code, sizeof code, "\\u{%02X}", scalar);
  line += code;
  return length;
}

// A logged value never starts a line of its own: whatever it holds, its control characters are written as
// escapes ("\n", "\t", "\u{1B}", a stray byte as "\x{FF}"), so the log keeps one event a line. Everything
// else, typographic characters included, is kept byte for byte.
std::string lineOf(std::string_view prefix, std::string_view text) {
  std::string line;
  line.reserve(prefix.size() + text.size() + 1);
  line.append(prefix);
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t plainFrom = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (const std::size_t length = plainLength(bytes + i, text.size() - i); length != 0) {
      i += length;
      continue;
    }
    line.append(text.substr(plainFrom, i - plainFrom));
    i += appendEscape(line, bytes + i, text.size() - i);
    plainFrom = i;
  }
  line.append(text.substr(plainFrom));
  line.push_back('\n');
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
      brokenLine_ = false;
    }
    if (!handle_) return;
    // A write that failed may have left part of its line in the file: the next line starts on a new one.
    if (!brokenLine_) {
      brokenLine_ = !handle_->write(line);
      return;
    }
    std::string fresh;
    fresh.reserve(line.size() + 1);
    fresh.push_back('\n');
    fresh.append(line);
    brokenLine_ = !handle_->write(fresh);
  }

 private:
  platform::FileSystem& files_;
  const std::string path_;
  std::unique_ptr<platform::AppendHandle> handle_;
  bool brokenLine_ = false;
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
