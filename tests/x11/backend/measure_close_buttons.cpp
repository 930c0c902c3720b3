// dowsel_measure_close_buttons: how well the backend's close button matches each window manager's, by pressing
// every pixel at the title bar's right end (or every n-th) and seeing which presses make the manager ask the
// window to close. Prints, per manager, where the real button is, where the backend puts it (grown by the
// engine's 2-point margin, as the click path tests it), recall (real button pixels taken for the button) and
// precision (the backend's pixels that really close).
//
//   dowsel_measure_close_buttons [--stride N] [--verbose] [--left] [--layout L] MANAGER...
//   (scripts/measure-close-buttons.sh runs it). --left: the title bar's left end; --layout: the button layout the
//   managers get, in their own terms (buttonLayoutFile, window_managers.h).
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/x11/desktop.h"
#include "press_outcome.h"
#include "test_client.h"
#include "window_managers.h"
#include "x11_session.h"
#include "x11_truth.h"
#include "xtest_input.h"

namespace dowsel::testing::x11 {
namespace {

using namespace std::chrono_literals;
using platform::Point;
using platform::Rect;

// A pixel relative to a window's visible frame: dx from its right edge (negative inside), or from its left edge
// when the left end is measured (positive inside), dy from its top.
using Offset = std::pair<int, int>;

struct Measured {
  std::set<Offset> real;     // presses that made the manager ask the window to close
  std::set<Offset> dowsel;   // the backend's rectangle, grown by the engine's margin
  std::set<Offset> pressed;  // every pixel looked at (outside the visible frame: not pressed, never the button)
  int moved = 0;             // presses after which the window had to be replaced
  std::string frame;         // the frame's extents, and the name the manager gives itself
};

std::optional<Rect> visibleFrame(X11Truth& truth, xcb_window_t window) {
  if (auto frame = truth.frameGeometry(window)) return frame;
  return truth.frameWindowGeometry(window);
}

double endOf(const Rect& frame, bool left) { return left ? frame.origin.x : frame.origin.x + frame.size.width; }

std::set<Offset> pixelsOf(const Rect& rect, const Rect& frame, bool left) {
  std::set<Offset> pixels;
  const double end = endOf(frame, left);
  for (double y = rect.origin.y; y < rect.origin.y + rect.size.height; ++y) {
    for (double x = rect.origin.x; x < rect.origin.x + rect.size.width; ++x) {
      pixels.insert({static_cast<int>(x - end), static_cast<int>(y - frame.origin.y)});
    }
  }
  return pixels;
}

const char* const changedStates[] = {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ",
                                     "_NET_WM_STATE_SHADED",         "_NET_WM_STATE_HIDDEN",
                                     "_NET_WM_STATE_FULLSCREEN",     "_NET_WM_STATE_STICKY"};

bool changed(X11Truth& truth, xcb_window_t window) {
  for (const std::string& state : truth.windowState(window)) {
    for (const char* c : changedStates) {
      if (state == c) return true;
    }
  }
  return false;
}

// The backend's close button of the window, as the engine caches it.
std::optional<Rect> backendButton(platform::x11::X11Desktop& desktop, X11Truth& truth, xcb_window_t window) {
  std::optional<Rect> button;
  truth.waitUntil(
      [&] {
        desktop.dispatch();
        const auto* managed = desktop.mirror().find(window);
        if (managed != nullptr) button = desktop.closeButtonOf(*managed);
        return button.has_value();
      },
      2s);
  if (!button) return std::nullopt;
  return button->insetBy(-2, -2);
}

std::optional<Measured> measure(const std::string& manager, int stride, bool verbose, bool left,
                                const std::string& layout) {
  X11Session::Options options;
  options.manager = manager;
  if (!layout.empty()) {
    const auto file = buttonLayoutFile(manager, layout);
    if (!file) {
      std::printf("%-10s skipped: its layout is not set here\n", manager.c_str());
      return std::nullopt;
    }
    options.configFiles.push_back(*file);
  }
  X11Session::Unavailable unavailable;
  std::unique_ptr<X11Session> session;
  try {
    session = X11Session::start(options, &unavailable);
  } catch (const std::exception& e) {
    unavailable.reason = e.what();
  }
  if (!session) {
    std::printf("%-10s skipped: %s\n", manager.c_str(), unavailable.reason.c_str());
    return std::nullopt;
  }
  TestClient app(*session, {.linger = true, .keep = true});
  // Two windows alike, pressed in turn, so that no two presses in a row fall on one title bar (a double click).
  const char* const places[] = {"x=100 y=150 w=400 h=250 title=Measured", "x=100 y=600 w=400 h=250 title=Measured"};
  xcb_window_t windows[] = {app.open(WindowKind::normal, places[0]), app.open(WindowKind::normal, places[1])};
  const xcb_window_t sentinel = app.open(WindowKind::normal, "x=800 y=150 w=200 h=120 title=Sentinel");
  X11Truth truth(session->connection(), session->root());
  XTestInput input(session->connection(), session->root());
  const Release release =
      windowManagerNamed(manager)->holdsThePress ? Release::withThePress : Release::onceThePressIsTaken;
  const bool framesLate = windowManagerNamed(manager)->framesLate;
  const auto settle = [&](xcb_window_t window) { return !framesLate || settleFrame(truth, app, sentinel, window); };
  for (const xcb_window_t w : {windows[0], windows[1], sentinel}) truth.watch(w);
  Rect frames[2];
  for (int i = 0; i < 2; ++i) {
    if (!truth.waitUntil([&] { return visibleFrame(truth, windows[i]).has_value(); }, 2s)) return std::nullopt;
    if (!settle(windows[i])) return std::nullopt;
    frames[i] = *visibleFrame(truth, windows[i]);
  }

  session->useInThisProcess();
  platform::x11::X11Desktop::Options desktopOptions;
  desktopOptions.dataFolders = {};
  std::string problem;
  auto desktop = platform::x11::X11Desktop::open(std::move(desktopOptions), problem);
  if (!desktop) {
    std::printf("%-10s skipped: the backend did not open: %s\n", manager.c_str(), problem.c_str());
    return std::nullopt;
  }
  Measured m;
  if (const auto button = backendButton(*desktop, truth, windows[0])) m.dowsel = pixelsOf(*button, frames[0], left);

  const auto extents = truth.frameExtents(windows[0]);
  m.frame = "\"" + truth.wmName(session->windowManagerCheckWindow()).value_or("") + "\"";
  if (extents) {
    m.frame += ", extents " + std::to_string(extents->left) + "," + std::to_string(extents->right) + "," +
              std::to_string(extents->top) + "," + std::to_string(extents->bottom);
  }
  const auto client = truth.clientGeometry(windows[0]);
  const int top = client ? static_cast<int>(client->origin.y - frames[0].origin.y) : 30;
  const int reach = extents ? 3 * top + extents->right + 8 : 3 * top + 8;
  int pressedCount = 0;
  for (int dy = -3; dy < top + 3; dy += stride) {
    for (int dx = left ? -3 : -reach; dx < (left ? reach : 3); dx += stride) {
      m.pressed.insert({dx, dy});
      const Point at0{endOf(frames[0], left) + dx, frames[0].origin.y + dy};
      if (!frames[0].contains(at0)) continue;  // beside the window: no button of its
      const int which = pressedCount++ % 2;
      const xcb_window_t window = windows[which];
      const Point at{endOf(frames[which], left) + dx, frames[which].origin.y + dy};
      const auto closes = pressAsksToClose(input, truth, app, sentinel, window, at, {}, release);
      if (!closes) {
        std::printf("%-10s stopped: the manager answered no close request at %+d,%+d\n", manager.c_str(), dx, dy);
        return std::nullopt;
      }
      if (*closes) m.real.insert({dx, dy});
      if (verbose) std::printf("%-10s %+d,%+d %s\n", manager.c_str(), dx, dy, *closes ? "closes" : "-");
      // The other buttons (maximize, minimize, shade) and the frame's edges change the window, and a window put
      // back may not answer as before: a window like it takes its place.
      if (visibleFrame(truth, window) != frames[which] || changed(truth, window)) {
        ++m.moved;
        if (verbose) std::printf("%-10s %+d,%+d changed the window\n", manager.c_str(), dx, dy);
        app.close(window);
        windows[which] = app.open(WindowKind::normal, places[which]);
        truth.watch(windows[which]);
        // Where the last one was; a manager that frames late places it anew, as large.
        const bool placed =
            framesLate ? truth.waitUntil([&] { return visibleFrame(truth, windows[which]).has_value(); }, 2s) &&
                             settle(windows[which])
                       : truth.waitUntil([&] { return visibleFrame(truth, windows[which]) == frames[which]; }, 2s);
        const auto frame = visibleFrame(truth, windows[which]);
        if (placed && frame && frame->size == frames[which].size) frames[which] = *frame;
        if (!placed || frames[which] != frame) {
          std::printf("%-10s stopped: after the press at %+d,%+d no window stays in place\n", manager.c_str(), dx, dy);
          return std::nullopt;
        }
      }
    }
  }
  return m;
}

void report(const std::string& manager, const Measured& m) {
  std::set<Offset> dowsel;
  for (const Offset& p : m.dowsel) {
    if (m.pressed.contains(p)) dowsel.insert(p);
  }
  std::size_t both = 0;
  for (const Offset& p : m.real) both += dowsel.contains(p) ? 1 : 0;
  const auto span = [](const std::set<Offset>& pixels) {
    if (pixels.empty()) return std::string("none");
    int x0 = 1 << 20, x1 = -(1 << 20), y0 = 1 << 20, y1 = -(1 << 20);
    for (const auto& [x, y] : pixels) {
      x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
    char text[96];
    std::snprintf(text, sizeof text, "x %+d..%+d y %d..%d", x0, x1, y0, y1);
    return std::string(text);
  };
  const double recall = m.real.empty() ? 0 : 100.0 * static_cast<double>(both) / static_cast<double>(m.real.size());
  const double precision = dowsel.empty() ? 0 : 100.0 * static_cast<double>(both) / static_cast<double>(dowsel.size());
  std::printf("%-10s real %-26s dowsel %-26s recall %5.1f %%  precision %5.1f %%  (%s; %zu pressed, %d replaced)\n",
              manager.c_str(), span(m.real).c_str(), span(dowsel).c_str(), recall, precision, m.frame.c_str(),
              m.pressed.size(), m.moved);
}

}  // namespace
}  // namespace dowsel::testing::x11

int main(int argc, char** argv) {
  using namespace dowsel::testing::x11;
  int stride = 1;
  bool verbose = false;
  bool left = false;
  std::string layout;
  std::vector<std::string> managers;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--verbose") {
      verbose = true;
    } else if (arg == "--left") {
      left = true;
    } else if (arg == "--layout" && i + 1 < argc) {
      layout = argv[++i];
    } else if (arg == "--stride" && i + 1 < argc) {
      stride = std::max(1, std::atoi(argv[++i]));
    } else if (windowManagerNamed(arg) != nullptr) {
      managers.push_back(arg);
    } else {
      std::fprintf(stderr, "dowsel_measure_close_buttons: no window manager called %s\n", arg.c_str());
      return 2;
    }
  }
  if (managers.empty()) {
    for (const WindowManager& m : lightWindowManagers()) managers.emplace_back(m.name);
  }
  std::printf("pixels relative to the visible frame: x from its %s edge, y from its top; every %d\n",
              left ? "left" : "right", stride);
  for (const std::string& manager : managers) {
    if (const auto measured = measure(manager, stride, verbose, left, layout)) report(manager, *measured);
  }
  return 0;
}
