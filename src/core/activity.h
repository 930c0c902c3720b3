#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/notification_center.h"
#include "platform/time.h"

namespace dowsel {

// The recent quit decisions, newest first, for the menu and the settings window. Kept in memory only.
class Activity {
 public:
  struct Entry {
    platform::TimePoint at;
    std::string app;
    std::string bundleID;
    std::string cause;
    int windowsLeft = 0;
    std::string outcome;
    bool quit = false;

    bool operator==(const Entry&) const = default;
  };

  // Posted after every change of entries().
  static inline const std::string changed = "DowselActivityChanged";

  // Announces changes on this centre.
  explicit Activity(platform::NotificationCenter& notificationCenter);

  // The instance of the current platform binding, announcing on its notification centre.
  static Activity& shared();

  const std::vector<Entry>& entries() const { return entries_; }
  // Adds the entry at the front, drops the oldest beyond the limit, then posts `changed` synchronously.
  void record(Entry entry);

 private:
  static constexpr std::size_t limit = 200;

  platform::NotificationCenter& notificationCenter_;
  std::vector<Entry> entries_;
};

}  // namespace dowsel
