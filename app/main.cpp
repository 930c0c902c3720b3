// dowsel: Dowsel in the system tray, over the real X11 desktop, or over a live simulated Mac desktop shown in the
// playground.

#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QMenu>
#include <QScreen>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

#include "applications_folder.h"
#include "command_line.h"
#include "desktop_platform.h"
#include "platform/build_info.h"
#include "platform/posix/standard_error.h"
#include "platform/posix/temporary_folder.h"
#include "platform/qt/terminate_signals.h"
#include "platform/qt/x11_event_source.h"
#include "platform/x11/connection.h"
#include "platform/x11/desktop.h"
#include "script/script_file.h"
#include "script/script_parser.h"
#include "shell/app_delegate.h"
#include "ui/images.h"
#include "ui/main_menu.h"
#include "ui/playground/playground.h"
#include "ui/playground/script_player.h"
#include "ui/status_menu.h"
#include "ui/views.h"

namespace {

namespace fs = std::filesystem;
using namespace dowsel;

// Cannot make sure it is the only copy, the running copy was not reached, a script has no temporary home, or the
// X server went away.
constexpr int exitFailure = 1;
constexpr int exitUsage = 2;

std::string existing(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec) ? path.string() : std::string();
}

fs::path self() {
  std::error_code ec;
  return fs::read_symlink("/proc/self/exe", ec);
}

// What "Start at login" starts: the installed program when there is one, else this very one.
std::string programPath() {
  if (std::string installed = existing(DOWSEL_INSTALLED_PROGRAM); !installed.empty()) return installed;
  return self().string();
}

// The menu-bar images: installed beside the program, or in the build tree.
std::string resourceFolder() {
  if (std::string installed = existing(self().parent_path().parent_path() / "share/dowsel"); !installed.empty()) {
    return installed;
  }
  return DOWSEL_RESOURCE_DIR;
}

// A script to play, read and parsed before anything starts; none and a message when it cannot be.
std::optional<replay::Script> readScript(const std::string& file, std::string& problem) {
  const std::optional<std::string> text = replay::readScriptFile(file, problem);
  if (!text) return std::nullopt;
  replay::ParseResult parsed = replay::parseScript(*text, file);
  for (const replay::ScriptError& error : parsed.errors) problem += error.text() + "\n";
  if (!parsed.errors.empty()) return std::nullopt;
  return std::move(parsed.script);
}

// The real desktop, when this session is an X11 desktop Dowsel can watch; else none and why not.
std::unique_ptr<platform::x11::X11Desktop> openRealDesktop(std::string& problem) {
  if (auto wayland = platform::x11::waylandSession(std::getenv("WAYLAND_DISPLAY"), std::getenv("XDG_SESSION_TYPE"))) {
    problem = std::move(*wayland);
    return nullptr;
  }
  platform::x11::X11Desktop::Options options;
  options.ownPID = static_cast<platform::ProcessId>(::getpid());
  options.quitOverBus = platform::qt::quitOverSessionBus;
  return platform::x11::X11Desktop::open(std::move(options), problem);
}

// The tray's view of the icon, and the playground's menu-bar dot, drawn alike.
class IconOnTwoScreens final : public StatusItemView {
 public:
  IconOnTwoScreens(std::unique_ptr<StatusItemView> tray, StatusItemController& item, playground::DesktopView& view)
      : tray_(std::move(tray)), item_(item), view_(view) {}
  void redrawIcon() override {
    if (tray_) tray_->redrawIcon();
    view_.setDowselActive(item_.icon().active);
  }

 private:
  std::unique_ptr<StatusItemView> tray_;
  StatusItemController& item_;
  playground::DesktopView& view_;
};

// Ends the program, as Quit does, when the window it watches is closed.
class ClosingEndsProgram final : public QObject {
 public:
  explicit ClosingEndsProgram(platform::Application& application) : application_(application) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Close) application_.terminate();
    return QObject::eventFilter(watched, event);
  }

 private:
  platform::Application& application_;
};

}  // namespace

int main(int argc, char** argv) {
  const app::Command command = app::parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (std::holds_alternative<app::ShowHelp>(command)) {
    std::cout << app::usage;
    return 0;
  }
  if (std::holds_alternative<app::ShowVersion>(command)) {
    std::cout << "dowsel " << platform::buildinfo::version << " (build " << platform::buildinfo::build << ")\n";
    return 0;
  }
  if (const auto* error = std::get_if<app::UsageError>(&command)) {
    std::cerr << "dowsel: " << error->message << "\n" << app::usage;
    return exitUsage;
  }
  const app::Launch& launch = std::get<app::Launch>(command);
  std::optional<replay::Script> script;
  if (launch.play) {
    std::string problem;
    script = readScript(*launch.play, problem);
    if (!script) {
      std::cerr << "dowsel: " << problem << (problem.ends_with('\n') ? "" : "\n");
      return exitUsage;
    }
  }

  // Never a silent switch to the simulation: without a desktop to watch, say so.
  std::unique_ptr<platform::x11::X11Desktop> realDesktop;
  if (!launch.playground) {
    std::string problem;
    realDesktop = openRealDesktop(problem);
    if (!realDesktop) {
      std::cerr << "dowsel: " << problem << " — run dowsel --playground to try it on a simulated desktop\n";
      return exitUsage;
    }
    if (!realDesktop->windowManagerRuns()) {
      std::cerr << "dowsel: no window manager runs on this display yet (_NET_SUPPORTING_WM_CHECK is not set): "
                   "nothing is quit until one does\n";
    }
  }

  // A played script starts, as every session does, with no settings and no log: its own home, not the user's.
  std::unique_ptr<platform::posix::TemporaryFolder> playedHome;
  platform::posix::Environment environment = platform::posix::Environment::fromProcess();
  if (script) {
    try {
      playedHome = std::make_unique<platform::posix::TemporaryFolder>("dowsel-play");
    } catch (const std::exception& e) {
      std::cerr << "dowsel: cannot make a temporary home for the script (is TMPDIR a folder?): " << e.what() << "\n";
      return exitFailure;
    }
    environment = {playedHome->path(), std::nullopt, std::nullopt, std::nullopt};
  }

  QApplication application(argc, argv);
  QApplication::setApplicationName("Dowsel");
  // The program lives in the tray: closing its settings window never ends it.
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setWindowIcon(QIcon(ui::applicationIcon(256, 1)));
  const app::DesktopFolders folders{
      environment,        programPath(), resourceFolder(), app::applicationsFolderPath(environment),
      script.has_value(), launch.speed,  realDesktop.get()};
  app::DesktopPlatform desktop(folders);
  if (const std::optional<std::string>& problem = desktop.startProblem()) {
    std::cerr << "dowsel: cannot make sure this is the only copy: " << *problem << "\n";
    return exitFailure;
  }

  playground::Playground playground(desktop.desktop());
  platform::posix::StandardErrorStream standardError;
  playground::LogViewStream console(playground.log(), standardError);
  if (realDesktop) {
    desktop.setStandardError(standardError);
  } else {
    desktop.setStandardError(console);
  }
  platform::bind(desktop.platform());
  const platform::qt::TerminateSignals endingSignals(desktop.application());
  std::unique_ptr<platform::qt::X11EventSource> realEvents;
  if (realDesktop) {
    // Ends the program as Qt's xcb platform does when its own connection breaks, with the same line and status:
    // on any platform, whichever of the two connections is found broken first, the program ends alike.
    realEvents = std::make_unique<platform::qt::X11EventSource>(*realDesktop, [&desktop](int error) {
      std::cerr << "The X11 connection broke (error " << error << "). Did the X11 server die?" << std::endl;
      desktop.application().terminate();  // the program's last words
      std::exit(exitFailure);
    });
  } else {
    app::furnishApplicationsFolder(desktop.desktop(), folders.applicationsFolder, playground.apps().catalogue());
  }

  // The views: Qt's, with the menu-bar dot mirrored on the playground, whose own menu bar opens the same menu
  // where no system tray exists.
  Views views = ui::makeViews(platform::joinPath(desktop.platform().files->logsDirectory(), "Dowsel-state.ini"));
  StatusItemController* statusItem = nullptr;
  if (!realDesktop) {
    views.statusItem = [tray = views.statusItem, &playground, &statusItem](StatusItemController& item) {
      statusItem = &item;
      return std::make_unique<IconOnTwoScreens>(tray(item), item, playground.desktopView());
    };
  }
  QMenu playgroundMenu;
  QObject::connect(&playground.desktopView(), &playground::DesktopView::openDowselMenu, &playground, [&](QPoint at) {
    if (!statusItem) return;
    if (playgroundMenu.isEmpty()) ui::attachStatusMenu(playgroundMenu, *statusItem);
    playgroundMenu.popup(at);
  });
  // While Dowsel is frontmost, the playground's menu bar opens its main menu, as a Mac's would. The delegate,
  // the program's or a played script's, lasts until the event loop has ended.
  AppDelegate* running = nullptr;
  QMenu mainMenu;
  QObject::connect(&playground.desktopView(), &playground::DesktopView::openDowselMainMenu, &playground,
                   [&](QPoint at) {
                     if (!running) return;
                     if (mainMenu.isEmpty()) {
                       ui::fillMainMenu(mainMenu, running->mainMenu(),
                                        [&running](const MainMenu::Item& item) { running->perform(item); });
                     }
                     mainMenu.popup(at);
                   });
  // The playground is the desktop Dowsel runs on: closing it ends the program, the way Quit does.
  ClosingEndsProgram closing(desktop.application());
  playground.installEventFilter(&closing);
  desktop.application().setDesktopWindow(playground);

  const auto startDowsel = [&desktop, &views, &running] {
    std::unique_ptr<AppDelegate> delegate = AppDelegate::install(desktop.platform(), views);
    running = delegate.get();
    delegate->applicationDidFinishLaunching();
    return delegate;
  };
  std::unique_ptr<AppDelegate> delegate;
  std::unique_ptr<playground::ScriptPlayer> player;
  if (script) {
    player = std::make_unique<playground::ScriptPlayer>(
        desktop.desktop(), std::move(*script),
        replay::Playback::Host{startDowsel,
                               [&playground](std::string_view text) { playground.log().post(std::string(text)); }});
    QObject::connect(player.get(), &playground::ScriptPlayer::finished, &playground,
                     [&playground](const QString& error) {
                       playground.log().post(error.isEmpty() ? "(the script has ended)\n"
                                                             : ("(the script stopped: " + error + ")\n").toStdString());
                     });
    QTimer::singleShot(0, player.get(), [&player] { player->start(); });
  } else {
    if (!realDesktop) playground.apps().launchAll();
    QTimer::singleShot(0, [&] {
      delegate = startDowsel();
      desktop.onReopen([&delegate] { delegate->applicationShouldHandleReopen(false); });
    });
  }
  // A second copy only hands over: it shows nothing of its own. On the real desktop there is no playground.
  if (!realDesktop && (!desktop.instance() || !desktop.instance()->isAnotherCopyRunning())) {
    if (const QScreen* screen = QApplication::primaryScreen()) {
      playground.resize(playground.fittingSize(screen->availableSize()));
    }
    playground.show();
  }
  const int status = QApplication::exec();
  desktop.onReopen({});
  // The program's objects go first, with every service still there for their last words; then the platform shuts
  // down while the playground and the console it writes the log to still stand.
  player.reset();
  delegate.reset();
  realEvents.reset();
  int result = status;
  // A second copy has logged nothing: this line is all the user sees of it.
  if (const std::optional<bool> asked = desktop.instance() ? desktop.instance()->askedOther() : std::nullopt) {
    if (*asked) {
      std::cerr << "dowsel: Dowsel is already running: asked it to show its settings window\n";
    } else {
      std::cerr << "dowsel: Dowsel is already running, but the request to show its settings window did not reach it\n";
      result = exitFailure;
    }
  }
  desktop.shutDown();
  return result;
}
