/*
 * Builds a private X11 desktop for one benchmark: a virtual server, a window manager, a grid of
 * bare client windows, optionally one app on its own session bus, then the X11 backend with an
 * engine on top. The constructor runs these steps in order, since each needs what the one before
 * left in display_, sessionBus_ or windows_, and a failed step ends it early. Waiting is done by
 * polling: on the scene's own connection_ until the backend is open, then through runUntil, which
 * also drives the backend and the simulated timers. The destructor takes everything down from the
 * engine back to the server.
 */
#include "x11_scene.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/config.h"
#include "core/log.h"

extern char** environ;

namespace dowsel::bench {
namespace {

// Client windows 80 × 40 in cells 96 × 100: their frames, and so their close buttons, never touch.
constexpr int cellWidth = 96;
constexpr int cellHeight = 100;
// Twenty cells of 96 fill the 1920 pixels of the screen that startServer asks for, so a wider cell
// or another column needs a wider screen.
constexpr int columns = 20;

// Its output goes to `output` when given, else nowhere.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment, int output = -1) {
  // The pointers reach into the caller's strings, which outlive the call; both arrays must end in
  // a null pointer.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> env;
  // This list replaces our environment rather than adding to it, so the child sees only the
  // variables named by the caller.
  for (const std::string& e : environment) env.push_back(const_cast<char*>(e.c_str()));
  env.push_back(nullptr);
  pid_t pid = -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (output >= 0) {
    posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // posix_spawnp returns the error number itself, 0 for success; callers see -1 when the start
  // failed.
  const int failed = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  return failed == 0 ? pid : -1;
}

// The first line the descriptor gives that starts with `prefix`, within the time; empty when none came.
std::string lineStartingWith(int fd, const std::string& prefix, std::chrono::milliseconds limit) {
  // One deadline covers all the lines read, so a program that keeps printing other lines can't
  // extend the wait.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::string line;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd ready{fd, POLLIN, 0};
    char c = 0;
    // Reading byte by byte leaves whatever follows the newline in the pipe. A closed pipe makes
    // read return 0, so a child that exits early ends the wait at once instead of using up the
    // limit.
    if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) != 1 || ::read(fd, &c, 1) != 1) {
      return {};
    }
    if (c != '\n') {
      line += c;
    } else if (line.starts_with(prefix)) {
      return line;
    } else {
      line.clear();
    }
  }
}

void end(pid_t pid) {
  // The -1 of a failed spawn must not reach kill, where 0 means our own process group and -1 every
  // process we may signal.
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
}

}  // namespace

X11Scene::X11Scene(int windows, const std::string& drawingApp) : home_("dowsel-x11-bench") {
  if (!startServer() || !openWindows(windows)) return;
  if (!drawingApp.empty() && !startDrawingApp(drawingApp)) return;
  // The simulated desktop follows the real clock and supplies the platform's base, its clock and
  // run loop among it; fill then puts the X11 backend's parts into that copy before it is bound.
  simulated_ = std::make_unique<platform::sim::Desktop>(home_.path());
  simulated_->followRealTime(clock_, [] {});
  platform::x11::X11Desktop::Options options;
  options.display = display_.c_str();
  options.dataFolders = {};
  options.sessionBus = sessionBus_;
  x11_ = platform::x11::X11Desktop::open(std::move(options), problem_);
  if (!x11_) return;
  platform_ = simulated_->platform();
  x11_->attach(*platform_.clock, *platform_.runLoop);
  x11_->fill(platform_);
  platform::bind(platform_);
  std::filesystem::create_directories(std::filesystem::path(Config::path()).parent_path());
  // Written before the engine is created, so that it starts from these settings.
  std::ofstream(Config::path(), std::ios::binary | std::ios::trunc) << "live = false\narm = *\n";
  engine_ = Engine::create(platform_);
  engine_->start();
  std::vector<platform::ProcessId> apps;
  // The grid's windows are opened by this process, so the engine should watch them under our own
  // pid. With no windows and no app the list is empty and the wait below ends at once.
  if (windows > 0) apps.push_back(static_cast<platform::ProcessId>(::getpid()));
  if (drawingApp_ > 0) apps.push_back(static_cast<platform::ProcessId>(drawingApp_));
  const auto attached = [&] {
    return std::all_of(apps.begin(), apps.end(),
                       [&](platform::ProcessId pid) { return engine_->watchers().contains(pid); });
  };
  if (!runUntil(attached, 5000)) problem_ = "the engine did not attach";
  // The drawn title bar's button comes from AT-SPI a moment after adoption; the engine then caches it.
  const auto engineCachesDrawnButton = [&] {
    // startDrawingApp adds its window after the grid's, so the last entry is the app's. The probe
    // lies one pixel inside the button's corner: a button at (100, 40) is tried at (101, 41).
    const auto* managed = x11_->mirror().find(windows_.back());
    const auto button = managed != nullptr ? x11_->closeButtonOf(*managed) : std::nullopt;
    const auto watcher = engine_->watchers().find(static_cast<platform::ProcessId>(drawingApp_));
    return button && watcher != engine_->watchers().end() &&
           watcher->second->closeButtonHit({button->origin.x + 1, button->origin.y + 1}).has_value();
  };
  if (problem_.empty() && drawingApp_ > 0 && !runUntil(engineCachesDrawnButton, 5000)) {
    problem_ = "the drawn title bar's close button was not read (is at-spi2-core installed?)";
  }
  Log::shared().flush();
}

X11Scene::~X11Scene() {
  Log::shared().flush();
  // The engine goes first, while the platform it uses is still bound; the backend goes before the
  // simulated desktop whose clock and run loop it was attached to.
  engine_.reset();
  if (simulated_) platform::unbind(platform_);
  x11_.reset();
  simulated_.reset();
  end(drawingApp_);
  end(sessionBusDaemon_);
  if (connection_ != nullptr) xcb_disconnect(connection_);
  end(windowManager_);
  end(server_);
}

bool X11Scene::startServer() {
  int fds[2];
  // A plain pipe without close-on-exec, because Xvfb must inherit the descriptor whose number it
  // gets as -displayfd.
  if (::pipe(fds) != 0) return false;
  server_ = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"},
                  {"PATH=/usr/bin:/bin"});
  ::close(fds[1]);
  if (server_ < 0) {
    ::close(fds[0]);
    problem_ = "no Xvfb (scripts/install-deps.sh installs it)";
    return false;
  }
  // Xvfb picks a free display and writes its number once it is ready, so this read also waits for
  // the server: "99" and a newline give the display ":99".
  std::string number;
  pollfd ready{fds[0], POLLIN, 0};
  char c = 0;
  while (::poll(&ready, 1, 5000) == 1 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  ::close(fds[0]);
  if (number.empty()) {
    problem_ = "Xvfb did not start";
    return false;
  }
  display_ = ":" + number;
  windowManager_ = spawn({"openbox"}, {"PATH=/usr/bin:/bin", "DISPLAY=" + display_, "HOME=" + home_.path()});
  connection_ = xcb_connect(display_.c_str(), nullptr);
  if (windowManager_ < 0 || xcb_connection_has_error(connection_) != 0) {
    problem_ = "no openbox (scripts/install-deps.sh installs it)";
    return false;
  }
  return true;
}

// Returns true as soon as the condition holds, false once the time is up. The poll is cut to 50 ms
// so that timers due in the simulated desktop run even when X sends nothing.
bool X11Scene::runUntil(const std::function<bool()>& condition, int milliseconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    pollfd fd{x11_ ? x11_->fileDescriptor() : xcb_get_file_descriptor(connection_), POLLIN, 0};
    ::poll(&fd, 1, 50);
    if (x11_) {
      x11_->dispatch();
      simulated_->runDue();
    }
  }
  return true;
}

bool X11Scene::openWindows(int count) {
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
  // The window manager is up once it names its check window.
  const char checkName[] = "_NET_SUPPORTING_WM_CHECK";
  const char listName[] = "_NET_CLIENT_LIST";
  // The 0 has the server create the name if it doesn't exist yet, so both atoms are valid before
  // openbox has set either property.
  auto* check =
      xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, std::strlen(checkName), checkName), nullptr);
  auto* list =
      xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, std::strlen(listName), listName), nullptr);
  const xcb_atom_t checkAtom = check->atom, listAtom = list->atom;
  std::free(check);
  std::free(list);
  const std::uint32_t rootEvents = XCB_EVENT_MASK_PROPERTY_CHANGE;
  // Property changes on the root window wake the poll in waitFor when openbox updates its lists.
  xcb_change_window_attributes(connection_, screen->root, XCB_CW_EVENT_MASK, &rootEvents);
  const auto listed = [&](xcb_atom_t atom) {
    auto* reply = xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, screen->root, atom, XCB_ATOM_WINDOW, 0, 4096), nullptr);
    // The length is in bytes and a window id takes four: 200 windows give 800 / 4 = 200. A
    // property not set yet counts as 0.
    const int n = reply != nullptr ? xcb_get_property_value_length(reply) / 4 : 0;
    std::free(reply);
    return n;
  };
  const auto waitFor = [&](const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      // Fetching a reply can already move events into xcb's queue, where poll doesn't see them;
      // the 100 ms timeout has the condition checked again anyway. The events are only drained,
      // since the condition reads the property afresh.
      pollfd fd{xcb_get_file_descriptor(connection_), POLLIN, 0};
      ::poll(&fd, 1, 100);
      while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) std::free(event);
    }
    return true;
  };
  if (!waitFor([&] { return listed(checkAtom) > 0; }, std::chrono::seconds(10))) {
    problem_ = "openbox did not start";
    return false;
  }
  for (int i = 0; i < count; ++i) {
    const xcb_window_t window = xcb_generate_id(connection_);
    // Window 0 lands at (4, 30), window 21 at (100, 130) and window 199 at (1828, 930), still
    // wholly on the 1920 × 1080 screen.
    const auto x = static_cast<std::int16_t>((i % columns) * cellWidth + 4);
    const auto y = static_cast<std::int16_t>((i / columns) * cellHeight + 30);
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, screen->root, x, y, 80, 40, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    // WM_CLASS holds two null-terminated strings, so sizeof, which counts the closing null too,
    // gives the right 12 bytes.
    const char className[] = "bench\0Bench";
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        sizeof className, className);
    // Where the benchmark asked: openbox honours a position the user gave.
    const std::uint32_t hints[18] = {1u | 2u, 0, 0, 0, 0};
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS,
                        32, 18, hints);
    xcb_map_window(connection_, window);
    windows_.push_back(window);
  }
  xcb_flush(connection_);
  // openbox names its check window a moment before it manages what is mapped: what it missed is mapped again.
  for (int attempt = 0; attempt < 10; ++attempt) {
    // The count must match exactly, so no other program may have a managed window yet; the drawing
    // app is started only after this.
    if (waitFor([&] { return listed(listAtom) == count; }, std::chrono::milliseconds(500))) return true;
    for (const xcb_window_t window : windows_) {
      xcb_unmap_window(connection_, window);
      xcb_map_window(connection_, window);
    }
    xcb_flush(connection_);
  }
  problem_ = "openbox managed " + std::to_string(listed(listAtom)) + " of " + std::to_string(count) + " windows";
  return false;
}

bool X11Scene::startDrawingApp(const std::string& program) {
  const std::string runtime = home_ / "runtime";
  std::filesystem::create_directory(runtime);
  // The XDG rules want the runtime folder open to its owner alone.
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  const std::vector<std::string> environment = {"PATH=/usr/bin:/bin", "DISPLAY=" + display_, "HOME=" + home_.path(),
                                                "XDG_RUNTIME_DIR=" + runtime};
  int fds[2];
  // Close-on-exec keeps the pipe's original ends out of the child; the copy that spawn makes as
  // its standard output stays open. Once we close our writing end, the child's exit shows as end
  // of file.
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  sessionBusDaemon_ =
      spawn({"dbus-daemon", "--session", "--nofork", "--print-address=1", "--address=unix:path=" + runtime + "/bus"},
            environment, fds[1]);
  ::close(fds[1]);
  // The bus must have printed its address before the app starts, since the app gets it through its
  // environment.
  sessionBus_ = sessionBusDaemon_ > 0 ? lineStartingWith(fds[0], "unix:", std::chrono::seconds(5)) : "";
  ::close(fds[0]);
  if (sessionBus_.empty()) {
    problem_ = "no session bus (dbus-daemon did not start)";
    return false;
  }
  std::vector<std::string> appEnvironment = environment;
  appEnvironment.insert(appEnvironment.end(),
                        {"DBUS_SESSION_BUS_ADDRESS=" + sessionBus_, "GDK_BACKEND=x11", "GSETTINGS_BACKEND=memory"});
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  drawingApp_ = spawn({program}, appEnvironment, fds[1]);
  ::close(fds[1]);
  const std::string shown = drawingApp_ > 0 ? lineStartingWith(fds[0], "window ", std::chrono::seconds(10)) : "";
  ::close(fds[0]);
  if (shown.empty()) {
    problem_ = program + " showed no window";
    return false;
  }
  // The app prints its window's id in decimal after the seven characters of "window ": "window
  // 4194307" gives 4194307.
  windows_.push_back(static_cast<xcb_window_t>(std::stoul(shown.substr(7))));
  return true;
}

// A window that the mirror lacks or that has no known close button is left out, so the result can
// be shorter than windows_; the click benchmark compares the two sizes to notice that.
std::vector<platform::Rect> X11Scene::cachedFrames() const {
  std::vector<platform::Rect> frames;
  for (const xcb_window_t window : windows_) {
    const auto* managed = x11_->mirror().find(window);
    if (managed == nullptr) continue;
    if (const auto button = x11_->closeButtonOf(*managed)) frames.push_back(button->insetBy(-2, -2));
  }
  return frames;
}

// Halfway across the first window and 10 pixels above its bottom edge, away from the title bar: a
// frame of 80 × 60 at (4, 30) gives (44, 80). Needs a scene that was set up without a problem and
// has at least one window.
platform::Point X11Scene::insideAWindow() const {
  const auto* managed = x11_->mirror().find(windows_.front());
  const platform::Rect frame = managed->frameRect;
  return {frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height - 10};
}

}  // namespace dowsel::bench
