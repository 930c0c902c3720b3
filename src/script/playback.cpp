/*
 * Plays a script against the simulated desktop and gives the caller an outcome whenever it has to
 * stop. resume() hands each command to the apply overload for its type, and finish() then decides
 * whether the playback goes on, fails at that command's line or ends because Dowsel asked to. A
 * wait or an at stops it with a Pause holding the instant to reach; the clock is not moved here,
 * so the caller does that and calls resume() again. Log lines, traces and show output share one
 * stream, and the log is flushed before each print to keep them in order.
 */
#include "script/playback.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

#include "script/console_output.h"
#include "core/activity.h"
#include "core/config.h"
#include "core/log.h"
#include "script/numbers.h"
#include "platform/sim/desktop.h"
#include "shell/app_delegate.h"
#include "script/views.h"

namespace dowsel::replay {
namespace {

namespace fs = std::filesystem;
namespace sim = platform::sim;
using Result = std::optional<Failure>;

// The last field tells a mistake in the script (true) from trouble on the host, such as a file
// that cannot be written (false). The line stays 0 until finish() fills in the command's own.
Result scriptError(std::string message) { return Failure{0, std::move(message), true}; }
Result hostError(std::string message) { return Failure{0, std::move(message), false}; }

std::string quote(std::string_view s) {
  std::string quoted(1, '"');
  quoted.append(s).push_back('"');
  return quoted;
}

sim::AppSpec appSpec(const LaunchApp& app) {
  sim::AppSpec spec;
  spec.pid = app.pid;
  spec.bundleID = app.bundleID;
  spec.name = app.name;
  spec.policy = app.policy;
  spec.quitAfter = app.quitAfter;
  // Whatever is neither honours nor declines becomes refuses, so a new QuitAnswer would land there
  // unnoticed.
  spec.quit = app.quit == QuitAnswer::honours    ? sim::QuitResponse::honours
              : app.quit == QuitAnswer::declines ? sim::QuitResponse::declines
                                                 : sim::QuitResponse::refuses;
  spec.observerFails = app.noObserver;
  spec.hung = app.hung;
  return spec;
}

sim::WindowSpec windowSpec(const OpenWindow& window) {
  sim::WindowSpec spec;
  spec.id = window.id;
  spec.pid = window.pid;
  spec.title = window.title;
  spec.frame = window.frame;
  spec.role = window.role;
  spec.subrole = window.subrole;
  switch (window.closeButton) {
    case CloseButton::normal:
      spec.closeButton = sim::CloseButtonKind::normal;
      break;
    case CloseButton::none:
      spec.closeButton = sim::CloseButtonKind::none;
      break;
    case CloseButton::disabled:
      spec.closeButton = sim::CloseButtonKind::disabled;
      break;
    case CloseButton::noFrame:
      spec.closeButton = sim::CloseButtonKind::noFrame;
      break;
  }
  spec.silent = window.silent;
  spec.unobserved = window.unobserved;
  spec.passesClicks = window.passesClicks;
  return spec;
}

sim::Target target(const AxTarget& t) {
  sim::Target target;
  switch (t.kind) {
    case AxTarget::Kind::window:
      target.kind = sim::Target::Kind::window;
      break;
    case AxTarget::Kind::closeButton:
      target.kind = sim::Target::Kind::closeButton;
      break;
    case AxTarget::Kind::application:
      target.kind = sim::Target::Kind::application;
      break;
  }
  // Both are copied whatever the kind is, so the kind has to be looked at before either is used.
  target.windowID = t.windowID;
  target.pid = t.pid;
  return target;
}

// Reset has no override; every other answer has one.
std::optional<sim::AttributeOverride> attributeOverride(const AxAnswer& answer) {
  using Kind = sim::AttributeOverride::Kind;
  // The braces hold kind, error code and value: an AxError with code 5 becomes error, 5 and no
  // value, while true becomes value, 0 and true. The bool overload has to stay beside the double
  // one, or true would be converted to 1.0.
  struct Visitor {
    std::optional<sim::AttributeOverride> operator()(const AxError& e) const { return {{Kind::error, e.code, {}}}; }
    std::optional<sim::AttributeOverride> operator()(const AxNoValue&) const { return {{Kind::noValue, 0, {}}}; }
    std::optional<sim::AttributeOverride> operator()(const AxReset&) const { return std::nullopt; }
    std::optional<sim::AttributeOverride> operator()(bool b) const { return {{Kind::value, 0, b}}; }
    std::optional<sim::AttributeOverride> operator()(double d) const { return {{Kind::value, 0, d}}; }
    std::optional<sim::AttributeOverride> operator()(const std::string& s) const { return {{Kind::value, 0, s}}; }
  };
  return std::visit(Visitor{}, answer);
}

platform::LoginItem::Status loginStatus(LoginStatus status) {
  switch (status) {
    case LoginStatus::notRegistered:
      return platform::LoginItem::Status::notRegistered;
    case LoginStatus::enabled:
      return platform::LoginItem::Status::enabled;
    case LoginStatus::requiresApproval:
      return platform::LoginItem::Status::requiresApproval;
    case LoginStatus::notFound:
      return platform::LoginItem::Status::notFound;
  }
  // Reached only by a value that is none of the enumerators.
  return platform::LoginItem::Status::notRegistered;
}

// The enabled row with that title, in the menu or its submenus.
const MenuRow* findRow(const std::vector<MenuRow>& rows, const std::string& title) {
  // Searches depth first: a row is tested before its submenu, and the submenu before the next row,
  // so the first of several equal titles wins. The submenu of a disabled row is searched too. The
  // result points into `rows` and dies with them.
  for (const MenuRow& row : rows) {
    if (!row.separator && row.enabled && row.action && row.title == title) return &row;
    if (const MenuRow* inside = findRow(row.submenu, title)) return inside;
  }
  return nullptr;
}

}  // namespace

struct Playback::State {
  State(sim::Desktop& desktop, Script script, Host host)
      : desktop(desktop), script(std::move(script)), host(std::move(host)), startedAt(desktop.now()) {
    // The sink captures `this`, so a State must stay at one address for as long as it lives;
    // Playback keeps it behind a unique_ptr.
    desktop.setTraceSink([this](const std::string& line) { trace(line); });
  }

  ~State() {
    // Dowsel may still show something on the desktop as it goes.
    delegate.reset();
    // Cleared after the delegate, whose last lines still go through it, and before the members go,
    // as a later call would reach a destroyed State.
    desktop.setTraceSink({});
  }

  // A desktop action in order with the log: every line logged before it comes first.
  void trace(const std::string& line) {
    // Lines that come before the script turns tracing on are dropped, not kept for later.
    if (!tracing) return;
    // An empty line gives a bare "»" with no blank after it. With the home folder /h, "open /h/a"
    // comes out as "» open ~/a".
    print(abbreviateHome(line.empty() ? "»\n" : "» " + line + "\n", desktop.homeDirectory()));
  }

  void print(std::string_view text) {
    // Program output reaches the console through the log's thread; without the flush, text printed
    // here could overtake lines logged earlier.
    Log::shared().flush();
    host.print(text);
  }

  Outcome end(Outcome outcome) {
    Log::shared().flush();
    // Leaves nothing to run, so a further resume() answers Finished, even when this outcome was a
    // failure.
    next = script.commands.size();
    return outcome;
  }

  // The command's own failure, else a problem the desktop saw during it; none when the playback goes on.
  std::optional<Outcome> finish(const Command& command, Result failure) {
    // The command's own failure comes first, and the desktop is asked for a problem only when
    // there is none. Both are looked at before the termination request, so a command that fails
    // and also makes Dowsel quit is reported as failed.
    if (!failure) {
      if (auto problem = desktop.takeProblem()) failure = Failure{0, std::move(*problem), true};
    }
    if (failure) {
      failure->line = command.line;
      return end(std::move(*failure));
    }
    // Dowsel asked to end: so does the script, as the process would.
    if (desktop.ownTerminationRequested()) return end(Finished{});
    return std::nullopt;
  }

  Outcome resume() {
    // The command that paused is settled only now, because a problem or a request to quit may come
    // up while the time passes and belongs to its line. `next` is already one past it: if command
    // 2 was the wait, `next` is 3 and finish() gets command 2.
    if (std::exchange(paused, false)) {
      if (auto stop = finish(script.commands[next - 1], std::nullopt)) return *stop;
    }
    while (next < script.commands.size()) {
      const Command& command = script.commands[next++];
      Result failure = std::visit([this](const auto& action) { return apply(action); }, command.action);
      if (!failure && pause) {
        paused = true;
        // The exchange empties `pause`; left set, it would stop the playback again after the next
        // command. finish() is not called here but at the next resume().
        return *std::exchange(pause, std::nullopt);
      }
      if (auto stop = finish(command, std::move(failure))) return *stop;
    }
    return end(Finished{});
  }

  Result apply(const StartDowsel& start) {
    // Set before the start, so that Dowsel finds the access the script gave it from its first
    // moment.
    desktop.setTrusted(start.trusted);
    delegate = host.startDowsel();
    return {};
  }

  Result apply(const GrantAccess&) {
    desktop.setTrusted(true);
    return {};
  }

  Result apply(const WriteSettings& settings) {
    const fs::path path = Config::path();
    std::error_code ec;
    // The error is not looked at here: without the folder the file does not open, and the check
    // after the write reports it.
    fs::create_directories(path.parent_path(), ec);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << settings.text;
    // Closing writes out what is still buffered, so the one test after it covers a failed open, a
    // failed write and a failed flush.
    file.close();
    if (!file) return hostError("settings: cannot write " + path.string());
    return {};
  }

  Result apply(const DeleteSettings&) { return removeFile("no-settings", Config::path()); }

  Result apply(const DeleteLog&) {
    // Lines logged before the deletion belong to the old file.
    Log::shared().flush();
    return removeFile("delete-log", Log::path());
  }

  Result apply(const LaunchApp& app) {
    if (app.pid == sim::Desktop::ownPID) return ownProcess("app");
    // Only a running application blocks its pid; the pid of one that has quit may be used again.
    if (desktop.isRunning(app.pid)) return scriptError("app: pid " + std::to_string(app.pid) + " is already running");
    desktop.addApplication(appSpec(app));
    return {};
  }

  Result apply(const QuitApp& quit) {
    if (auto e = requireRunning("quit", quit.pid)) return e;
    desktop.quitApplication(quit.pid);
    return {};
  }

  Result apply(const SetFrontmost& front) {
    // Dowsel's own pid is allowed here, which is why requireRunning(), which refuses it, is not
    // used. No pid at all is passed on as it is.
    if (front.pid && *front.pid != sim::Desktop::ownPID && !desktop.isRunning(*front.pid)) {
      return notRunning("front", *front.pid);
    }
    desktop.setFrontmost(front.pid);
    return {};
  }

  Result apply(const SetHung& hang) {
    if (auto e = requireRunning(hang.hung ? "hang" : "unhang", hang.pid)) return e;
    desktop.setHung(hang.pid, hang.hung);
    return {};
  }

  Result apply(const SetOwnPolicy& own) {
    desktop.setOwnActivationPolicy(own.policy);
    return {};
  }

  Result apply(const OpenWindow& window) {
    if (auto e = requireRunning("window", window.pid)) return e;
    desktop.openWindow(windowSpec(window));
    if (window.closeButton == CloseButton::none) withoutCloseButton.insert(window.id);
    return {};
  }

  Result apply(const CloseWindow& close) {
    if (auto e = requireOpen("close", close.id)) return e;
    desktop.closeWindow(close.id);
    // The sheet goes with its window; otherwise a later window with the same id would be refused
    // one.
    sheets.erase(close.id);
    return {};
  }

  Result apply(const ClickCloseButton& click) {
    // Asked first, so that a window that has gone is reported as not open, whatever its close
    // button was.
    if (auto e = requireOpen("click-red", click.id)) return e;
    if (auto e = requireCloseButton("click-red", click.id)) return e;
    desktop.clickCloseButton(click.id, click.modifiers);
    return {};
  }

  Result apply(const Click& click) {
    desktop.click(click.at, click.modifiers);
    return {};
  }

  Result apply(const RaiseWindow& raise) {
    if (auto e = requireOpen("raise", raise.id)) return e;
    desktop.raiseWindow(raise.id);
    return {};
  }

  Result apply(const MoveWindow& move) {
    if (auto e = requireOpen("move", move.id)) return e;
    desktop.moveWindow(move.id, move.origin);
    return {};
  }

  Result apply(const ResizeWindow& resize) {
    if (auto e = requireOpen("resize", resize.id)) return e;
    desktop.resizeWindow(resize.id, resize.size);
    return {};
  }

  Result apply(const SetSheet& sheet) {
    const char* command = sheet.present ? "sheet" : "unsheet";
    if (auto e = requireOpen(command, sheet.id)) return e;
    // One sheet at a time, as on a Mac.
    if (sheet.present == sheets.contains(sheet.id)) {
      return scriptError(std::string(command) + ": window " + quote(sheet.id) +
                         (sheet.present ? " already has a sheet" : " has no sheet"));
    }
    if (sheet.present) {
      desktop.addSheet(sheet.id);
      sheets.insert(sheet.id);
    } else {
      desktop.removeSheet(sheet.id);
      sheets.erase(sheet.id);
    }
    return {};
  }

  Result apply(const OverrideAttribute& ax) {
    // Only an application target has its pid checked; the pid of a window or close button target
    // is passed on unexamined.
    if (ax.target.kind == AxTarget::Kind::application && !desktop.hasApplication(ax.target.pid)) {
      return scriptError("ax: no application with pid " + std::to_string(ax.target.pid));
    }
    // An answer for a button that does not exist would silently never be read.
    if (ax.target.kind == AxTarget::Kind::closeButton) {
      if (auto e = requireCloseButton("ax", ax.target.windowID)) return e;
    }
    // A reset comes back as no override and takes the other branch, where `times` plays no part.
    if (const auto answer = attributeOverride(ax.answer)) {
      desktop.overrideAttribute(target(ax.target), ax.attribute, *answer, ax.times);
    } else {
      desktop.resetAttribute(target(ax.target), ax.attribute);
    }
    return {};
  }

  Result apply(const Wait& wait) {
    // Only notes the instant; resume() sees it once this returns and hands it to the caller.
    pause = Pause{desktop.now() + wait.by};
    return {};
  }

  Result apply(const AdvanceTo& at) {
    // Counted from the creation of the playback, not from the start of Dowsel. With the clock at
    // 7.5 s, "at 5" fails as past, "at 10" pauses until 10 s after `startedAt`, and "at 7.5" is
    // allowed and pauses for no time.
    const Duration now = desktop.now() - startedAt;
    if (at.sinceStart < now) {
      return scriptError("at: " + formatSeconds(at.sinceStart) + " s is in the past (the clock is at " +
                         formatSeconds(now) + " s)");
    }
    pause = Pause{startedAt + at.sinceStart};
    return {};
  }

  Result apply(const StepClock& step) {
    desktop.stepTimeOfDay(step.by);
    return {};
  }

  Result apply(const Show& show) {
    std::string text;
    switch (show.what) {
      case Show::What::activity:
        text = activityView(Activity::shared().entries(), *platform::bound().clock);
        break;
      case Show::What::settings: {
        auto settings = readSettings();
        // Only a failed read ends up here. A missing file is passed to settingsView() as an inner
        // none.
        if (!settings) return hostError("show: cannot read " + Config::path());
        text = settingsView(*settings);
        break;
      }
      case Show::What::watchers:
        // Works before Dowsel has started too, and then shows an empty set of watchers instead of
        // failing.
        text = watchersView(delegate ? delegate->engine().watchers() : Engine::Watchers());
        break;
      case Show::What::axCalls:
        text = axCallsView(desktop.accessibilityCallCount());
        break;
      case Show::What::icon:
        if (auto e = requireStarted("show icon")) return e;
        text = iconView(delegate->statusItem()->icon());
        break;
      case Show::What::menu:
        if (auto e = requireStarted("show menu")) return e;
        // The controller is told first, as before a menu opens, so that the rows read next are up
        // to date.
        delegate->statusItem()->menuNeedsUpdate();
        text = menuView(delegate->statusItem()->menu());
        break;
      case Show::What::window:
        if (auto e = requireStarted("show window")) return e;
        // requireStarted() and not requireWindow(): a closed settings window is no error here, and
        // windowView() is given the null.
        text = windowView(delegate->mainWindow());
        break;
      case Show::What::requests:
        if (auto e = requireStarted("show requests")) return e;
        text = requestsView(desktop.requests());
        break;
      case Show::What::clipboard:
        if (auto e = requireStarted("show clipboard")) return e;
        text = clipboardView(desktop.clipboard());
        break;
    }
    print(text);
    return {};
  }

  Result apply(const TraceDesktop&) {
    tracing = true;
    return {};
  }

  Result apply(const ChooseMenuItem& choose) {
    if (auto e = requireStarted("menu-choose")) return e;
    StatusItemController& item = *delegate->statusItem();
    item.menuNeedsUpdate();
    const MenuRow* row = findRow(item.menu(), choose.title);
    // findRow() passes over separators, disabled rows and rows without an action, so this also
    // covers a title that is in the menu but cannot be chosen.
    if (!row) return scriptError("menu-choose: the menu has no enabled item " + quote(choose.title));
    const std::function<void()> action = row->action;  // the rows may be rebuilt while it runs
    action();
    return {};
  }

  Result apply(const ChooseMainMenuItem& choose) {
    if (auto e = requireStarted("main-menu")) return e;
    // The application menu is taken to be the first one; at() throws if there are no menus.
    const MainMenu::Menu& applicationMenu = delegate->mainMenu().menus.at(0);
    for (const MainMenu::Item& item : applicationMenu.items) {
      if (!item.isSeparator() && item.title == choose.title) {
        delegate->perform(item);
        return {};
      }
    }
    return scriptError("main-menu: the application menu has no item " + quote(choose.title));
  }

  Result apply(const SelectTab& tab) {
    if (auto e = requireWindow("tab")) return e;
    delegate->mainWindow()->select(tab.id);
    return {};
  }

  Result apply(const CloseSettingsWindow&) {
    if (auto e = requireWindow("close-window")) return e;
    // Traced before the controller is told, so this line comes ahead of whatever the closing sets
    // off.
    trace("window closed");
    delegate->mainWindow()->windowWillClose();
    return {};
  }

  Result apply(const Reopen&) {
    if (auto e = requireStarted("reopen")) return e;
    desktop.reopen();
    return {};
  }

  Result apply(const SecondCopy&) {
    if (auto e = requireStarted("second-copy")) return e;
    // `delegate` is left alone, so the commands that follow still act on the first copy.
    desktop.runSecondCopy([](const platform::Platform& platform) {
      AppDelegate::install(platform, {})->applicationDidFinishLaunching();
    });
    return {};
  }

  Result apply(const UseControl& use) {
    if (auto e = requireWindow("ui")) return e;
    MainWindowController& window = *delegate->mainWindow();
    // A control can be used only while its tab is selected, as a user could not reach it
    // otherwise. With the apps tab up, a use of live fails with "that control is on the general
    // tab, not on apps".
    const auto onTab = [&](const char* tab) -> Result {
      if (window.selectedTab() == tab) return {};
      return scriptError("ui: that control is on the " + std::string(tab) + " tab, not on " + window.selectedTab());
    };
    switch (use.kind) {
      case UseControl::Kind::live:
        if (auto e = onTab("general")) return e;
        window.toggleLive(use.on);
        return {};
      case UseControl::Kind::mode:
        if (auto e = onTab("general")) return e;
        window.changeQuitMode(use.choice);
        return {};
      case UseControl::Kind::escape:
        if (auto e = onTab("general")) return e;
        window.changeEscape(use.choice);
        return {};
      case UseControl::Kind::login:
        if (auto e = onTab("general")) return e;
        window.toggleLoginItem(use.on);
        return {};
      case UseControl::Kind::neverQuit: {
        if (auto e = onTab("apps")) return e;
        const auto& rows = window.appRows();
        const auto row =
            std::find_if(rows.begin(), rows.end(), [&](const AppRow& r) { return r.bundleID == use.text; });
        if (row == rows.end()) return scriptError("ui never-quit: no row for " + quote(use.text));
        // Kept apart from the missing row, so the script's author learns whether the app is absent
        // or its box cannot be ticked.
        if (!row->boxEnabled()) return scriptError("ui never-quit: the box of " + quote(use.text) + " is disabled");
        window.toggleExclusion(use.text, use.on);
        return {};
      }
      case UseControl::Kind::addApp:
        if (auto e = onTab("apps")) return e;
        // The choice has to be in place before addApp() runs, as the command has no later chance
        // to give it.
        desktop.setOpenPanelChoice(use.paths);
        window.addApp();
        return {};
      case UseControl::Kind::button: {
        // Only the selected tab's buttons are looked through, so no onTab() check is needed. The
        // first button with the title decides, even when it is disabled.
        for (const MainWindowController::Button& button : window.buttons(window.selectedTab())) {
          if (button.title != use.text) continue;
          if (!button.enabled) return scriptError("ui button: " + quote(use.text) + " is disabled");
          button.action();
          return {};
        }
        return scriptError("ui button: no button " + quote(use.text) + " on the " + window.selectedTab() + " tab");
      }
    }
    return {};
  }

  Result apply(const SetOwnInfo& info) {
    desktop.setOwnBundleInfo(info.key, info.value);
    return {};
  }

  Result apply(const SetSystem& system) {
    desktop.setOperatingSystem({"macOS", system.major, system.minor, system.patch, system.machine});
    return {};
  }

  Result apply(const SetLoginItemStatus& login) {
    desktop.setLoginItemStatus(loginStatus(login.status));
    return {};
  }

  Result apply(const SetLoginItemFailure& login) {
    desktop.setLoginItemFailure(login.description);
    return {};
  }

  Result apply(const SetUpdateServer& server) {
    // The optional status picks the meaning of the text: with one it belongs to a reply, without
    // one to a failure.
    if (server.status) {
      desktop.setServerReply(*server.status, server.text, server.after);
    } else {
      desktop.setServerFailure(server.text, server.after);
    }
    return {};
  }

  Result apply(const DeclareBundle& bundle) {
    desktop.addBundle(bundle.path, bundle.bundleID);
    return {};
  }

  Result apply(const AnswerAlert& answer) {
    desktop.setAlertAnswer(answer.button);
    return {};
  }

  Result requireStarted(const char* command) const {
    if (!delegate) return scriptError(std::string(command) + ": Dowsel has not started");
    return {};
  }

  Result requireWindow(const char* command) const {
    // Must come first, as the window is reached through the delegate, which is null until Dowsel
    // starts.
    if (auto e = requireStarted(command)) return e;
    if (!delegate->mainWindow()) return scriptError(std::string(command) + ": the settings window is not open");
    return {};
  }

  // The file's text, none inside when there is no file; none at all when it cannot be read.
  std::optional<std::optional<std::string>> readSettings() const {
    const fs::path path = Config::path();
    std::error_code ec;
    if (!fs::exists(path, ec)) {
      // A missing file leaves the error code clear; it is set when the question itself failed, for
      // instance because a folder may not be searched.
      if (ec) return std::nullopt;
      return std::optional<std::string>();
    }
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    // Tests the input stream on purpose. Copying an empty file sets the failure flag on `text`,
    // not on `file`, so an empty file is read as empty text, while one that did not open is caught
    // here.
    if (!file) return std::nullopt;
    return std::optional<std::string>(text.str());
  }

  static Result removeFile(const char* command, const fs::path& path) {
    std::error_code ec;
    // Removing a file that is not there sets no error, so deleting twice is fine.
    fs::remove(path, ec);
    if (ec) return hostError(std::string(command) + ": cannot delete " + path.string() + ": " + ec.message());
    return {};
  }

  static Result ownProcess(const char* command) {
    return scriptError(std::string(command) + ": pid " + std::to_string(sim::Desktop::ownPID) +
                       " is Dowsel's own process");
  }

  static Result notRunning(const char* command, ProcessId pid) {
    return scriptError(std::string(command) + ": no application with pid " + std::to_string(pid) + " is running");
  }

  Result requireRunning(const char* command, ProcessId pid) const {
    // Tested before isRunning(), so that Dowsel's own pid gets its own message whatever the
    // desktop says of it.
    if (pid == sim::Desktop::ownPID) return ownProcess(command);
    if (!desktop.isRunning(pid)) return notRunning(command, pid);
    return {};
  }

  Result requireCloseButton(const char* command, const std::string& id) const {
    // Only windows noted as having no button are refused. An id that was never opened passes, so
    // callers that need an open window ask requireOpen() first.
    if (withoutCloseButton.contains(id)) {
      return scriptError(std::string(command) + ": window " + quote(id) + " has no close button");
    }
    return {};
  }

  Result requireOpen(const char* command, const std::string& id) const {
    if (!desktop.hasWindow(id)) return scriptError(std::string(command) + ": window " + quote(id) + " is not open");
    return {};
  }

  sim::Desktop& desktop;
  const Script script;
  const Host host;
  // The zero point of the at command's times.
  const platform::Instant startedAt;
  // Equal to the number of commands once the playback has ended.
  std::size_t next = 0;        // the command to carry out next
  std::optional<Pause> pause;  // set by the wait or at just carried out
  bool paused = false;         // the last command run was that wait or at
  // Null until the script starts Dowsel; the commands that need it go through requireStarted() or
  // requireWindow().
  std::unique_ptr<AppDelegate> delegate;
  std::set<std::string> sheets;  // windows with a sheet up
  std::set<std::string> withoutCloseButton;
  // No command turns it off again.
  bool tracing = false;
};

Playback::Playback(sim::Desktop& desktop, Script script, Host host)
    : state_(std::make_unique<State>(desktop, std::move(script), std::move(host))) {}

Playback::~Playback() = default;

Outcome Playback::resume() { return state_->resume(); }

// Lets the owner add a line of its own in order with the desktop's; like those, it is dropped
// until tracing is on.
void Playback::trace(const std::string& line) { state_->trace(line); }

}  // namespace dowsel::replay
