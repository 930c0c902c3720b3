#pragma once

#include <vector>

#include "core/activity.h"
#include "platform/notification_center.h"

namespace dowsel::simtest {

// Every activity entry recorded while it lives, oldest first, however long the list grows (the activity
// list itself keeps only the newest 200).
class ActivityRecorder {
 public:
  explicit ActivityRecorder(platform::NotificationCenter& center);
  ~ActivityRecorder();
  ActivityRecorder(const ActivityRecorder&) = delete;
  ActivityRecorder& operator=(const ActivityRecorder&) = delete;

  const std::vector<Activity::Entry>& entries() const { return entries_; }

 private:
  platform::NotificationCenter& center_;
  platform::NotificationCenter::Token token_;
  std::vector<Activity::Entry> entries_;
};

}  // namespace dowsel::simtest
