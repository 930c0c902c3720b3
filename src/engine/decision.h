#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/config.h"
#include "engine/pending_report.h"
#include "platform/time.h"

namespace dowsel {

// What the decision knows of a batch and its application, all read before the rules run.
struct DecisionFacts {
  std::string name;
  std::string bundleID;
  PendingReport report;
  std::optional<int> windowsLeft;  // none when the window list could not be read
  platform::Duration sinceAttached;
};

// A verdict: the detail lines it implies, in order, the activity outcome, and whether to quit.
struct Decision {
  std::vector<std::string> details;
  std::string outcome;
  bool quit = false;
};

// How the batch's windows were closed, in words for the headline and the activity entry.
std::string causeText(const PendingReport& report);

// The quit rules in their fixed order. The settings come through loadSettings, called exactly once and
// only after the never-quit check: a protected app never costs a read of the settings file.
Decision decide(const DecisionFacts& facts, const std::function<Config()>& loadSettings);

}  // namespace dowsel
