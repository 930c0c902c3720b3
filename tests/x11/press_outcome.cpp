#include "press_outcome.h"

#include <string_view>

namespace dowsel::testing::x11 {
namespace {

using namespace std::chrono_literals;

// Asks the manager to close the sentinel and waits until it has: whether it asked `window` to close meanwhile.
std::optional<bool> answered(X11Truth& truth, TestClient& app, xcb_window_t sentinel, xcb_window_t window) {
  constexpr std::string_view asked = "delete-request ";
  truth.requestClose(sentinel);
  bool closes = false;
  for (;;) {
    std::optional<std::string> line;
    for (int nudges = 0; nudges < 10 && !(line = app.waitForLine(asked, 500ms)); ++nudges) truth.nudgeWindowManager();
    if (!line) return std::nullopt;
    const xcb_window_t which = parseWindow(std::string_view(*line).substr(asked.size()));
    if (which == sentinel) return closes;
    closes = closes || which == window;
  }
}

}  // namespace

std::optional<bool> pressAsksToClose(XTestInput& input, X11Truth& truth, TestClient& app, xcb_window_t sentinel,
                                     xcb_window_t window, platform::Point at, const std::vector<Modifier>& held,
                                     Release release) {
  // As a mouse arrives: from a pixel beside, so that the manager sees a motion inside what it draws.
  input.movePointer({at.x - 1, at.y});
  input.movePointer(at);
  std::optional<bool> closes = answered(truth, app, sentinel, window);
  if (closes && release == Release::withThePress) {
    input.click(at, held);
  } else if (closes) {
    // As a hand presses: the manager has taken the press before the release comes (some act on a release only in
    // a later turn of their loop than the press's).
    input.pressButton(at, held);
    const auto pressed = answered(truth, app, sentinel, window);
    closes = pressed ? std::optional(*closes || *pressed) : std::nullopt;
    if (closes) input.releaseButton(held);
  }
  for (int round = 0; round < 2 && closes; ++round) {
    const auto answer = answered(truth, app, sentinel, window);
    closes = answer ? std::optional(*closes || *answer) : std::nullopt;
  }
  return closes;
}

bool settleFrame(X11Truth& truth, TestClient& app, xcb_window_t sentinel, xcb_window_t window) {
  const auto client = truth.clientGeometry(window);
  if (!client) return false;
  const uint32_t size[] = {static_cast<uint32_t>(client->size.width), static_cast<uint32_t>(client->size.height)};
  xcb_configure_window(truth.connection(), window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
  return answered(truth, app, sentinel, 0).has_value() && answered(truth, app, sentinel, 0).has_value();
}

}  // namespace dowsel::testing::x11
