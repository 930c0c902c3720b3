#pragma once

#include <xcb/xcb.h>

#include <optional>
#include <vector>

#include "platform/geometry.h"
#include "test_client.h"
#include "x11_truth.h"
#include "xtest_input.h"

namespace dowsel::testing::x11 {

// Whether a press at a point makes the window manager ask `window` to close, told without waiting a fixed time:
// the manager answers a close request for `sentinel` (a window of the same client, opened with `keep` so that it
// stays) only after it has handled what came before. The pointer arrives, the button goes down, the button comes
// up, each once the manager has handled the step before (some close only from a button lit by the pointer, some
// only on a release that comes in a later turn of their loop than the press); after the release, two requests in
// turn, since a manager that froze the pointer (a synchronous grab) gets the release only once it lets go.
// None when the manager stops answering.
//
// A manager that cannot answer between the press and the release gets them together (`Release::withThePress`):
// Window Maker, which reads nothing but the pointer while a button is held on its frame, and pekwm, which grabs the
// server on a press on its border (to draw the outline of a resize), so that nothing else is handled until the
// release reaches it.
//
//   TestClient app(session(), {.linger = true, .keep = true});
//   const auto closes = pressAsksToClose(input, truth, app, sentinel, window, RealDesktop::centre(button));
enum class Release { onceThePressIsTaken, withThePress };
std::optional<bool> pressAsksToClose(XTestInput& input, X11Truth& truth, TestClient& app, xcb_window_t sentinel,
                                     xcb_window_t window, platform::Point at, const std::vector<Modifier>& held = {},
                                     Release release = Release::onceThePressIsTaken);

// Makes the manager put a new window's frame where it means it to be. awesome 4.3 frames a new window around the
// client's own place while it takes that place for the frame's, and moves the frame there only once the window asks
// to change its geometry; until then its title bar answers presses as if it lay there. The window asks for its own
// size again, and the manager answers two close requests of the sentinel after it: it has handled the request and
// the refresh that follows. False when the manager stops answering.
bool settleFrame(X11Truth& truth, TestClient& app, xcb_window_t sentinel, xcb_window_t window);

}  // namespace dowsel::testing::x11
