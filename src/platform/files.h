#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace dowsel::platform {

// An open file handle positioned at the end of its file.
class AppendHandle {
 public:
  virtual ~AppendHandle() = default;
  virtual bool write(std::string_view bytes) = 0;
  virtual bool close() = 0;
};

// What a file's folder entry says of it: a later look sees the same unless the file was changed or replaced.
struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t changedNanoseconds = 0;  // of the last change to its contents or its entry, since the epoch

  bool operator==(const FileStamp&) const = default;
};

// A whole file's bytes, or why there are none.
struct FileRead {
  std::optional<std::string> contents;  // none when the file cannot be read or holds more than was asked
  std::optional<FileStamp> tooLarge;    // the file's stamp, when it was left unread for holding more
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  virtual std::string homeDirectory() const = 0;
  // Where per-user application folders live (macOS: ~/Library/Application Support).
  virtual std::string applicationSupportDirectory() const = 0;
  // Where the program's log lives (macOS: ~/Library/Logs). Created if missing, as macOS always has it.
  virtual std::string logsDirectory() = 0;
  // Folder of login items (Linux: the XDG autostart folder).
  virtual std::string autostartDirectory() const = 0;

  // The whole file, when it holds at most mostBytes; a larger one is not read.
  virtual FileRead readFile(const std::string& path, std::size_t mostBytes) const = 0;
  // Whether a file is there, links followed: a link that leads nowhere is no file.
  virtual bool fileExists(const std::string& path) const = 0;
  // Whether anything is there at all: a file, a folder, a link even if it leads nowhere.
  virtual bool itemExists(const std::string& path) const = 0;
  // With intermediate folders; the folders made are the user's alone.
  virtual bool createDirectory(const std::string& path) = 0;
  // A temporary file in the same folder, flushed, then renamed over the target.
  virtual bool writeAtomically(const std::string& path, std::string_view contents) = 0;
  // A new file is the user's alone.
  virtual bool createEmptyFile(const std::string& path) = 0;
  virtual bool removeFile(const std::string& path) = 0;
  // None when the file cannot be opened for writing.
  virtual std::unique_ptr<AppendHandle> fileHandleForWriting(const std::string& path) = 0;
};

std::string joinPath(std::string_view folder, std::string_view component);
// The path's last component, trailing slashes aside ("/Applications/Mail.app/" gives "Mail.app").
std::string lastPathComponent(std::string_view path);

}  // namespace dowsel::platform
