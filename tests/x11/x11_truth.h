#pragma once

#include <sys/types.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/geometry.h"

namespace dowsel::testing::x11 {

using std::chrono::milliseconds;

// _NET_FRAME_EXTENTS: how far the window manager's frame reaches beyond the client on each side.
struct FrameExtents {
  int left = 0, right = 0, top = 0, bottom = 0;
  bool operator==(const FrameExtents&) const = default;
};

// What the X server and the window manager say, read straight from the server with a round trip per read:
// the reference a test holds the backend's mirror against. Every read of a window that is gone is nullopt
// or empty, never an error.
//
//   X11Truth x(session.connection(), session.root());
//   ASSERT_TRUE(x.waitUntil([&] { return x.isManaged(window); }, 2s));
//   platform::Rect frame = *x.frameGeometry(window);
class X11Truth {
 public:
  X11Truth(xcb_connection_t* connection, xcb_window_t root);

  xcb_connection_t* connection() const { return connection_; }
  xcb_window_t root() const { return root_; }
  xcb_atom_t atom(const std::string& name);  // interned once per X11Truth
  std::string atomName(xcb_atom_t atom);

  // The root's EWMH lists.
  std::vector<xcb_window_t> clientList();
  std::vector<xcb_window_t> clientListStacking();  // bottom to top, as EWMH orders it
  std::optional<xcb_window_t> activeWindow();      // nullopt when none (0) or unset
  bool isManaged(xcb_window_t window);             // in _NET_CLIENT_LIST

  // A client window's properties.
  std::optional<FrameExtents> frameExtents(xcb_window_t window);
  std::vector<std::string> windowTypes(xcb_window_t window);     // "_NET_WM_WINDOW_TYPE_NORMAL", ...
  std::vector<std::string> windowState(xcb_window_t window);     // "_NET_WM_STATE_HIDDEN", ...
  std::vector<std::string> allowedActions(xcb_window_t window);  // "_NET_WM_ACTION_CLOSE", ...
  std::optional<uint32_t> wmPid(xcb_window_t window);            // _NET_WM_PID
  std::optional<std::string> wmName(xcb_window_t window);        // _NET_WM_NAME
  std::optional<xcb_window_t> transientFor(xcb_window_t window);
  // WM_CLASS as instance and class.
  std::optional<std::pair<std::string, std::string>> wmClass(xcb_window_t window);

  // Any 32-bit property (CARDINAL, WINDOW, ATOM, ...) of that type; empty when unset, of another type or gone.
  std::vector<uint32_t> property32(xcb_window_t window, const std::string& property, xcb_atom_t type);
  bool hasProperty(xcb_window_t window, const std::string& property);

  // The client's geometry on the root (inside the frame), from TranslateCoordinates and GetGeometry.
  std::optional<platform::Rect> clientGeometry(xcb_window_t window);
  // The frame on the root: the client's geometry widened by _NET_FRAME_EXTENTS, as the backend computes it.
  std::optional<platform::Rect> frameGeometry(xcb_window_t window);
  // The window manager's own frame window around a client: the client's ancestor that is a child of the root.
  std::optional<xcb_window_t> frameWindow(xcb_window_t window);
  // That frame window's geometry on the root, as the server has it (border included): a check of
  // frameGeometry() independent of the extents.
  std::optional<platform::Rect> frameWindowGeometry(xcb_window_t window);
  // The pid the X-Resource extension gives for the client that created `window`.
  std::optional<pid_t> clientPid(xcb_window_t window);

  // Requests as a taskbar sends them: the window manager decides.
  void requestClose(xcb_window_t window);                              // _NET_CLOSE_WINDOW
  void requestActivate(xcb_window_t window);                           // _NET_ACTIVE_WINDOW, source: pager
  void requestMoveResize(xcb_window_t window, platform::Rect client);  // _NET_MOVERESIZE_WINDOW, client area
  void requestIconify(xcb_window_t window);                            // WM_CHANGE_STATE to IconicState
  // A message the manager reads and ignores: wakes one that has read an event and left it unhandled until the
  // next one arrives (pekwm, now and then).
  void nudgeWindowManager();

  // Also wake waits on this window's own property and structure changes (frame extents, state, a destroy).
  void watch(xcb_window_t window);
  // Checks `condition` now and after every X event until it holds or `timeout` passes; never sleeps a fixed time.
  // Events are read and dropped: the condition reads the truth afresh.
  bool waitUntil(const std::function<bool()>& condition, milliseconds timeout);
  // Waits until every request sent so far has been handled by the server (a round trip).
  void sync();

 private:
  std::vector<std::string> atomNames(xcb_window_t window, const std::string& property);
  std::optional<std::string> bytes(xcb_window_t window, xcb_atom_t property, xcb_atom_t type);
  void sendToRoot(xcb_window_t window, const std::string& message, const uint32_t (&data)[5]);

  xcb_connection_t* connection_;
  xcb_window_t root_;
  std::map<std::string, xcb_atom_t> atoms_;
};

}  // namespace dowsel::testing::x11
