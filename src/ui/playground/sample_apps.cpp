/*
 * Keeps a fixed catalogue of sample apps and plays their part on the simulated desktop. Launching
 * adds the process, opens its windows and brings it to the front. Presses on a red dot or a sheet
 * button are judged at once against a new snapshot, but their effect is queued through later().
 * Two records link these steps: opened_ numbers the windows of each app, and unsaved_ holds the
 * ids of windows that must ask before closing.
 */
#include "sample_apps.h"

#include <algorithm>
#include <utility>

namespace dowsel::playground {
namespace {

using platform::sim::CloseButtonKind;
using platform::sim::Desktop;

SampleApp sample(ProcessId pid, const char* bundleID, const char* name, const char* key, const char* newWindowTitle,
                 std::vector<SampleWindow> windows, bool quitsWithLastWindow = false) {
  SampleApp app;
  app.process.pid = pid;
  app.process.bundleID = bundleID;
  app.process.name = name;
  app.key = key;
  app.newWindowTitle = newWindowTitle;
  app.quitsWithLastWindow = quitsWithLastWindow;
  app.windows = std::move(windows);
  return app;
}

// The window and its app, when it is open and the app answers.
const DesktopSnapshot::Window* answering(const DesktopSnapshot& snapshot, const std::string& windowID) {
  // The result points into the caller's snapshot, so that snapshot has to be kept in a variable
  // for as long as the window is used.
  const DesktopSnapshot::Window* window = findWindow(snapshot, windowID);
  if (window == nullptr) return nullptr;
  const DesktopSnapshot::App* owner = findApp(snapshot, window->pid);
  return owner != nullptr && !owner->hung ? window : nullptr;
}

}  // namespace

SampleApps::SampleApps(Desktop& desktop) : desktop_(desktop) {
  // The order matters: launchAll() goes through it from top to bottom, and the last launch ends up
  // frontmost, here TextEdit. Frames are origin, then size. Only Calculator quits with its last
  // window, and only TextEdit's second window starts unsaved.
  catalogue_ = {
      sample(400, "com.apple.finder", "Finder", "finder", "Recents", {{"Recents", Rect{{40, 60}, {760, 460}}}}),
      sample(503, "com.apple.mail", "Mail", "mail", "New Message", {{"Inbox – iCloud", Rect{{860, 50}, {1000, 640}}}}),
      sample(502, "com.apple.Preview", "Preview", "preview", "Image", {{"Invoice.pdf", Rect{{1100, 330}, {720, 600}}}}),
      sample(505, "com.apple.Terminal", "Terminal", "terminal", "user — -zsh",
             {{"user — -zsh — 80×24", Rect{{80, 560}, {660, 400}}}}),
      sample(504, "com.apple.calculator", "Calculator", "calculator", "Calculator",
             {{"Calculator", Rect{{1620, 90}, {232, 322}}}}, true),
      sample(501, "com.apple.TextEdit", "TextEdit", "textedit", "Untitled",
             {{"Notes.txt", Rect{{420, 150}, {640, 500}}}, {"Untitled — Edited", Rect{{470, 200}, {640, 500}}, true}}),
  };
}

void SampleApps::launchAll() {
  for (const SampleApp& app : catalogue_) launch(app.process.pid);
}

void SampleApps::launch(ProcessId pid) {
  const SampleApp* sample = app(pid);
  // A second launch of a running app would open its starting windows again, so it does nothing, as
  // does an unknown id.
  if (sample == nullptr || desktop_.isRunning(pid)) return;
  // The process is added before its windows, which refer to it by pid.
  desktop_.addApplication(sample->process);
  for (const SampleWindow& window : sample->windows) open(*sample, window);
  desktop_.setFrontmost(pid);
}

void SampleApps::openWindow(ProcessId pid) {
  const SampleApp* sample = app(pid);
  if (sample == nullptr || !desktop_.isRunning(pid)) return;
  // Only reads the counter; open() then raises it to the same number, so title and id agree. Mail,
  // with one window opened at launch, gets "New Message 2" with the id mail-2.
  open(*sample, {sample->newWindowTitle + " " + std::to_string(opened_[sample->key] + 1), std::nullopt});
}

void SampleApps::open(const SampleApp& app, const SampleWindow& window) {
  platform::sim::WindowSpec opening;
  // The counter is never set back, not even when an app quits, so ids aren't reused: TextEdit
  // launched again continues with textedit-3. A late reaction meant for an old window therefore
  // can't hit a new one.
  opening.id = app.key + "-" + std::to_string(++opened_[app.key]);
  opening.pid = app.process.pid;
  opening.title = window.title;
  opening.frame = window.frame;
  desktop_.openWindow(opening);
  if (window.unsaved) unsaved_.insert(opening.id);
}

void SampleApps::closeButtonPressed(const std::string& windowID) {
  // Kept in a variable because window points into it and is read until the end of the function.
  const DesktopSnapshot snapshot = desktop_.snapshot();
  const DesktopSnapshot::Window* window = answering(snapshot, windowID);
  // With a sheet up, the window waits for its answer.
  if (window == nullptr || window->closeButton == CloseButtonKind::disabled || window->sheets > 0) return;
  // The reactions capture the desktop and plain copies, not this, so they don't depend on the
  // SampleApps object when they run.
  Desktop& desktop = desktop_;
  if (unsaved_.contains(windowID)) {
    later([&desktop, windowID] {
      // Looks again when the reaction runs, since the window may have closed meanwhile. Two quick
      // presses queue two reactions, and the second finds the sheet of the first and adds none.
      const DesktopSnapshot now = desktop.snapshot();
      const DesktopSnapshot::Window* asking = findWindow(now, windowID);
      if (asking != nullptr && asking->sheets == 0) desktop.addSheet(windowID);
    });
    return;
  }
  const ProcessId pid = window->pid;
  const SampleApp* sample = app(pid);
  // The pressed window is still open and counts itself, so exactly 1 means it is the app's last.
  const bool lastWindow = std::count_if(snapshot.windows.begin(), snapshot.windows.end(),
                                        [pid](const DesktopSnapshot::Window& w) { return w.pid == pid; }) == 1;
  if (sample != nullptr && sample->quitsWithLastWindow && lastWindow) {
    later([&desktop, pid] { desktop.quitApplication(pid); });
  } else {
    later([&desktop, windowID] { desktop.closeWindow(windowID); });
  }
}

void SampleApps::sheetButtonPressed(const std::string& windowID, SheetButton button) {
  const DesktopSnapshot snapshot = desktop_.snapshot();
  const DesktopSnapshot::Window* window = answering(snapshot, windowID);
  if (window == nullptr || window->sheets == 0) return;
  // Every answer except cancel closes the window. After cancel its id stays in unsaved_, so the
  // next press on the red dot asks again.
  const bool closes = button != SheetButton::cancel;
  if (closes) unsaved_.erase(windowID);
  Desktop& desktop = desktop_;
  later([&desktop, windowID, closes] {
    // The sheet goes before its window does; on cancel this is the whole reaction.
    desktop.removeSheet(windowID);
    if (closes) desktop.closeWindow(windowID);
  });
}

// Returns null for an unknown id. The pointer stays valid because the catalogue isn't changed
// after the constructor.
const SampleApp* SampleApps::app(ProcessId pid) const {
  const auto it = std::find_if(catalogue_.begin(), catalogue_.end(),
                               [pid](const SampleApp& app) { return app.process.pid == pid; });
  return it == catalogue_.end() ? nullptr : &*it;
}

// The desktop's queue never outlives the desktop, so a reaction may hold on to it.
void SampleApps::later(std::function<void()> reaction) {
  // Runs the reaction 100,000 microseconds, a tenth of a second, later on the desktop's main
  // queue.
  desktop_.platform().mainQueue->asyncAfter(reactionTime, std::move(reaction));
}

}  // namespace dowsel::playground
