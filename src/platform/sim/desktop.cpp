/*
 * Drives the simulated desktop from outside: it acts as the user, the other applications and the
 * system around the program. Calls are forwarded to the parts of one shared Session. Window
 * actions change the model first and then post the matching accessibility notifications, so an
 * observer reads the new state when it is told. A window, pid or target that cannot be found is
 * passed over without an error.
 */
#include "platform/sim/desktop.h"

#include <utility>

#include "platform/sim/session.h"

namespace dowsel::platform::sim {
namespace {

// The pid serves as the object id, the same key createApplication gives its elements, so posts on
// this key match registrations made on them.
ObjectKey applicationKey(const AppRecord& app) { return {ObjectKind::application, app.spec.pid}; }

// What a second copy has of its own. Kept while the desktop stands, since the program may hold on to it.
struct SecondCopy {
  SecondCopy(Session& session, AppRecord& process)
      : processInfo(process.spec.pid, session.operatingSystem), application(session, process) {}

  SimProcessInfo processInfo;
  SimApplication application;
};

}  // namespace

struct Desktop::State {
  std::shared_ptr<Session> session;
  // Declared after session so that it is destroyed first, while the session that the copies were
  // built on still stands.
  std::vector<std::unique_ptr<SecondCopy>> copies;
};

// The session has to be owned by a shared_ptr: createObserver calls weak_from_this on it, and
// without shared ownership each observer would get an empty pointer.
Desktop::Desktop(std::string homeDirectory)
    : state_(std::make_unique<State>(State{std::make_shared<Session>(homeDirectory), {}})) {}

Desktop::~Desktop() {
  // The log and the activity list made from this desktop let go of it first (the log writes out what it holds).
  platform::unbind(platform());
  // Runs while state_ is still whole, because the program objects released here may call back into
  // the platform from their destructors.
  dropProgramCallbacks();
}

// What the program left queued or registered may own program objects whose destructors still call the platform.
void Desktop::dropProgramCallbacks() {
  Session& s = *state_->session;
  // Queued steps go first, then the registrations.
  s.time.clear();
  s.workspace.clearObservers();
  s.events.clearMonitors();
  s.time.clear();  // again: what was let go may have queued more
}

const Platform& Desktop::platform() const { return state_->session->platform; }
const std::string& Desktop::homeDirectory() const { return state_->session->home; }

Instant Desktop::now() const { return state_->session->time.uptime(); }
void Desktop::advanceBy(Duration d) { advanceTo(now() + d); }
void Desktop::advanceTo(Instant t) { state_->session->time.advanceTo(t); }
void Desktop::stepTimeOfDay(Duration d) { state_->session->time.stepTimeOfDay(d); }
// Advances to the present instant, so no time is added.
void Desktop::runDue() { advanceTo(now()); }

void Desktop::followRealTime(const Clock& clock, std::function<void()> scheduled, double speed) {
  state_->session->time.followRealTime(clock, std::move(scheduled), speed);
}

void Desktop::detachScheduled() { state_->session->time.detachScheduled(); }

std::optional<Instant> Desktop::nextDue() const { return state_->session->time.nextDue(); }
Duration Desktop::realTimeUntil(Instant t) const { return state_->session->time.realTimeUntil(t); }

void Desktop::setConsoleSink(std::function<void(std::string_view)> sink) {
  state_->session->console.setSink(std::move(sink));
}

void Desktop::setTrusted(bool trusted) { state_->session->accessibility.setTrusted(trusted); }

void Desktop::addApplication(const AppSpec& app) { state_->session->workspace.launch(app); }

void Desktop::quitApplication(ProcessId pid) {
  Session& s = *state_->session;
  // The shared pointer keeps the application's record alive until exit has returned, whatever the
  // model lets go of meanwhile.
  if (auto app = s.model.runningShared(pid)) s.workspace.exit(app);
}

void Desktop::setFrontmost(std::optional<ProcessId> pid) { state_->session->workspace.activate(pid); }

void Desktop::setHung(ProcessId pid, bool hung) {
  Model& model = state_->session->model;
  // While hung, accessibility calls that reach for the application or its objects use up the
  // messaging time-out and answer cannotComplete.
  if (AppRecord* app = model.running(pid)) model.setHung(*app, hung);
}

void Desktop::setOwnActivationPolicy(ActivationPolicy policy) {
  Model& model = state_->session->model;
  model.setPolicy(model.own(), policy);
}

bool Desktop::isRunning(ProcessId pid) const { return state_->session->model.running(pid) != nullptr; }
bool Desktop::hasApplication(ProcessId pid) const { return state_->session->model.everAdded(pid); }
bool Desktop::ownTerminationRequested() const { return state_->session->application.terminationRequested(); }

int Desktop::terminateRequests(ProcessId pid) const {
  const auto& requests = state_->session->model.terminateRequests;
  // find, not the index operator, so that asking about a pid adds no entry; one without requests
  // reads as 0.
  const auto it = requests.find(pid);
  return it == requests.end() ? 0 : it->second;
}

void Desktop::openWindow(const WindowSpec& window) {
  Session& s = *state_->session;
  const WindowRecord* opened = s.model.openWindow(window);
  // A silent window is on the desktop like any other, but its application's observers are not told
  // of it.
  if (opened == nullptr || window.silent) return;
  const ObjectKey app = applicationKey(*opened->app);
  // Both are registered on the application but concern the new window, and creation is posted
  // ahead of the focus change.
  s.observers.post(app, "AXWindowCreated", opened->key());
  s.observers.post(app, "AXFocusedWindowChanged", opened->key());
}

void Desktop::closeWindow(const std::string& windowID) {
  Session& s = *state_->session;
  WindowRecord* window = s.model.window(windowID);
  if (window == nullptr) return;
  AppRecord& app = *window->app;
  s.model.close(*window);
  // Posted on the window's own key, so it reaches observers registered on that window and not
  // those registered on its application.
  s.observers.post(window->key(), "AXUIElementDestroyed", window->key());
  // The last window in the list is the front one. When C closes out of A, B, C, the notification
  // concerns B; when no window is left, no focus change is posted.
  if (!app.windows.empty()) s.observers.post(applicationKey(app), "AXFocusedWindowChanged", app.windows.back()->key());
}

void Desktop::raiseWindow(const std::string& windowID) {
  Session& s = *state_->session;
  WindowRecord* window = s.model.window(windowID);
  if (window == nullptr) return;
  AppRecord& app = *window->app;
  // Has to be read before raise changes the order; afterwards the window would be last in any case
  // and the focus change would never be posted.
  const bool focusMoves = app.windows.back() != window;
  s.model.raise(*window);
  // Only this window comes forward, unlike an activation from the Dock.
  s.model.setFrontmost(app.spec.pid);
  // Raising a window that was already its application's front one still brings the application
  // forward but posts nothing.
  if (focusMoves) s.observers.post(applicationKey(app), "AXFocusedWindowChanged", window->key());
}

void Desktop::moveWindow(const std::string& windowID, Point origin) {
  Session& s = *state_->session;
  if (WindowRecord* window = s.model.window(windowID)) {
    // Only the origin is replaced; the size is carried over from the current frame. resizeWindow
    // does the reverse.
    s.model.setFrame(*window, {origin, window->frame.size});
    s.observers.post(window->key(), "AXWindowMoved", window->key());
  }
}

void Desktop::resizeWindow(const std::string& windowID, Size size) {
  Session& s = *state_->session;
  if (WindowRecord* window = s.model.window(windowID)) {
    s.model.setFrame(*window, {window->frame.origin, size});
    s.observers.post(window->key(), "AXWindowResized", window->key());
  }
}

void Desktop::addSheet(const std::string& windowID) {
  Session& s = *state_->session;
  // Sheets post no notification. An observer finds them by reading the window's AXChildren.
  if (WindowRecord* window = s.model.window(windowID)) s.model.addSheet(*window);
}

void Desktop::removeSheet(const std::string& windowID) {
  Session& s = *state_->session;
  if (WindowRecord* window = s.model.window(windowID)) s.model.removeSheet(*window);
}

bool Desktop::hasWindow(const std::string& windowID) const {
  return state_->session->model.window(windowID) != nullptr;
}

std::optional<Rect> Desktop::windowFrame(const std::string& windowID) const {
  const WindowRecord* window = state_->session->model.window(windowID);
  if (window == nullptr) return std::nullopt;
  return window->frame;
}

std::optional<Rect> Desktop::closeButtonFrame(const std::string& windowID) const {
  const WindowRecord* window = state_->session->model.window(windowID);
  if (window == nullptr) return std::nullopt;
  return window->closeButtonFrame();
}

// Builds a copy by value, so it stays as it was while the desktop moves on. Windows refer to their
// application by pid, and sheets are given as a count only.
DesktopSnapshot Desktop::snapshot() const {
  const Model& model = state_->session->model;
  DesktopSnapshot snapshot;
  for (const auto& app : model.runningApps()) {
    const AppSpec& process = app->spec;
    snapshot.apps.push_back({process.pid, process.bundleID, process.name, process.policy, process.hung});
  }
  for (const WindowRecord* window : model.onScreen()) {
    const WindowSpec& opened = window->spec;
    snapshot.windows.push_back({opened.id, window->app->spec.pid, opened.title, window->frame, opened.subrole,
                                opened.closeButton, window->closeButtonFrame(),
                                static_cast<int>(window->sheets.size())});
  }
  snapshot.frontmost = model.frontmost();
  return snapshot;
}

void Desktop::onChange(std::function<void()> changed) { state_->session->model.onChange(std::move(changed)); }

void Desktop::click(Point at, ModifierFlags modifiers) { state_->session->events.click(at, modifiers); }

void Desktop::clickCloseButton(const std::string& windowID, ModifierFlags modifiers) {
  if (const auto button = closeButtonFrame(windowID)) {
    // Aims at the middle of the button: an origin of (10, 20) and a size of 14 by 16 give a click
    // at (17, 28). Only the point is handed on, not the window it was worked out from.
    click({button->origin.x + button->size.width / 2, button->origin.y + button->size.height / 2}, modifiers);
  }
}

void Desktop::overrideAttribute(const Target& target, const std::string& attribute, const AttributeOverride& answer,
                                std::optional<int> times) {
  // The overrides belong to the target, and copyAttributeValue asks them before the model. They
  // have no effect while the application is hung, since that is tested earlier.
  if (AttributeOverrides* overrides = state_->session->model.overridesFor(target)) {
    overrides->set(attribute, answer, times);
  }
}

void Desktop::resetAttribute(const Target& target, const std::string& attribute) {
  if (AttributeOverrides* overrides = state_->session->model.overridesFor(target)) overrides->reset(attribute);
}

void Desktop::setLoginItemStatus(LoginItem::Status status) { state_->session->loginItem.setStatus(status); }

void Desktop::setLoginItemFailure(std::optional<std::string> description) {
  state_->session->loginItem.setFailure(std::move(description));
}

int Desktop::loginItemRegistrations() const { return state_->session->loginItem.registrations(); }
int Desktop::loginItemUnregistrations() const { return state_->session->loginItem.unregistrations(); }

void Desktop::setTraceSink(std::function<void(const std::string& line)> sink) {
  state_->session->trace.setSink(std::move(sink));
}

void Desktop::setOwnBundleInfo(const std::string& key, std::optional<std::string> value) {
  state_->session->bundles.setInfo(key, std::move(value));
}

void Desktop::setOperatingSystem(const OperatingSystem& system) { state_->session->operatingSystem = system; }

void Desktop::addBundle(const std::string& path, std::optional<std::string> bundleID) {
  state_->session->bundles.add(path, std::move(bundleID));
}

void Desktop::setAlertAnswer(std::optional<std::string> button) {
  state_->session->alerts.setAnswer(std::move(button));
}

void Desktop::endNextAlertUnanswered() { state_->session->alerts.setUnanswered(); }

void Desktop::setOpenPanelChoice(std::optional<std::vector<std::string>> paths) {
  state_->session->openPanel.setChoice(std::move(paths));
}

std::optional<std::string> Desktop::clipboard() const { return state_->session->pasteboard.string(); }

void Desktop::setServerReply(int status, std::string body, Duration after) {
  state_->session->urlSession.reply(status, std::move(body), after);
}

void Desktop::setServerFailure(std::string description, Duration after) {
  state_->session->urlSession.fail(std::move(description), after);
}

const std::vector<URLRequest>& Desktop::requests() const { return state_->session->urlSession.requests(); }

void Desktop::reopen() {
  // Without a delegate there is no one to ask and nothing happens. The delegate is called
  // directly, before reopen returns.
  if (ApplicationDelegate* delegate = state_->session->application.delegate()) {
    delegate->applicationShouldHandleReopen(false);
  }
}

// Plays a second start of the program next to the first. It enters the workspace as an ordinary
// application with the program's own bundle id, runs launch to its end, and exits as soon as
// launch returns.
void Desktop::runSecondCopy(const std::function<void(const Platform& platform)>& launch) {
  Session& s = *state_->session;
  if (s.model.running(secondCopyPID) != nullptr) {
    // The launch is skipped altogether here; the caller learns of it through takeProblem.
    s.problem = "second copy: its pid is taken by a running application";
    return;
  }
  AppSpec spec;
  spec.pid = secondCopyPID;
  spec.bundleID = ownBundleID;
  spec.name = "Dowsel";
  spec.policy = ActivationPolicy::accessory;
  s.workspace.launch(spec);
  // Held to the end of the function so that the record is still there for exit, even if it stopped
  // running during launch.
  const std::shared_ptr<AppRecord> process = s.model.runningShared(secondCopyPID);
  // Each copy is allocated on its own, so the pointers put into the platform below stay valid when
  // the vector grows.
  SecondCopy& copy = *state_->copies.emplace_back(std::make_unique<SecondCopy>(s, *process));

  // A copy of the platform table in which two entries are replaced. The others still point at the
  // session's own services, so both copies of the program share the same clock, windows and
  // observers.
  Platform platform = s.platform;
  platform.processInfo = &copy.processInfo;
  platform.application = &copy.application;
  // Marks trace lines written during launch as the second copy's; the prefix is emptied again
  // before its exit is carried out.
  s.trace.setPrefix("copy: ");
  launch(platform);
  s.trace.setPrefix("");
  s.workspace.exit(process);
}

// Reading clears it: a second call gives none until another problem is recorded.
std::optional<std::string> Desktop::takeProblem() { return std::exchange(state_->session->problem, std::nullopt); }

int Desktop::windowListReads() const { return state_->session->windowServer.reads(); }

std::uint64_t Desktop::accessibilityCallCount() const { return state_->session->accessibility.callCount(); }

std::map<std::string, std::uint64_t> Desktop::accessibilityCallsByOperation() const {
  const auto& counts = state_->session->accessibility.callsByOperation();
  // Rebuilt entry by entry because the service's map uses a transparent comparator and is
  // therefore a different type. The result is a copy that later calls do not change.
  return {counts.begin(), counts.end()};
}

}  // namespace dowsel::platform::sim
