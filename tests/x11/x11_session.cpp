#include "x11_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "window_managers.h"
#include "x11_truth.h"

namespace dowsel::testing::x11 {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

// How long the server and the window manager may take to come up on a loaded machine.
constexpr auto kStartBound = 10s;
constexpr char kCookieName[] = "MIT-MAGIC-COOKIE-1";
// Set on the check window of an openbox being restarted.
constexpr char kReplacedMark[] = "_DOWSEL_TEST_REPLACED_MANAGER";

std::string searchPath() {
  const char* path = std::getenv("PATH");
  return path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
}

std::optional<std::string> findProgram(const std::string& name) {
  std::stringstream dirs(searchPath());
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    fs::path candidate = fs::path(dir.empty() ? "." : dir) / name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return std::nullopt;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeFile(const std::string& path, const std::string& contents) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << contents;
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

// An Xauthority file with one entry for any display (FamilyWild), so that the cookie need not know the display
// number the server will choose.
std::string authorityFile(const std::string& cookie) {
  auto counted = [](const std::string& bytes) {
    std::string out;
    out += static_cast<char>(bytes.size() >> 8);
    out += static_cast<char>(bytes.size() & 0xff);
    return out + bytes;
  };
  std::string entry = "\xff\xff";  // FamilyWild
  entry += counted("") + counted("") + counted(kCookieName) + counted(cookie);
  return entry;
}

// Display numbers are tried from a place that depends on the pid, so that tests started together rarely race
// for the same one.
int firstCandidate() { return 200 + getpid() % 700; }
int nextCandidate(int n) { return n >= 999 ? 200 : n + 1; }

std::string socketName(int display) { return "/tmp/.X11-unix/X" + std::to_string(display); }

// The inode of the listening abstract socket of that display in this network namespace, or 0.
unsigned long abstractListener(int display) {
  std::ifstream table("/proc/net/unix");
  std::string line, wanted = "@" + socketName(display);
  std::getline(table, line);  // the header
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, refs, protocol, flags, type, state, path;
    unsigned long inode = 0;
    fields >> slot >> refs >> protocol >> flags >> type >> state >> inode >> path;
    if (path == wanted && flags == "00010000") return inode;  // __SO_ACCEPTCON: listening
  }
  return 0;
}

bool displayInUse(int display) {
  return access(("/tmp/.X" + std::to_string(display) + "-lock").c_str(), F_OK) == 0 ||
         access(socketName(display).c_str(), F_OK) == 0 || abstractListener(display) != 0;
}

bool ownsAbstractSocket(pid_t pid, int display) {
  unsigned long inode = abstractListener(display);
  if (inode == 0) return false;
  std::string wanted = "socket:[" + std::to_string(inode) + "]";
  std::error_code error;
  for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    std::error_code ignored;
    if (fs::read_symlink(fd.path(), ignored).string() == wanted) return true;
  }
  return false;
}

int remainingMs(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

}  // namespace

std::unique_ptr<X11Session> X11Session::start(const Options& options, Unavailable* unavailable) {
  auto xvfb = findProgram("Xvfb");
  if (!xvfb) {
    if (unavailable)
      unavailable->reason = "no X server can start here: Xvfb is not installed (scripts/install-deps.sh)";
    return nullptr;
  }
  std::unique_ptr<X11Session> session(new X11Session());
  X11Session& s = *session;
  s.folder_ = std::make_unique<platform::posix::TemporaryFolder>("dowsel-x11");
  const auto& root = s.folder_->path();
  s.home_ = *s.folder_ / "home";
  s.runtimeDir_ = *s.folder_ / "runtime";
  s.configHome_ = s.home_ + "/.config";
  for (const auto& dir : {s.home_, s.configHome_, s.home_ + "/.cache", s.home_ + "/.local/share", s.runtimeDir_})
    fs::create_directories(dir);
  chmod(s.runtimeDir_.c_str(), 0700);
  for (const auto& [path, contents] : options.configFiles) {
    const fs::path file = fs::path(s.configHome_) / path;
    fs::create_directories(file.parent_path());
    writeFile(file, contents);
  }

  std::string& cookie = s.cookie_;
  cookie.assign(16, '\0');
  if (getrandom(cookie.data(), cookie.size(), 0) != static_cast<ssize_t>(cookie.size()))
    throw std::runtime_error("no random bytes for the X cookie");
  s.authority_ = root + "/Xauthority";
  writeFile(s.authority_, authorityFile(cookie));
  chmod(s.authority_.c_str(), 0600);

  // Xvfb's own choice (-displayfd alone) goes by the lock files in /tmp, which a server of another mount
  // namespace on this machine does not leave here; yet its abstract socket, which every xcb client tries first,
  // is shared with this network namespace. So the number is ours only when no lock, no socket file and no
  // abstract socket has it before the start, and the abstract listener is our server's after it.
  auto deadline = Clock::now() + kStartBound;
  std::string why;
  for (int candidate = options.firstDisplay.value_or(firstCandidate()); !s.server_;
       candidate = nextCandidate(candidate)) {
    if (remainingMs(deadline) == 0) throw std::runtime_error("Xvfb did not start: " + why);
    if (displayInUse(candidate)) continue;
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    auto server = std::make_unique<ChildProcess>(ChildProcess::Options{
        .argv = {*xvfb, ":" + std::to_string(candidate), "-displayfd", std::to_string(ready[1]), "-screen", "0",
                 std::to_string(options.screenWidth) + "x" + std::to_string(options.screenHeight) + "x24",
                 options.listenTcp ? "-listen" : "-nolisten", "tcp", "-auth", s.authority_, "-noreset"},
        .environment = {"PATH=" + searchPath(), "HOME=" + s.home_},
        .keepFds = {ready[1]},
        .logFile = root + "/Xvfb.log",
    });
    close(ready[1]);
    // The server writes the display number once it accepts connections, and closes the pipe if it fails.
    std::string number;
    while (number.find('\n') == std::string::npos) {
      pollfd p{ready[0], POLLIN, 0};
      if (poll(&p, 1, remainingMs(deadline)) <= 0) break;
      char buffer[16];
      ssize_t n = read(ready[0], buffer, sizeof buffer);
      if (n <= 0) break;
      number.append(buffer, static_cast<size_t>(n));
    }
    close(ready[0]);
    if (number.find('\n') != std::string::npos && ownsAbstractSocket(server->pid(), candidate)) {
      s.server_ = std::move(server);
      s.displayNumber_ = candidate;
    } else {
      why = readFile(root + "/Xvfb.log");
    }
  }
  s.display_ = ":" + std::to_string(s.displayNumber_);

  s.connection_ = s.connect();
  if (!s.connection_) throw std::runtime_error("cannot connect to " + s.display_);
  s.root_ = xcb_setup_roots_iterator(xcb_get_setup(s.connection_)).data->root;
  uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_change_window_attributes(s.connection_, s.root_, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(s.connection_);

  if (options.manager != "openbox") {
    if (options.windowManager && !s.startOtherManager(options, unavailable)) return nullptr;
    return session;
  }

  std::vector<std::string>& argv = s.windowManagerArgv_;
  argv = {"openbox", "--sm-disable"};
  if (!options.rcXml.empty()) {
    std::string rc = root + "/rc.xml";
    writeFile(rc, options.rcXml);
    argv.insert(argv.end(), {"--config-file", rc});
  }
  // A bare server may get its openbox later (startWindowManager).
  if (options.windowManager) s.startWindowManager();
  return session;
}

xcb_connection_t* X11Session::connect() const {
  std::string name = kCookieName, cookie = cookie_;
  xcb_auth_info_t auth{static_cast<int>(name.size()), name.data(), static_cast<int>(cookie.size()), cookie.data()};
  int screenNumber = 0;
  xcb_connection_t* connection = xcb_connect_to_display_with_auth_info(display_.c_str(), &auth, &screenNumber);
  if (xcb_connection_has_error(connection)) {
    xcb_disconnect(connection);
    return nullptr;
  }
  return connection;
}

void X11Session::startWindowManager() {
  const std::string log = folder_->path() + "/openbox.log";
  windowManager_ = std::make_unique<ChildProcess>(
      ChildProcess::Options{.argv = windowManagerArgv_, .environment = environment(), .keepFds = {}, .logFile = log});
  awaitWindowManager();
}

void X11Session::stopWindowManager(int signal) {
  if (!windowManager_) throw std::runtime_error("no window manager to stop");
  windowManager_->signal(signal);
  if (!windowManager_->waitForExit(kStartBound)) throw std::runtime_error("openbox did not exit");
  windowManager_.reset();
  wmCheck_ = 0;
}

void X11Session::restartWindowManager() {
  if (!windowManager_) throw std::runtime_error("no window manager to restart");
  // The check window the running openbox made is marked, so that the one of the new start is told from it even
  // when the server gives it the same id.
  X11Truth truth(connection_, root_);
  const std::uint32_t old = 1;
  xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, wmCheck_, truth.atom(kReplacedMark), XCB_ATOM_CARDINAL, 32,
                      1, &old);
  truth.sync();
  auto restart = launch({"openbox", "--restart"});
  if (restart->waitForExit(kStartBound) != 0) throw std::runtime_error("openbox --restart failed");
  awaitWindowManager();
}

void X11Session::awaitWindowManager() {
  const std::string log = folder_->path() + "/openbox.log";
  const auto deadline = Clock::now() + kStartBound;
  // openbox announces itself with _NET_SUPPORTING_WM_CHECK once it has taken the screen; _NET_CLIENT_LIST
  // follows once its start-up is through, key bindings included.
  X11Truth truth(connection_, root_);
  auto managing = [&] {
    auto check = truth.property32(root_, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW);
    if (check.size() != 1) return false;
    auto self = truth.property32(check[0], "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW);
    if (self.size() != 1 || self[0] != check[0] || truth.hasProperty(check[0], kReplacedMark) ||
        !truth.hasProperty(root_, "_NET_CLIENT_LIST")) {
      return false;
    }
    wmCheck_ = check[0];
    return true;
  };
  while (!managing()) {
    if (!windowManager_->running()) throw std::runtime_error("openbox exited at start: " + readFile(log));
    if (remainingMs(deadline) == 0) throw std::runtime_error("openbox did not take the screen in time: " + readFile(log));
    // Wakes on the root's property changes; the slice bounds how late an early exit of openbox is seen.
    truth.waitUntil(managing, std::chrono::milliseconds(std::min(remainingMs(deadline), 200)));
  }

  // openbox 3.6 publishes all that before its start-up is through, and an event that reaches it in the rest
  // of its start-up (a client's first MapRequest) can sit in its queue until some later event wakes it. So the
  // session is ready once openbox has answered a request of ours from its main loop: the frame extents of a
  // window of ours, asked for again until they come, each asking being such a later event.
  xcb_window_t probe = xcb_generate_id(connection_);
  uint32_t probeMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_create_window(connection_, 0, probe, root_, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                    XCB_CW_EVENT_MASK, &probeMask);
  xcb_client_message_event_t request{};
  request.response_type = XCB_CLIENT_MESSAGE;
  request.format = 32;
  request.window = probe;
  request.type = truth.atom("_NET_REQUEST_FRAME_EXTENTS");
  auto answered = [&] { return truth.frameExtents(probe).has_value(); };
  while (!answered()) {
    if (remainingMs(deadline) == 0) throw std::runtime_error("openbox did not answer in time: " + readFile(log));
    xcb_send_event(connection_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&request));
    truth.waitUntil(answered, std::chrono::milliseconds(std::min(remainingMs(deadline), 50)));
  }
  xcb_destroy_window(connection_, probe);
  truth.sync();
}

void X11Session::useInThisProcess() const {
  setenv("DISPLAY", display_.c_str(), 1);
  setenv("XAUTHORITY", authority_.c_str(), 1);
  setenv("XDG_CONFIG_HOME", configHome_.c_str(), 1);
  setenv("GSETTINGS_BACKEND", "keyfile", 1);
}

X11Session::~X11Session() {
  if (serverPaused_) pauseServer(false);
  if (connection_) xcb_disconnect(connection_);
  windowManager_.reset();
  bus_.reset();
  server_.reset();
}

std::vector<std::string> X11Session::environment(const std::vector<std::string>& extra) const {
  std::vector<std::string> env{
      "DISPLAY=" + display_,
      "XAUTHORITY=" + authority_,
      "HOME=" + home_,
      "XDG_RUNTIME_DIR=" + runtimeDir_,
      "XDG_CONFIG_HOME=" + configHome_,
      "XDG_CACHE_HOME=" + home_ + "/.cache",
      "XDG_DATA_HOME=" + home_ + "/.local/share",
      "PATH=" + searchPath(),
      "LANG=C.UTF-8",
      "GSETTINGS_BACKEND=keyfile",
  };
  for (const auto& e : extra) {
    auto name = e.substr(0, e.find('=') + 1);
    std::erase_if(env, [&](const std::string& have) { return have.starts_with(name); });
    env.push_back(e);
  }
  return env;
}

std::unique_ptr<ChildProcess> X11Session::launch(std::vector<std::string> argv,
                                                 const std::vector<std::string>& extra) const {
  return std::make_unique<ChildProcess>(
      ChildProcess::Options{.argv = std::move(argv), .environment = environment(extra), .keepFds = {}, .logFile = {}});
}

bool X11Session::endServer() {
  server_->signal(SIGTERM);
  return server_->waitForExit(std::chrono::seconds(10)).has_value();
}

void X11Session::pauseServer(bool paused) {
  server_->signal(paused ? SIGSTOP : SIGCONT);
  serverPaused_ = paused;
}

pid_t X11Session::windowManagerPid() const { return windowManager_ ? windowManager_->pid() : -1; }

std::string X11Session::closeWithModifiersRcXml() {
  // openbox's installed rc.xml, with Close bound to the close button under each modifier and the Alt-drag
  // (move, resize) moved to Super+Alt, where no test presses.
  std::string rc = readFile("/etc/xdg/openbox/rc.xml");
  auto replaceAll = [&](const std::string& from, const std::string& to) {
    for (size_t at = 0; (at = rc.find(from, at)) != std::string::npos; at += to.size()) rc.replace(at, from.size(), to);
  };
  for (const char* button : {"Left", "Middle", "Right", "Up", "Down"})
    replaceAll(std::string("button=\"A-") + button + "\"", std::string("button=\"W-A-") + button + "\"");
  std::string close;
  for (const char* modifier : {"S-", "A-", "C-", "W-"}) {
    close += std::string("<mousebind button=\"") + modifier + "Left\" action=\"Click\"><action name=\"Close\"/>" +
             "</mousebind>\n";
  }
  std::string context = "<context name=\"Close\">";
  auto at = rc.find(context);
  if (at == std::string::npos) throw std::runtime_error("openbox's rc.xml has no Close context");
  rc.insert(at + context.size(), "\n" + close);
  return rc;
}

void X11Test::SetUp() {
  X11Session::Unavailable unavailable;
  session_ = X11Session::start(sessionOptions(), &unavailable);
  if (!session_) GTEST_SKIP() << unavailable.reason;
}

void X11Test::TearDown() { session_.reset(); }

bool X11Session::startOtherManager(const Options& options, Unavailable* unavailable) {
  const auto unavailableBecause = [&](const std::string& reason) {
    if (unavailable) unavailable->reason = options.manager + ": " + reason;
    return false;
  };
  const WindowManager* manager = windowManagerNamed(options.manager);
  if (manager == nullptr) throw std::runtime_error("no window manager called " + options.manager);
  if (!findProgram(manager->argv.front()))
    return unavailableBecause("not installed (scripts/install-deps.sh)");
  const std::string& root = folder_->path();
  const auto deadline = Clock::now() + kStartBound;

  std::vector<std::string> extra;
  if (manager->needsSessionBus) {
    if (!findProgram("dbus-daemon")) return unavailableBecause("needs a session bus, and dbus-daemon is not installed");
    bus_ = std::make_unique<ChildProcess>(ChildProcess::Options{
        .argv = {"dbus-daemon", "--session", "--nofork", "--print-address"},
        .environment = environment(),
        .keepFds = {},
        .logFile = {}});
    auto address = bus_->waitForLine([](std::string_view line) { return line.starts_with("unix:"); },
                                     milliseconds(remainingMs(deadline)));
    if (!address) return unavailableBecause("its session bus did not start");
    extra.push_back("DBUS_SESSION_BUS_ADDRESS=" + *address);
  }
  std::vector<std::string> argv = manager->argv;
  if (!manager->config.empty()) {
    const std::string config = root + "/wm.config";
    writeFile(config, manager->config);
    std::replace(argv.begin(), argv.end(), std::string("{config}"), config);
  }
  windowManager_ = std::make_unique<ChildProcess>(ChildProcess::Options{
      .argv = argv, .environment = environment(extra), .keepFds = {}, .logFile = root + "/wm.log"});

  // It has taken the screen once a window of ours is managed: listed, or at least framed (pekwm lists none).
  X11Truth truth(connection_, root_);
  xcb_window_t probe = xcb_generate_id(connection_);
  uint32_t probeMask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  xcb_create_window(connection_, XCB_COPY_FROM_PARENT, probe, root_, 0, 0, 64, 64, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &probeMask);
  auto managing = [&] {
    auto check = truth.property32(root_, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW);
    if (check.size() != 1) return false;
    auto self = truth.property32(check[0], "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW);
    if (self.size() != 1 || self[0] != check[0]) return false;
    wmCheck_ = check[0];
    return truth.isManaged(probe) || truth.frameWindow(probe).value_or(probe) != probe;
  };
  bool mapped = false;
  while (!managing()) {
    if (!windowManager_->running()) return unavailableBecause("exited at start: " + readFile(root + "/wm.log"));
    if (remainingMs(deadline) == 0) return unavailableBecause("did not take the screen in time");
    // Mapped once the manager has announced itself, so that the map request reaches it.
    if (!mapped && wmCheck_ != 0) {
      xcb_map_window(connection_, probe);
      xcb_flush(connection_);
      mapped = true;
    }
    truth.waitUntil(managing, std::chrono::milliseconds(std::min(remainingMs(deadline), 200)));
  }
  xcb_destroy_window(connection_, probe);
  truth.waitUntil([&] { return !truth.isManaged(probe); }, std::chrono::milliseconds(remainingMs(deadline)));
  truth.sync();
  return true;
}

}  // namespace dowsel::testing::x11
