/*
 * Runs the engine against a simulated desktop that changes at random, and keeps a model of its own
 * to judge the engine by. Each step draws one weighted event, applies it to the desktop and to the
 * model, then lets virtual time pass. The checks compare the engine's maps with the apps and
 * windows that exist, and each new activity entry and quit request with the settings last written.
 * A check belongs after every step: otherwise decisions made before a settings edit would be
 * judged under the new settings. The finish empties the desktop and expects the engine to be empty
 * too.
 */
#include "soak_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <utility>

#include "fault_table.h"

namespace dowsel::simtest {
namespace {

namespace sim = platform::sim;
namespace modifier = platform::modifier;
using platform::ActivationPolicy;
using platform::ProcessId;

constexpr ActivationPolicy regular = ActivationPolicy::regular;

// Long enough after the last click for every click record that click left to have been dropped: a record
// lives at most 120 s plus a few seconds of grace, and a hung app stretches the clock during a click.
constexpr double clickRecordHorizon = 200;

// The generated settings name shift, option or none as the escape key, so a click may carry that
// key, another one, or both.
const std::array<platform::ModifierFlags, 5> clickModifiers = {
    modifier::shift, modifier::option, modifier::command, modifier::shift | modifier::option,
    0x10000,  // caps lock: a bit with no name in the log
};

const std::array<const char*, 5> titles = {"Untitled", "Report", "", "Résumé “final”", "Inbox — 3 unread"};

}  // namespace

// The pids and names must stay unique, because the model looks slots up by pid and counts quits by
// name. Two slots are special: Bare has no bundle identifier, and Helper is an accessory app,
// which the engine must not watch.
SoakSession::SoakSession(std::uint32_t seed)
    : random_(seed),
      desktop_(session_.desktop()),
      activity_(*session_.platform().notificationCenter),
      slots_({
          {600, "com.apple.finder", "Finder", regular},
          {601, "com.soak.alpha", "Alpha", regular},
          {602, "com.soak.bravo", "Bravo", regular},
          {603, "com.soak.charlie", "Charlie", regular},
          {604, "com.soak.delta", "Delta", regular},
          {605, "com.soak.echo", "Echo", regular},
          {606, "com.soak.foxtrot", "Foxtrot", regular},
          {607, std::nullopt, "Bare", regular},
          {608, "com.soak.helper", "Helper", ActivationPolicy::accessory},
      }) {
  writeRandomSettings();  // a missing file would get the template at the start
  // No app runs yet, so these are four different ones. The engine thus starts among apps and
  // windows that already exist and has to find them, while later launches reach it as they happen.
  for (int i = 0; i < 4; ++i) launch();
  desktop_.runDue();
  engine_ = Engine::create(session_.platform());
  engine_->start();
  desktop_.runDue();
}

std::string SoakSession::step() {
  struct Choice {
    std::string (*event)(SoakSession&);
    double weight;
  };
  // The weights add up to 80, so a red-dot click followed by a close makes up 12 in 80 steps, or
  // 15 %, and a change of a hung app 1 in 80. An event that finds nothing to act on waits instead,
  // which makes waiting more frequent than its weight says.
  static const std::array<Choice, 14> choices = {{
      {[](SoakSession& s) { return s.launch(); }, 5},
      {[](SoakSession& s) { return s.quit(); }, 3},
      {[](SoakSession& s) { return s.openWindow(); }, 12},
      {[](SoakSession& s) { return s.closeWindow(); }, 10},
      {[](SoakSession& s) { return s.redDotClick(false); }, 8},
      {[](SoakSession& s) { return s.redDotClick(true); }, 12},
      {[](SoakSession& s) { return s.strayClick(); }, 4},
      {[](SoakSession& s) { return s.moveOrResize(); }, 6},
      {[](SoakSession& s) { return s.toggleSheet(); }, 4},
      {[](SoakSession& s) { return s.changeFrontmost(); }, 3},
      {[](SoakSession& s) { return s.editSettings(); }, 3},
      {[](SoakSession& s) { return s.toggleHung(); }, 1},
      {[](SoakSession& s) { return s.injectFault(); }, 5},
      {[](SoakSession& s) { return s.wait(); }, 4},
  }};
  std::array<double, choices.size()> weights{};
  std::transform(choices.begin(), choices.end(), weights.begin(), [](const Choice& c) { return c.weight; });
  std::discrete_distribution<std::size_t> which(weights.begin(), weights.end());
  std::string done = choices[which(random_.engine())].event(*this);
  // Mostly the pace of a user at work, now and then a pause.
  session_.advance(random_.chance(0.8) ? random_.between(0.01, 0.5) : random_.between(0.5, 4));
  return done;
}

// --- Events ---------------------------------------------------------------------------------------------------

std::string SoakSession::launch() {
  // Starts an app that is not running. A relaunch gets the same pid as before, so anything the
  // engine failed to drop for the old process would show up against the new one.
  std::vector<const Slot*> idle;
  for (const Slot& slot : slots_) {
    if (!desktop_.isRunning(slot.pid)) idle.push_back(&slot);
  }
  if (idle.empty()) return wait();
  const Slot& slot = *random_.oneOf(idle);
  // Repeating a value raises its odds: three in five apps honour a quit request, one declines and
  // one refuses.
  static constexpr std::array<sim::QuitResponse, 5> responses = {
      sim::QuitResponse::honours, sim::QuitResponse::honours, sim::QuitResponse::honours, sim::QuitResponse::declines,
      sim::QuitResponse::refuses};
  sim::AppSpec app;
  app.pid = slot.pid;
  app.bundleID = slot.bundleID;
  app.name = slot.name;
  app.policy = slot.policy;
  app.quitAfter = platform::Duration::seconds(random_.between(0.05, 4));
  app.quit = random_.oneOf(responses);
  desktop_.addApplication(app);
  // The model of the previous launch must go before windows are opened below. Old windows would
  // loosen the limit on tracked windows, and a stale hung mark would flag the new windows as ones
  // that may linger.
  mayLinger_[slot.pid].clear();
  hung_.erase(slot.pid);
  std::string done = "launch " + slot.name;
  for (int n = random_.pick(4); n > 0; --n) done += "; " + openWindowFor(slot);
  return done;
}

std::string SoakSession::quit() {
  const Slot* slot = runningSlot(false);
  if (!slot) return wait();
  desktop_.quitApplication(slot->pid);
  return slot->name + " quits by itself";
}

std::string SoakSession::openWindow() {
  const Slot* slot = runningSlot(false);
  return slot ? openWindowFor(*slot) : wait();
}

std::string SoakSession::closeWindow() {
  const std::optional<std::string> id = openWindowID();
  if (!id) return wait();
  desktop_.closeWindow(*id);
  return "close " + *id;
}

std::string SoakSession::redDotClick(bool thenClose) {
  const std::optional<std::string> id = openWindowID();
  if (!id) return wait();
  const platform::ModifierFlags modifiers = random_.chance(0.6) ? 0 : random_.oneOf(clickModifiers);
  // Each click is noted here or in strayClick, since their number limits how many click records
  // the engine may hold. The time is read before the click because a hung app can move the clock
  // during it.
  clickTimes_.push_back(seconds());
  desktop_.clickCloseButton(*id, modifiers);
  desktop_.runDue();
  std::string done = "red dot of " + *id + " with modifiers " + std::to_string(modifiers);
  if (!thenClose) return done;
  // Now and then the close comes only after the click has expired.
  const double delay = random_.chance(0.9) ? random_.between(0, 0.4) : random_.between(1.5, 3);
  session_.advance(delay);
  desktop_.closeWindow(*id);
  return done + ", closed " + std::to_string(delay) + " s later";
}

std::string SoakSession::strayClick() {
  const platform::Point at{random_.between(0, 1600), random_.between(0, 1000)};
  // A random point may happen to hit a close button, so this click counts towards the limit on
  // records as well.
  clickTimes_.push_back(seconds());
  desktop_.click(at, 0);
  return "click at " + std::to_string(at.x) + "," + std::to_string(at.y);
}

std::string SoakSession::moveOrResize() {
  const std::optional<std::string> id = openWindowID();
  if (!id) return wait();
  if (random_.chance(0.5)) {
    desktop_.moveWindow(*id, {random_.between(0, 1400), random_.between(0, 800)});
    return "move " + *id;
  }
  desktop_.resizeWindow(*id, {random_.between(200, 900), random_.between(150, 700)});
  return "resize " + *id;
}

std::string SoakSession::toggleSheet() {
  const std::optional<std::string> id = openWindowID();
  if (!id) return wait();
  // The erase both tests and clears the mark. Window ids are not reused, so the mark of a window
  // that closed with its sheet on cannot match a later one.
  if (sheeted_.erase(*id) > 0) {
    desktop_.removeSheet(*id);
    return "sheet off " + *id;
  }
  sheeted_.insert(*id);
  desktop_.addSheet(*id);
  return "sheet on " + *id;
}

std::string SoakSession::changeFrontmost() {
  // No frontmost app is chosen on purpose one time in ten, and also when nothing runs.
  const Slot* slot = random_.chance(0.9) ? runningSlot(false) : nullptr;
  desktop_.setFrontmost(slot ? std::optional<ProcessId>(slot->pid) : std::nullopt);
  return "frontmost " + (slot ? slot->name : std::string("none"));
}

std::string SoakSession::editSettings() {
  if (random_.chance(0.1)) {
    // The file and config_ have to change together, as the checks judge decisions by config_.
    std::filesystem::remove(Config::path());
    config_ = Config();  // what a missing file reads as
    return "settings file removed";
  }
  return writeRandomSettings();
}

std::string SoakSession::writeRandomSettings() {
  // The star is listed twice so that it comes up in 2 of 10 draws; other identifiers have one.
  static const std::array<const char*, 10> identifiers = {"*",
                                                          "*",
                                                          "com.apple.finder",
                                                          "com.soak.alpha",
                                                          "com.soak.bravo",
                                                          "com.soak.charlie",
                                                          "com.soak.delta",
                                                          "com.soak.echo",
                                                          "com.soak.foxtrot",
                                                          "com.soak.helper"};
  // Lines a hand edit could get wrong. What they amount to is not decided here: the model takes
  // whatever Config::fromText makes of them.
  static const std::array<const char*, 5> slips = {"mode = sideways", "live = maybe", "arm", "= com.soak.alpha",
                                                   "escape = control"};
  const auto any = [this](const auto& texts) { return std::string(random_.oneOf(texts)); };
  std::vector<std::string> lines = {"# edited by hand"};
  if (random_.chance(0.9)) lines.push_back(random_.chance(0.8) ? "live = true" : "live = false");
  if (random_.chance(0.8)) lines.push_back(random_.chance(0.5) ? "mode = last-window" : "mode = red-dot");
  if (random_.chance(0.7)) lines.push_back(any(std::array{"escape = shift", "escape = option", "escape = none"}));
  for (int n = random_.pick(4); n > 0; --n) lines.push_back("arm = " + any(identifiers));
  for (int n = random_.pick(3); n > 0; --n) lines.push_back("exclude = " + any(identifiers));
  if (random_.chance(0.1)) lines.insert(lines.begin() + random_.pick(static_cast<int>(lines.size())), any(slips));
  session_.writeSettings(lines);

  // Joined with a line feed after each line, as writeSettings does, so that the model parses the
  // same text as the file holds.
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  config_ = Config::fromText(text);
  return "settings: " + config_.summary();
}

std::string SoakSession::toggleHung() {
  const Slot* slot = runningSlot(true);
  if (!slot) return wait();
  if (hung_.erase(slot->pid) > 0) {
    desktop_.setHung(slot->pid, false);
    return slot->name + " answers again";
  }
  if (hung_.size() >= 2) return wait();  // every call to a hung app costs a second
  hung_.insert(slot->pid);
  desktop_.setHung(slot->pid, true);
  // Windows already open may have had their registration still under way, so they are marked as
  // well. The "or" keeps marks set earlier, even for windows that have closed since.
  for (auto& [id, mayLinger] : mayLinger_[slot->pid]) mayLinger = mayLinger || desktop_.hasWindow(id);
  return slot->name + " hangs";
}

std::string SoakSession::injectFault() {
  const std::vector<ReadPoint>& points = readPoints();
  const ReadPoint& read = random_.oneOf(points);
  const BadAnswer& answer = random_.oneOf(badAnswers());
  // The override needs a target of the kind the read point names: a pid for an application, a
  // window id for the other kinds. Without a running app or an open window there is nothing to
  // attach it to.
  sim::Target target;
  target.kind = read.kind;
  std::string subject;
  if (read.kind == sim::Target::Kind::application) {
    const Slot* slot = runningSlot(false);
    if (!slot) return wait();
    target.pid = slot->pid;
    subject = slot->name;
  } else {
    const std::optional<std::string> id = openWindowID();
    if (!id) return wait();
    target.windowID = *id;
    subject = *id;
  }
  // The fault covers a limited number of reads, so the engine also meets good answers again and
  // has to recover.
  const int times = 1 + random_.pick(3);
  desktop_.overrideAttribute(target, read.attribute, answer.answer, times);
  return answer.name + " for the next " + std::to_string(times) + " reads of " + kindName(read.kind) + " " +
         read.attribute + " of " + subject;
}

// Also stands in for events that found nothing to act on, so a step still moves the session
// forward.
std::string SoakSession::wait() {
  const double pause = random_.between(1, 20);
  session_.advance(pause);
  return "wait " + std::to_string(pause) + " s";
}

// --- Checks ---------------------------------------------------------------------------------------------------

void SoakSession::check() {
  // Work that is already due is done first; otherwise the maps could be compared with a desktop
  // whose latest changes the engine has not been told of.
  desktop_.runDue();
  checkMaps();
  checkDecisions();
}

void SoakSession::checkMaps() {
  const Engine::Watchers& watchers = engine_->watchers();
  for (const auto& [pid, watcher] : watchers) {
    const Slot* slot = slotOf(pid);
    // The assertion leaves this function on failure, which keeps the null slot from being used
    // below.
    ASSERT_NE(slot, nullptr) << "a watcher for pid " << pid;
    EXPECT_EQ(slot->policy, regular) << slot->name << " is watched";
    EXPECT_TRUE(desktop_.isRunning(pid)) << slot->name << " is watched after it quit";
    int open = 0;
    int lingering = 0;
    for (const auto& [id, mayLinger] : mayLinger_[pid]) {
      if (desktop_.hasWindow(id)) {
        ++open;
      } else if (mayLinger) {
        ++lingering;
      }
    }
    // An upper limit, not an exact count, because failed reads can make the watcher miss a window.
    // With three windows open, one closed that may linger and one closed that may not, up to four
    // may be tracked.
    EXPECT_LE(watcher->trackedWindowCount(), static_cast<std::size_t>(open + lingering))
        << slot->name << " has " << open << " windows open";
  }
  // This map and the two after it may hold entries only for watched apps, so whatever drops a
  // watcher must clear them too.
  for (const auto& [pid, report] : engine_->pending()) {
    EXPECT_TRUE(watchers.contains(pid)) << "a report pending for unwatched pid " << pid;
  }
  for (const auto& [pid, time] : engine_->lastTerminateAttempt()) {
    EXPECT_TRUE(watchers.contains(pid)) << "a quit attempt kept for unwatched pid " << pid;
  }
  for (const auto& [window, click] : engine_->recentClicks()) {
    EXPECT_TRUE(watchers.contains(click.pid)) << "a click record kept for unwatched pid " << click.pid;
  }
  if (!clickTimes_.empty()) {
    // Counted back from the last click and not from now, so the limit does not shrink while nobody
    // clicks. With clicks at 100, 250 and 400 s, the horizon begins at 200 s and two records are
    // allowed.
    const double since = clickTimes_.back() - clickRecordHorizon;
    const auto recent = std::count_if(clickTimes_.begin(), clickTimes_.end(), [since](double t) { return t >= since; });
    EXPECT_LE(static_cast<std::ptrdiff_t>(engine_->recentClicks().size()), recent) << "click records pile up";
  }
}

void SoakSession::checkDecisions() {
  const std::vector<Activity::Entry>& entries = activity_.entries();
  std::map<std::string, int> quits;
  // entriesChecked_ carries over between checks, so each entry is judged once, under the settings
  // of its own step.
  for (; entriesChecked_ < entries.size(); ++entriesChecked_) {
    const Activity::Entry& entry = entries[entriesChecked_];
    checkEntry(entry);
    if (entry.quit) ++quits[entry.app];
  }
  for (const Slot& slot : slots_) {
    const int requests = desktop_.terminateRequests(slot.pid);
    // The exchange stores the new total and returns the old one: with 2 seen before and 3 now, one
    // request was sent. It needs a quitting entry since the last check. The reverse is not
    // required, as a decision may be skipped by the cool-down or refused by the app.
    const int sent = requests - std::exchange(requestsSeen_[slot.pid], requests);
    EXPECT_LE(sent, quits[slot.name]) << slot.name << " was asked to quit without a decision to quit it";
    if (sent == 0) continue;
    // Bare has no identifier, so this placeholder is looked up in the settings for it.
    const std::string bundleID = slot.bundleID.value_or("<none>");
    EXPECT_TRUE(config_.mayQuit(bundleID) && !neverQuitBundleIDs().contains(bundleID))
        << slot.name << " was asked to quit under settings that keep it: " << config_.summary();
  }
  EXPECT_EQ(desktop_.terminateRequests(sim::Desktop::ownPID), 0);
  EXPECT_FALSE(desktop_.ownTerminationRequested());
}

// The outcome must be the one the settings in force allow, and the cause must not contradict it.
void SoakSession::checkEntry(const Activity::Entry& entry) {
  SCOPED_TRACE(entry.app + ": " + entry.cause + " → " + entry.outcome + " with " + std::to_string(entry.windowsLeft) +
               " left, under " + config_.summary());
  const std::string& b = entry.bundleID;
  const std::string& outcome = entry.outcome;
  const bool redDot = entry.cause.starts_with("red dot");
  const bool lastWindowMode = config_.mode == Config::Mode::lastWindow;
  EXPECT_EQ(entry.quit, outcome == "quitting");
  // Holds both ways: a protected app gets this outcome whatever the settings say, and no other app
  // gets it.
  EXPECT_EQ(neverQuitBundleIDs().contains(b), outcome == "always protected");
  if (outcome == "quitting") {
    EXPECT_TRUE(config_.mayQuit(b));
    // The mode decides what justifies a quit: no windows left in last-window mode, a red-dot cause
    // in the other, where windows may remain.
    if (lastWindowMode) {
      EXPECT_EQ(entry.windowsLeft, 0);
    } else {
      EXPECT_TRUE(redDot);
    }
  } else if (outcome == "paused — would have quit") {
    EXPECT_FALSE(config_.live);
  } else if (outcome == "excluded — kept running") {
    EXPECT_TRUE(config_.live && config_.excluded.contains(b));
  } else if (outcome == "not armed") {
    // Pausing and exclusion have outcomes of their own, so this one is right only when neither
    // applies and the app still may not quit.
    EXPECT_TRUE(config_.live && !config_.excluded.contains(b) && !config_.mayQuit(b));
  } else if (outcome == "no action") {
    if (!lastWindowMode) {
      // In red-dot mode a red-dot close must lead to some other outcome; in last-window mode
      // windows may simply remain, whatever the cause.
      EXPECT_FALSE(redDot);
    }
  } else if (outcome == "too soon after attaching — kept running") {
    EXPECT_FALSE(redDot);
  } else if (outcome == "close button disabled — kept running") {
    EXPECT_TRUE(entry.cause.starts_with("undetermined"));
  } else if (outcome.ends_with(" held — kept running")) {
    EXPECT_NE(config_.escape, Config::Escape::none);
    // The outcome must name the key now configured, so one that names option fails while shift is
    // set.
    EXPECT_EQ(outcome, std::string(rawValue(config_.escape)) + " held — kept running");
  } else if (outcome != "always protected") {
    // An outcome added to the engine needs a branch above, or the session fails here.
    ADD_FAILURE() << "an outcome the decision has no rule for";
  }
}

void SoakSession::finish() {
  for (const Slot& slot : slots_) desktop_.quitApplication(slot.pid);
  session_.advance(200);  // past every hold, retry and verification
  check();
  // The regular check only limits what may be left over. With every app gone, nothing may be left,
  // not even windows that were allowed to linger.
  EXPECT_TRUE(engine_->watchers().empty());
  EXPECT_TRUE(engine_->pending().empty());
  EXPECT_TRUE(engine_->recentClicks().empty());
  EXPECT_TRUE(engine_->lastTerminateAttempt().empty());
}

// --- Helpers --------------------------------------------------------------------------------------------------

double SoakSession::seconds() const { return desktop_.now().sinceEpoch().inSeconds(); }

const SoakSession::Slot* SoakSession::runningSlot(bool regularOnly) {
  // The pointers stay valid because slots_ is not changed after construction.
  std::vector<const Slot*> running;
  for (const Slot& slot : slots_) {
    if (desktop_.isRunning(slot.pid) && (!regularOnly || slot.policy == regular)) running.push_back(&slot);
  }
  if (running.empty()) return nullptr;
  return random_.oneOf(running);
}

const SoakSession::Slot* SoakSession::slotOf(ProcessId pid) const {
  const auto slot = std::ranges::find(slots_, pid, &Slot::pid);
  return slot == slots_.end() ? nullptr : &*slot;
}

std::optional<std::string> SoakSession::openWindowID() {
  // Windows also vanish when their app quits, so closed ids are weeded out here, at the time of
  // choosing, and not at each close.
  std::erase_if(open_, [this](const std::string& id) { return !desktop_.hasWindow(id); });
  if (open_.empty()) return std::nullopt;
  return random_.oneOf(open_);
}

std::string SoakSession::openWindowFor(const Slot& slot) {
  sim::WindowSpec window;
  window.id = "w" + std::to_string(nextWindow_++);
  window.pid = slot.pid;
  window.title = random_.oneOf(titles);
  window.frame = platform::Rect{{random_.between(0, 1400), random_.between(0, 800)}, {random_.between(200, 900), random_.between(150, 700)}};
  const int kind = random_.pick(100);
  // The draw picks the subrole: 95 gives a floating window, 86 a dialog, 80 none at all, and
  // anything below 78 keeps the default of the spec.
  if (kind >= 92) {
    window.subrole = "AXFloatingWindow";
  } else if (kind >= 84) {
    window.subrole = "AXDialog";
  } else if (kind >= 78) {
    window.subrole = std::nullopt;
  }
  const int button = random_.pick(100);
  // Drawn apart from the subrole, so the two combine freely: 97 gives a button without a frame, 92
  // a disabled one, 87 none, and below 85 the default stays.
  if (button >= 95) {
    window.closeButton = sim::CloseButtonKind::noFrame;
  } else if (button >= 90) {
    window.closeButton = sim::CloseButtonKind::disabled;
  } else if (button >= 85) {
    window.closeButton = sim::CloseButtonKind::none;
  }
  window.silent = random_.chance(0.05);
  window.unobserved = random_.chance(0.02);
  desktop_.openWindow(window);
  // Set before the window's events are delivered below. A window that cannot be observed, or whose
  // app hangs while it opens, may stay tracked after it closes.
  mayLinger_[slot.pid][window.id] = window.unobserved || hung_.contains(slot.pid);
  open_.push_back(window.id);
  desktop_.runDue();
  return "open " + window.id + " for " + slot.name;
}

}  // namespace dowsel::simtest
