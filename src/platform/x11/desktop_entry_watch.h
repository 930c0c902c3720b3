#pragma once

#include <set>
#include <string>
#include <vector>

namespace dowsel::platform::x11 {

// Tells when the desktop entries may have changed, so that an application installed while Dowsel runs is named by
// its entry: inotify on each data folder (for an applications/ folder that comes or goes) and on the folders of
// its applications/ tree.
class DesktopEntryWatch {
 public:
  DesktopEntryWatch();
  ~DesktopEntryWatch();
  DesktopEntryWatch(const DesktopEntryWatch&) = delete;
  DesktopEntryWatch& operator=(const DesktopEntryWatch&) = delete;

  // Readable when something happened; -1 when inotify could not be had (the entries are then read once).
  int fileDescriptor() const { return fd_; }
  // Watches the folders as they are now, subfolders made since the last call included.
  void follow(const std::vector<std::string>& dataFolders);
  // Takes what happened, without blocking; true when an entry may have come, gone or changed.
  bool changed();

 private:
  int fd_ = -1;
  std::set<int> watches_;
  std::set<int> dataFolders_;  // the watches on data folders themselves, where only applications/ counts
};

}  // namespace dowsel::platform::x11
