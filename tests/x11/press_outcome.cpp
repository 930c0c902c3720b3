#include "press_outcome.h"

#include <string_view>

namespace dowsel::testing::x11 {
namespace {

// Asks the manager to close the sentinel and waits until it has: whether it asked `window` to close meanwhile.
std::optional<bool> answered(X11Truth& truth, TestClient& app, xcb_window_t sentinel, xcb_window_t window) {
  constexpr std::string_view asked = "delete-request ";
  truth.requestClose(sentinel);
  bool closes = false;
  for (;;) {
    const auto line = app.waitForLine(asked);
    if (!line) return std::nullopt;
    const xcb_window_t which = parseWindow(std::string_view(*line).substr(asked.size()));
    if (which == sentinel) return closes;
    closes = closes || which == window;
  }
}

}  // namespace

std::optional<bool> pressAsksToClose(XTestInput& input, X11Truth& truth, TestClient& app, xcb_window_t sentinel,
                                     xcb_window_t window, platform::Point at, const std::vector<Modifier>& held) {
  input.movePointer(at);
  const auto before = answered(truth, app, sentinel, window);
  if (!before) return std::nullopt;
  input.click(at, held);
  bool closes = *before;
  for (int round = 0; round < 2; ++round) {
    const auto answer = answered(truth, app, sentinel, window);
    if (!answer) return std::nullopt;
    closes = closes || *answer;
  }
  return closes;
}

}  // namespace dowsel::testing::x11
