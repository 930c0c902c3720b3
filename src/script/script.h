#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/accessibility.h"
#include "platform/events.h"
#include "platform/geometry.h"
#include "platform/process.h"
#include "platform/time.h"

// A session script as data: what the user and the applications do, in file order. The parser
// produces it, the session replays it; nothing here knows how a desktop carries it out.
namespace dowsel::replay {

using platform::ActivationPolicy;
using platform::Duration;
using platform::ModifierFlags;
using platform::ProcessId;

struct StartDowsel {
  bool trusted = true;
};
struct GrantAccess {};

// The settings file's whole text, as a hand edit leaves it.
struct WriteSettings {
  std::string text;
};
struct DeleteSettings {};
struct DeleteLog {};

enum class QuitAnswer { honours, declines, refuses };

struct LaunchApp {
  ProcessId pid = 0;
  std::optional<std::string> bundleID;
  std::optional<std::string> name;
  ActivationPolicy policy = ActivationPolicy::regular;
  Duration quitAfter = Duration::microseconds(500'000);
  QuitAnswer quit = QuitAnswer::honours;
  bool noObserver = false;
  bool hung = false;
};
struct QuitApp {
  ProcessId pid = 0;
};
struct SetFrontmost {
  std::optional<ProcessId> pid;  // none: no frontmost application
};
struct SetHung {
  ProcessId pid = 0;
  bool hung = true;
};
struct SetOwnPolicy {
  ActivationPolicy policy = ActivationPolicy::accessory;
};

enum class CloseButton { normal, none, disabled, noFrame };

struct OpenWindow {
  std::string id;
  ProcessId pid = 0;
  std::string title;
  std::optional<platform::Rect> frame;  // none: the desktop's default placement
  std::string role = "AXWindow";
  std::optional<std::string> subrole = "AXStandardWindow";
  CloseButton closeButton = CloseButton::normal;
  bool silent = false;
  bool unobserved = false;
  bool passesClicks = false;
};
struct CloseWindow {
  std::string id;
};
struct ClickCloseButton {
  std::string id;
  ModifierFlags modifiers = 0;
};
struct Click {
  platform::Point at;
  ModifierFlags modifiers = 0;
};
struct RaiseWindow {
  std::string id;
};
struct MoveWindow {
  std::string id;
  platform::Point origin;
};
struct ResizeWindow {
  std::string id;
  platform::Size size;
};
struct SetSheet {
  std::string id;
  bool present = true;
};

struct AxTarget {
  enum class Kind { window, closeButton, application };
  Kind kind = Kind::window;
  std::string windowID;  // window and closeButton
  ProcessId pid = 0;     // application
};
// What a read answers instead of the model's answer; Reset gives the model's answer back.
struct AxError {
  platform::AXError code = 0;
};
struct AxNoValue {};
struct AxReset {};
using AxAnswer = std::variant<AxError, AxNoValue, bool, double, std::string, AxReset>;

struct OverrideAttribute {
  AxTarget target;
  std::string attribute;
  AxAnswer answer;
  std::optional<int> times;  // none: until reset
};

struct Wait {
  Duration by;
};
struct AdvanceTo {
  Duration sinceStart;
};
// The time of day jumps by this much, either way; durations go on.
struct StepClock {
  Duration by;
};

struct Show {
  enum class What { activity, settings, watchers, axCalls, icon, menu, window, requests, clipboard };
  What what = What::activity;
};

// The shell: what Dowsel shows on the desktop, and what the user does with its menu-bar item and window.
struct TraceDesktop {};
struct ChooseMenuItem {
  std::string title;
};
struct ChooseMainMenuItem {
  std::string title;
};
struct SelectTab {
  std::string id;
};
struct CloseSettingsWindow {};
struct Reopen {};
struct SecondCopy {};

// A control of the settings window, used as the user would.
struct UseControl {
  enum class Kind { live, mode, escape, login, neverQuit, addApp, button };
  Kind kind = Kind::live;
  bool on = false;                                // live, login, neverQuit: the state after the click
  int choice = 0;                                 // mode: the segment; escape: the pop-up item
  std::string text;                               // neverQuit: the row's bundle identifier; button: its title
  std::optional<std::vector<std::string>> paths;  // addApp: what is chosen; none: cancelled
};

// The program's own bundle information: a key and its text, or none to remove it.
struct SetOwnInfo {
  std::string key;
  std::optional<std::string> value;
};
struct SetSystem {
  int major = 0;
  int minor = 0;
  int patch = 0;
  std::string machine;
};
enum class LoginStatus { notRegistered, enabled, requiresApproval, notFound };
struct SetLoginItemStatus {
  LoginStatus status = LoginStatus::notRegistered;
};
// None: registering and unregistering work again.
struct SetLoginItemFailure {
  std::optional<std::string> description;
};
struct SetUpdateServer {
  std::optional<int> status;  // none: the transfer fails with `text`
  std::string text;           // the body, or the failure's description
  Duration after = Duration::microseconds(100'000);
};
struct DeclareBundle {
  std::string path;
  std::optional<std::string> bundleID;
};
struct AnswerAlert {
  std::string button;
};

using Action = std::variant<StartDowsel, GrantAccess, WriteSettings, DeleteSettings, DeleteLog, LaunchApp, QuitApp,
                            SetFrontmost, SetHung, SetOwnPolicy, OpenWindow, CloseWindow, ClickCloseButton, Click,
                            RaiseWindow, MoveWindow, ResizeWindow, SetSheet, OverrideAttribute, Wait, AdvanceTo,
                            StepClock, Show, TraceDesktop, ChooseMenuItem, ChooseMainMenuItem, SelectTab,
                            CloseSettingsWindow, Reopen, SecondCopy, UseControl, SetOwnInfo, SetSystem,
                            SetLoginItemStatus, SetLoginItemFailure, SetUpdateServer, DeclareBundle, AnswerAlert>;

struct Command {
  int line = 0;  // 1-based, in the script's file
  Action action;
};

struct Script {
  std::string file;  // as named in messages
  std::vector<Command> commands;
};

// "FILE:LINE: message".
struct ScriptError {
  std::string file;
  int line = 0;
  std::string message;

  std::string text() const { return file + ":" + std::to_string(line) + ": " + message; }
  bool operator==(const ScriptError&) const = default;
};

}  // namespace dowsel::replay
