#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/accessibility.h"
#include "platform/sim/desktop.h"
#include "platform/sim/element_object.h"

namespace dowsel::platform::sim {

// Injected answers to attribute reads of one UI object.
class AttributeOverrides {
 public:
  void set(const std::string& attribute, const AttributeOverride& answer, std::optional<int> times);
  void reset(const std::string& attribute);
  // The injected answer for one read, if any; a counted override is used up by it.
  std::optional<AttributeRead> take(std::string_view attribute);

 private:
  struct Entry {
    AttributeOverride answer;
    std::optional<int> remaining;
  };
  std::map<std::string, Entry, std::less<>> entries_;
};

struct WindowRecord;

// One process. Records stay after the process exits, so handles and running-application
// objects of a process that has gone still have something to answer from.
struct AppRecord {
  AppSpec spec;  // policy and hung change while it runs
  bool own = false;
  bool terminated = false;
  std::vector<WindowRecord*> windows;  // open, back to front
  AttributeOverrides overrides;
};

struct WindowRecord {
  WindowSpec spec;
  Rect frame;
  AppRecord* app = nullptr;
  std::int64_t object = 0;
  std::int64_t closeButtonObject = 0;
  WindowID windowID = 0;             // the window server's number
  std::vector<std::int64_t> sheets;  // in the order added
  bool open = true;
  AttributeOverrides overrides;
  AttributeOverrides closeButtonOverrides;

  ObjectKey key() const { return {ObjectKind::window, object}; }
  Rect closeButtonFrame() const;
};

// What a handle refers to, looked up at the moment of a call.
struct Resolved {
  ObjectKey key;
  AppRecord* app = nullptr;        // the running process that owns the object; none when not running
  WindowRecord* window = nullptr;  // for windows, close buttons and sheets
  bool live = false;               // false once closed (or for a process that is not running)
};

// Applications and windows of the session, as data. Posts nothing to the program: whoever changes it
// announces. Only the change hook hears of every change, for whoever draws it.
class Model {
 public:
  Model();

  // Called after every change of the apps, their windows or the frontmost app, in the middle of the operation
  // that makes it: look at the model later, not from inside.
  void onChange(std::function<void()> changed);

  // None when a process with that pid is running already.
  std::shared_ptr<AppRecord> addApp(const AppSpec& spec);
  AppRecord& own() { return *apps_.front(); }
  AppRecord* running(ProcessId pid) const;
  std::shared_ptr<AppRecord> runningShared(ProcessId pid) const;
  std::vector<std::shared_ptr<AppRecord>> runningApps() const;  // own process first, then as added
  bool everAdded(ProcessId pid) const;
  // Its windows are gone without a word; every handle of it is dead from now on. When it was frontmost, the
  // next app comes forward (nextFrontmost).
  void exit(AppRecord& app);
  void setHung(AppRecord& app, bool hung);
  void setPolicy(AppRecord& app, ActivationPolicy policy);

  std::optional<ProcessId> frontmost() const { return frontmost_; }
  // An activation: this app is frontmost, and the most recently active one; none: no app is frontmost.
  void setFrontmost(std::optional<ProcessId> pid);
  // Who comes forward when `leaving` stops being frontmost (it quits, or can no longer be active): as on macOS,
  // the most recently active of the other running regular apps; none when none of them was ever active.
  std::optional<ProcessId> nextFrontmost(ProcessId leaving) const;

  // None when its app is not running or a window with that id is open.
  WindowRecord* openWindow(const WindowSpec& spec);
  WindowRecord* window(const std::string& id) const;  // open windows only
  void close(WindowRecord& window);
  void setFrame(WindowRecord& window, const Rect& frame);
  // Brings one window in front of every other.
  void raise(WindowRecord& window);
  // Brings every window of the app in front of all others, keeping their order.
  void bringToFront(const AppRecord& app);
  // Every open window on screen, front to back.
  std::vector<const WindowRecord*> onScreen() const;
  // The window that takes a press at the point: the one in front there that does not pass clicks through.
  std::optional<WindowID> windowAt(Point p) const;
  void addSheet(WindowRecord& window);
  void removeSheet(WindowRecord& window);  // the most recent one

  Resolved resolve(ObjectKey key) const;
  // The overrides of a live UI object; none when there are none to have (a sheet).
  AttributeOverrides* overridesFor(const Resolved& object);
  AttributeOverrides* overridesFor(const Target& target);

  std::map<ProcessId, Duration> messagingTimeouts;  // set on application elements
  std::map<ProcessId, int> terminateRequests;       // polite requests delivered

 private:
  void changed() const;

  std::function<void()> changed_;
  std::vector<std::shared_ptr<AppRecord>> apps_;  // every process ever, own first
  std::unordered_map<ProcessId, std::shared_ptr<AppRecord>> running_;
  std::vector<std::unique_ptr<WindowRecord>> windows_;
  std::map<std::string, WindowRecord*> openWindows_;
  std::vector<WindowRecord*> stack_;                         // open windows of every app, back to front
  std::unordered_map<std::int64_t, WindowRecord*> objects_;  // window, close button and sheet ids
  std::int64_t nextObject_ = 1;
  int windowsOpened_ = 0;
  WindowID nextWindowID_ = 1;
  std::optional<ProcessId> frontmost_;
  std::vector<ProcessId> activations_;  // running apps once frontmost, the most recently active last
};

}  // namespace dowsel::platform::sim
