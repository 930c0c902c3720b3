#include "platform/x11/desktop_entry_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

namespace dowsel::platform::x11 {
namespace {

namespace fs = std::filesystem;

// As deep as the scan looks, and no more folders than a data folder may make us watch.
constexpr int maxDepth = 2;
constexpr std::size_t maxWatches = 512;

constexpr std::uint32_t folderEvents = IN_CREATE | IN_DELETE | IN_MOVED_TO | IN_MOVED_FROM | IN_ONLYDIR;
constexpr std::uint32_t entryEvents = folderEvents | IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;

}  // namespace

DesktopEntryWatch::DesktopEntryWatch() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

DesktopEntryWatch::~DesktopEntryWatch() {
  if (fd_ >= 0) ::close(fd_);
}

void DesktopEntryWatch::follow(const std::vector<std::string>& dataFolders) {
  if (fd_ < 0) return;
  const auto watch = [&](const fs::path& folder, std::uint32_t events) {
    if (watches_.size() >= maxWatches) return -1;
    const int wd = ::inotify_add_watch(fd_, folder.c_str(), events);  // a folder watched again keeps its watch
    if (wd >= 0) watches_.insert(wd);
    return wd;
  };
  for (const std::string& folder : dataFolders) {
    if (const int wd = watch(folder, folderEvents); wd >= 0) dataFolders_.insert(wd);
    const fs::path applications = fs::path(folder) / "applications";
    if (watch(applications, entryEvents) < 0) continue;
    std::error_code ec;
    fs::recursive_directory_iterator it(applications, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (it.depth() >= maxDepth) it.disable_recursion_pending();
      if (it->is_directory(ec) && !ec) watch(it->path(), entryEvents);
    }
  }
}

bool DesktopEntryWatch::changed() {
  if (fd_ < 0) return false;
  bool changed = false;
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    const ssize_t length = ::read(fd_, buffer, sizeof buffer);
    if (length <= 0) return changed;  // EAGAIN: all taken
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= length;) {
      inotify_event event;
      std::memcpy(&event, buffer + at, sizeof event);
      const char* name = buffer + at + sizeof event;
      const bool inDataFolder = dataFolders_.contains(event.wd);
      if ((event.mask & IN_Q_OVERFLOW) != 0 || !inDataFolder ||
          (event.len > 0 && std::strcmp(name, "applications") == 0)) {
        changed = true;
      }
      if ((event.mask & IN_IGNORED) != 0) {
        watches_.erase(event.wd);
        dataFolders_.erase(event.wd);
      }
      at += static_cast<ssize_t>(sizeof event + event.len);
    }
  }
}

}  // namespace dowsel::platform::x11
