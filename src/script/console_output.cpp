/*
 * Merges program output and printed text into one stream, writing the home folder as a tilde in
 * the program's share. write() keeps what follows the last line feed in partial_, and print() and
 * finish() let it out before going on. One mutex guards both buffer and stream.
 */
#include "script/console_output.h"

namespace dowsel::replay {
namespace {

// Bytes of a file name; every byte of a multi-byte UTF-8 character counts.
bool continuesName(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
         c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

}  // namespace

std::string abbreviateHome(std::string_view text, std::string_view home) {
  // An empty home would match everywhere without advancing, and the loop would never end.
  if (home.empty()) return std::string(text);
  std::string result;
  result.reserve(text.size());
  std::size_t from = 0;
  while (true) {
    const auto at = text.find(home, from);
    if (at == std::string_view::npos) break;
    const std::size_t end = at + home.size();
    // "/tmp/home2" is not below "/tmp/home", and "/var/tmp/home" is another folder.
    const bool longerName = (end < text.size() && continuesName(text[end])) || (at > 0 && continuesName(text[at - 1]));
    // With home "/tmp/home", "/tmp/home/x" becomes "~/x", while "/tmp/home2" is copied as it
    // stands.
    if (longerName) {
      result.append(text.substr(from, end - from));
    } else {
      result.append(text.substr(from, at - from)).push_back('~');
    }
    from = end;
  }
  result.append(text.substr(from));
  return result;
}

ConsoleOutput::ConsoleOutput(std::ostream& out, std::string home) : out_(out), home_(std::move(home)) {}

void ConsoleOutput::write(std::string_view bytes) {
  std::lock_guard lock(mutex_);
  partial_.append(bytes);
  const auto lastLF = partial_.rfind('\n');
  if (lastLF == std::string::npos) return;
  out_ << abbreviateHome(std::string_view(partial_).substr(0, lastLF + 1), home_);
  partial_.erase(0, lastLF + 1);
  out_.flush();
}

void ConsoleOutput::print(std::string_view text) {
  std::lock_guard lock(mutex_);
  emitPartial();
  out_ << text;
  out_.flush();
}

void ConsoleOutput::finish() {
  std::lock_guard lock(mutex_);
  emitPartial();
  out_.flush();
}

// The caller holds mutex_; locking it again here would deadlock.
void ConsoleOutput::emitPartial() {
  out_ << abbreviateHome(partial_, home_);
  partial_.clear();
}

}  // namespace dowsel::replay
