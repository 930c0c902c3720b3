#include "activity_recorder.h"

namespace dowsel::simtest {

ActivityRecorder::ActivityRecorder(platform::NotificationCenter& center)
    : center_(center),
      // Posted right after each entry is put in front.
      token_(center.addObserver(Activity::changed,
                                [this] { entries_.push_back(Activity::shared().entries().front()); })) {}

ActivityRecorder::~ActivityRecorder() { center_.removeObserver(token_); }

}  // namespace dowsel::simtest
