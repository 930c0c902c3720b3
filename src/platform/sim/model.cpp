/*
 * Keeps the simulated desktop's processes and windows in several structures that must agree.
 * Records are owned by apps_ and windows_ and stay there after an exit or close; running_,
 * openWindows_ and stack_ index what is current, so a mutator updates each index concerned before
 * it calls changed(). Handles carry numbers instead of pointers, and resolve() turns one into
 * records and decides whether it is still live. Scripted attribute answers hang on those records
 * and are consumed read by read through take().
 */
#include "platform/sim/model.h"

#include <algorithm>
#include <utility>

namespace dowsel::platform::sim {
namespace {

AttributeRead readOf(const AttributeOverride& answer) {
  switch (answer.kind) {
    case AttributeOverride::Kind::error:
      return {answer.error, std::nullopt};
    case AttributeOverride::Kind::noValue:
      return {axerror::success, std::nullopt};
    case AttributeOverride::Kind::value:
      return {axerror::success, answer.value};
  }
  // Reached when kind holds a value outside the enumerators, since each case above returns.
  return {axerror::failure, std::nullopt};
}

AppSpec ownSpec() {
  AppSpec spec;
  spec.pid = Desktop::ownPID;
  spec.bundleID = Desktop::ownBundleID;
  spec.name = "Dowsel";
  spec.policy = ActivationPolicy::accessory;
  return spec;
}

const Rect firstDefaultFrame{{100, 100}, {800, 600}};
constexpr double defaultFrameStep = 30;

}  // namespace

void AttributeOverrides::set(const std::string& attribute, const AttributeOverride& answer, std::optional<int> times) {
  // A count of zero or less removes an existing override as well; no count at all keeps the answer
  // until it is reset or replaced.
  if (times && *times <= 0) {
    entries_.erase(attribute);
    return;
  }
  entries_.insert_or_assign(attribute, Entry{answer, times});
}

void AttributeOverrides::reset(const std::string& attribute) { entries_.erase(attribute); }

std::optional<AttributeRead> AttributeOverrides::take(std::string_view attribute) {
  const auto it = entries_.find(attribute);
  if (it == entries_.end()) return std::nullopt;
  // The answer is copied out first because the next line may erase the entry. With a count of 2,
  // two reads get the answer and a third finds nothing.
  AttributeRead read = readOf(it->second.answer);
  if (it->second.remaining && --*it->second.remaining == 0) entries_.erase(it);
  return read;
}

// Derived from the current frame, so the button follows the window: a frame at (100, 100) puts it
// at (108, 106).
Rect WindowRecord::closeButtonFrame() const { return {{frame.origin.x + 8, frame.origin.y + 6}, {14, 16}}; }

Model::Model() {
  // own() relies on this record being first in apps_, from which nothing is removed.
  apps_.push_back(std::make_shared<AppRecord>(AppRecord{ownSpec(), true, false, {}, {}}));
  running_.emplace(Desktop::ownPID, apps_.front());
}

void Model::onChange(std::function<void()> changed) { changed_ = std::move(changed); }

void Model::changed() const {
  if (changed_) changed_();
}

std::shared_ptr<AppRecord> Model::addApp(const AppSpec& spec) {
  auto app = std::make_shared<AppRecord>();
  app->spec = spec;
  // try_emplace leaves a running process with this pid untouched, and the new record is dropped
  // without calling the hook. The pid of an exited process is free again.
  if (!running_.try_emplace(spec.pid, app).second) return nullptr;
  apps_.push_back(app);
  changed();
  return app;
}

AppRecord* Model::running(ProcessId pid) const {
  const auto found = running_.find(pid);
  return found == running_.end() ? nullptr : found->second.get();
}

std::shared_ptr<AppRecord> Model::runningShared(ProcessId pid) const {
  const auto found = running_.find(pid);
  return found == running_.end() ? nullptr : found->second;
}

std::vector<std::shared_ptr<AppRecord>> Model::runningApps() const {
  std::vector<std::shared_ptr<AppRecord>> result;
  for (const auto& app : apps_) {
    if (!app->terminated) result.push_back(app);
  }
  return result;
}

bool Model::everAdded(ProcessId pid) const {
  // Searches apps_ instead of running_, so exited processes count too.
  return std::any_of(apps_.begin(), apps_.end(), [pid](const auto& app) { return app->spec.pid == pid; });
}

void Model::exit(AppRecord& app) {
  app.terminated = true;
  // A pid can be reused, so the entry is erased only if it still refers to this very record and
  // not to a later process.
  if (const auto entry = running_.find(app.spec.pid); entry != running_.end() && entry->second.get() == &app) {
    running_.erase(entry);
  }
  for (WindowRecord* window : app.windows) {
    window->open = false;
    openWindows_.erase(window->spec.id);
  }
  std::erase_if(stack_, [&app](const WindowRecord* window) { return window->app == &app; });
  app.windows.clear();
  // Must come before the successor is chosen, so that activations_ holds running apps only.
  std::erase(activations_, app.spec.pid);
  if (frontmost_ == app.spec.pid) frontmost_ = nextFrontmost(app.spec.pid);
  changed();
}

void Model::setHung(AppRecord& app, bool hung) {
  app.spec.hung = hung;
  changed();
}

void Model::setPolicy(AppRecord& app, ActivationPolicy policy) {
  app.spec.policy = policy;
  changed();
}

void Model::setFrontmost(std::optional<ProcessId> pid) {
  frontmost_ = pid;
  if (pid && running(*pid) != nullptr) {
    // Removing the pid before appending keeps it in the list once, at the most recent end.
    std::erase(activations_, *pid);
    activations_.push_back(*pid);
  }
  changed();
}

// Walks from the most recent activation backwards. With activations 5, 7, 9 and 9 leaving, 7 is
// passed over if it is not a regular app and 5 is returned.
std::optional<ProcessId> Model::nextFrontmost(ProcessId leaving) const {
  for (auto it = activations_.rbegin(); it != activations_.rend(); ++it) {
    const AppRecord* app = running(*it);
    if (*it != leaving && app != nullptr && app->spec.policy == ActivationPolicy::regular) return *it;
  }
  return std::nullopt;
}

WindowRecord* Model::openWindow(const WindowSpec& spec) {
  AppRecord* app = running(spec.pid);
  if (app == nullptr || openWindows_.contains(spec.id)) return nullptr;
  // Counts every window opened, including those with a frame of their own. The first default frame
  // starts at (100, 100), the third at (160, 160).
  const double offset = defaultFrameStep * windowsOpened_++;
  auto window = std::make_unique<WindowRecord>();
  window->spec = spec;
  window->frame = spec.frame.value_or(
      Rect{{firstDefaultFrame.origin.x + offset, firstDefaultFrame.origin.y + offset}, firstDefaultFrame.size});
  window->app = app;
  // Windows, close buttons and sheets draw from one counter that never goes back, so a number in
  // objects_ identifies one object for the whole session.
  window->object = nextObject_++;
  window->closeButtonObject = nextObject_++;
  window->windowID = nextWindowID_++;
  objects_[window->object] = window.get();
  objects_[window->closeButtonObject] = window.get();
  app->windows.push_back(window.get());
  stack_.push_back(window.get());
  openWindows_[spec.id] = window.get();
  // Moving the unique_ptr does not move the record, so the raw pointers stored above stay valid.
  windows_.push_back(std::move(window));
  changed();
  return windows_.back().get();
}

WindowRecord* Model::window(const std::string& id) const {
  const auto it = openWindows_.find(id);
  return it == openWindows_.end() ? nullptr : it->second;
}

// The record and its objects_ entries stay, so old handles still resolve, but as not live.
void Model::close(WindowRecord& window) {
  window.open = false;
  window.sheets.clear();
  openWindows_.erase(window.spec.id);
  std::erase(window.app->windows, &window);
  std::erase(stack_, &window);
  changed();
}

void Model::setFrame(WindowRecord& window, const Rect& frame) {
  window.frame = frame;
  changed();
}

void Model::raise(WindowRecord& window) {
  // Both lists run back to front, so the end is the front; updating both keeps the app's own order
  // consistent with the global one.
  for (auto* order : {&window.app->windows, &stack_}) {
    std::erase(*order, &window);
    order->push_back(&window);
  }
  changed();
}

void Model::bringToFront(const AppRecord& app) {
  // Stability keeps the order within both groups: A1 B1 A2 B2, back to front, becomes B1 B2 A1 A2
  // for app A. The app's own list therefore needs no change.
  std::stable_partition(stack_.begin(), stack_.end(),
                        [&app](const WindowRecord* window) { return window->app != &app; });
  changed();
}

std::vector<const WindowRecord*> Model::onScreen() const { return {stack_.rbegin(), stack_.rend()}; }

std::optional<WindowID> Model::windowAt(Point p) const {
  for (auto window = stack_.rbegin(); window != stack_.rend(); ++window) {
    if (!(*window)->spec.passesClicks && (*window)->frame.contains(p)) return (*window)->windowID;
  }
  return std::nullopt;
}

void Model::addSheet(WindowRecord& window) {
  const std::int64_t sheet = nextObject_++;
  objects_[sheet] = &window;
  window.sheets.push_back(sheet);
  changed();
}

void Model::removeSheet(WindowRecord& window) {
  if (window.sheets.empty()) return;
  // The number stays in objects_; resolve() reports it as not live because it is missing from
  // sheets.
  window.sheets.pop_back();
  changed();
}

Resolved Model::resolve(ObjectKey key) const {
  Resolved object{key};
  if (key.kind == ObjectKind::application) {
    object.app = running(static_cast<ProcessId>(key.id));
    object.live = object.app != nullptr;
    return object;
  }
  const auto it = objects_.find(key.id);
  if (it == objects_.end()) return object;
  WindowRecord* window = it->second;
  // The number must fit the kind as well: a closeButton key carrying the window's own number finds
  // the window but is not live.
  const bool isPart = key.kind == ObjectKind::window ? key.id == window->object
                      : key.kind == ObjectKind::closeButton
                          ? key.id == window->closeButtonObject
                          : std::find(window->sheets.begin(), window->sheets.end(), key.id) != window->sheets.end();
  object.app = window->app->terminated ? nullptr : window->app;
  object.window = window;
  object.live = object.app != nullptr && window->open && isPart;
  return object;
}

AttributeOverrides* Model::overridesFor(const Resolved& object) {
  // A live object has the pointers its kind needs, so the cases below use them unchecked.
  if (!object.live) return nullptr;
  switch (object.key.kind) {
    case ObjectKind::application:
      return &object.app->overrides;
    case ObjectKind::window:
      return &object.window->overrides;
    case ObjectKind::closeButton:
      return &object.window->closeButtonOverrides;
    case ObjectKind::sheet:
      return nullptr;
  }
  return nullptr;
}

AttributeOverrides* Model::overridesFor(const Target& target) {
  if (target.kind == Target::Kind::application) {
    AppRecord* app = running(target.pid);
    return app == nullptr ? nullptr : &app->overrides;
  }
  // Looks up the script's id among open windows, unlike the overload above, which starts from a
  // handle.
  WindowRecord* open = window(target.windowID);
  if (open == nullptr) return nullptr;
  return target.kind == Target::Kind::window ? &open->overrides : &open->closeButtonOverrides;
}

}  // namespace dowsel::platform::sim
