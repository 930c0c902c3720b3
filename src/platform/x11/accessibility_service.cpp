/*
 * Answers accessibility calls from the desktop's mirror of X windows. An element stands for a key
 * of kind and id: copyAttributeValue reads the key, picks the handler for its kind, and the
 * handler looks the object up again, so an element kept after its window or application went
 * yields invalidUIElement. Observers and the run loop meet in ObserverCore: createObserver hands
 * it to the desktop, X11Observer fills in its registrations, and X11RunLoop switches its source on
 * and off.
 */
#include "platform/x11/accessibility_service.h"

#include "platform/x11/desktop.h"

namespace dowsel::platform::x11 {
namespace {

// The platform's answer to registering a notification twice; the first registration stays.
constexpr AXError notificationAlreadyRegistered = -25209;

// Success carries a value and the other two carry none: unsupported means the object has no such
// attribute to give, gone that its lookup found nothing.
AttributeRead value(Value v) { return {axerror::success, std::move(v)}; }
AttributeRead unsupported() { return {axerror::attributeUnsupported, std::nullopt}; }
AttributeRead gone() { return {axerror::invalidUIElement, std::nullopt}; }

class X11Observer final : public Observer {
 public:
  explicit X11Observer(std::shared_ptr<ObserverCore> core) : core_(std::move(core)) { core_->owner = this; }
  // Another shared_ptr may still hold the core at this point, so the raw pointer is cleared rather
  // than left dangling.
  ~X11Observer() override { core_->owner = nullptr; }
  // A copy would share the core, and its destructor would clear the owner while the first object
  // still lives.
  X11Observer(const X11Observer&) = delete;
  X11Observer& operator=(const X11Observer&) = delete;

  AXError addNotification(const Element& element, std::string_view notification, void* context) override {
    const auto key = objectKeyOf(element);
    if (!key) return axerror::illegalArgument;
    // Keyed by the object's key, not the Element, so two elements with one key count as the same.
    // A second call with another context leaves the old context in place.
    const bool added = core_->registrations.try_emplace({*key, std::string(notification)}, context).second;
    return added ? axerror::success : notificationAlreadyRegistered;
  }
  RunLoopSource& runLoopSource() override { return core_->source; }

 private:
  std::shared_ptr<ObserverCore> core_;
};

}  // namespace

// No permission is asked for, so the prompt flag is ignored: trusted means the desktop is
// connected.
bool X11Accessibility::isProcessTrustedWithOptions(bool) { return desktop_.connected(); }
bool X11Accessibility::isProcessTrusted() { return desktop_.connected(); }

// The pid is not checked here; with no record for it, reads on the element answer
// invalidUIElement.
Element X11Accessibility::createApplication(ProcessId pid) { return elementFor({ObjectKind::application, pid}); }

// Reads are answered from the mirror and never wait on an application.
AXError X11Accessibility::setMessagingTimeout(const Element& application, float seconds) {
  const auto key = objectKeyOf(application);
  // Written as a negated >= so that NaN is refused along with negative values.
  if (!key || key->kind != ObjectKind::application || !(seconds >= 0)) return axerror::illegalArgument;
  return axerror::success;
}

AttributeRead X11Accessibility::copyAttributeValue(const Element& element, std::string_view attribute) {
  const auto key = objectKeyOf(element);
  if (!key) return {axerror::illegalArgument, std::nullopt};
  switch (key->kind) {
    case ObjectKind::application:
      return application(static_cast<ProcessId>(key->id), attribute);
    case ObjectKind::window:
      return window(key->id, attribute);
    case ObjectKind::closeButton:
      return closeButton(key->id, attribute);
  }
  return unsupported();
}

AttributeRead X11Accessibility::application(ProcessId pid, std::string_view attribute) {
  const AppRecord* app = desktop_.application(pid);
  if (app == nullptr) return gone();
  if (attribute == "AXRole") return value(std::string("AXApplication"));
  if (attribute == "AXTitle") {
    // The attribute exists but has nothing to give now, hence noValue rather than unsupported.
    if (!app->name) return {axerror::noValue, std::nullopt};
    return value(*app->name);
  }
  if (attribute == "AXWindows") {
    std::vector<Element> windows;
    for (const WindowId id : desktop_.windowsOf(pid)) windows.push_back(elementFor({ObjectKind::window, id}));
    return value(std::move(windows));
  }
  if (attribute == "AXFocusedWindow") {
    const ManagedWindow* active = desktop_.mirror().find(desktop_.mirror().activeWindow());
    // The active window belongs to one application: if pid 200 owns it, asking pid 100 gives
    // noValue.
    if (active == nullptr || desktop_.ownerOf(*active) != pid) return {axerror::noValue, std::nullopt};
    return value(elementFor({ObjectKind::window, active->id}));
  }
  return unsupported();
}

AttributeRead X11Accessibility::window(std::int64_t id, std::string_view attribute) {
  const ManagedWindow* w = desktop_.mirror().find(static_cast<WindowId>(id));
  if (w == nullptr) return gone();
  if (attribute == "AXRole") return value(std::string("AXWindow"));
  if (attribute == "AXSubrole") return value(desktop_.subroleOf(*w));
  if (attribute == "AXTitle") return value(w->title());
  if (attribute == "AXMinimized") return value(desktop_.hidden(*w));
  if (attribute == "AXPosition") return value(w->visibleFrame().origin);
  if (attribute == "AXSize") return value(w->visibleFrame().size);
  // Dialogs are windows of their own here: no window has sheets.
  if (attribute == "AXChildren") return value(std::vector<Element>{});
  // The manager closes any window on request, so every window has a close button, if not always a place for it.
  if (attribute == "AXCloseButton") return value(elementFor({ObjectKind::closeButton, id}));
  return unsupported();
}

// The id is the window's own: the button of window 42 is {closeButton, 42}, and it is gone once
// window 42 leaves the mirror.
AttributeRead X11Accessibility::closeButton(std::int64_t id, std::string_view attribute) {
  const ManagedWindow* w = desktop_.mirror().find(static_cast<WindowId>(id));
  if (w == nullptr) return gone();
  if (attribute == "AXRole") return value(std::string("AXButton"));
  if (attribute == "AXSubrole") return value(std::string("AXCloseButton"));
  if (attribute == "AXEnabled") return value(desktop_.closeAllowed(*w));
  if (attribute != "AXPosition" && attribute != "AXSize") return unsupported();
  // Where nothing shows it (no title bar, or one the app draws), the button has no place.
  const std::optional<Rect> frame = desktop_.closeButtonOf(*w);
  // The element stays valid without a place: its role, subrole and enabled state still answer.
  if (!frame) return unsupported();
  // Both arms are wrapped in Value because a conditional needs one common type.
  return value(attribute == "AXPosition" ? Value(frame->origin) : Value(frame->size));
}

// The window server's number of a window is its X id.
WindowIDRead X11Accessibility::getWindow(const Element& window) {
  const auto key = objectKeyOf(window);
  // A close button carries its window's id too, so the kind must be checked before the id is used.
  if (!key || key->kind != ObjectKind::window) return {axerror::illegalArgument, std::nullopt};
  if (desktop_.mirror().find(static_cast<WindowId>(key->id)) == nullptr)
    return {axerror::invalidUIElement, std::nullopt};
  return {axerror::success, static_cast<WindowID>(key->id)};
}

ObserverCreation X11Accessibility::createObserver(ProcessId pid, ObserverCallback callback) {
  if (desktop_.application(pid) == nullptr) return {axerror::illegalArgument, nullptr};
  auto core = std::make_shared<ObserverCore>();
  core->callback = callback;
  // The callback is set before the desktop learns of the core; the owner stays null until
  // X11Observer is constructed below.
  desktop_.addObserver(core);
  return {axerror::success, std::make_unique<X11Observer>(core)};
}

void X11RunLoop::addSource(RunLoopSource& source) {
  // The desktop's own sources only flip a flag, so adding one twice is undone by a single removal.
  // Other sources go to the timers' run loop, or are dropped when none is set.
  if (auto* x11 = dynamic_cast<X11RunLoopSource*>(&source)) {
    x11->attached = true;
  } else if (timers_ != nullptr) {
    timers_->addSource(source);
  }
}

void X11RunLoop::removeSource(RunLoopSource& source) {
  if (auto* x11 = dynamic_cast<X11RunLoopSource*>(&source)) {
    x11->attached = false;
  } else if (timers_ != nullptr) {
    timers_->removeSource(source);
  }
}

std::unique_ptr<Timer> X11RunLoop::scheduledTimer(Duration interval, std::function<void()> block) {
  // Null until setTimers has been called, so callers must be ready for no timer.
  if (timers_ == nullptr) return nullptr;
  return timers_->scheduledTimer(interval, std::move(block));
}

}  // namespace dowsel::platform::x11
