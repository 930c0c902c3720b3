#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/geometry.h"
#include "platform/x11/connection.h"
#include "platform/x11/properties.h"

namespace dowsel::platform::x11 {

// A window the window manager made in a title bar: a button, where it makes one window per button.
struct TitleWindow {
  Rect rect;
  std::string name;  // WM_NAME: the one manager that names its buttons calls the close button "Close"
  bool operator==(const TitleWindow&) const = default;
};

// What the backend knows of one managed window: its properties as last decoded and its frame on the root.
struct ManagedWindow {
  WindowId id = 0;
  WindowId frame = 0;  // its ancestor that is a child of the root; the window itself when not reparented
  Rect frameRect;      // the frame on the root, its border included
  Rect clientRect;     // the client's own area on the root, inside its border
  // The window manager's own button-shaped windows in the title bar (where it makes each button a window of its
  // own), relative to the client's origin; empty where the manager draws its buttons.
  std::vector<TitleWindow> titleWindows;
  std::optional<FrameExtents> extents;
  std::string netName;  // _NET_WM_NAME
  bool hasNetName = false;
  std::string legacyName;  // WM_NAME
  WmClass wmClass;
  std::optional<ProcessId> netPid;  // _NET_WM_PID, a claim of the client's
  ProcessId clientPid = 0;          // from the X server (X-Resource), 0 when it could not tell
  std::vector<Atom> types;
  std::vector<Atom> states;
  std::vector<Atom> allowedActions;
  bool allowedActionsSet = false;
  WindowId transientFor = 0;
  std::string gtkApplicationId;
  bool undecorated = false;  // _MOTIF_WM_HINTS asked for no decorations

  const std::string& title() const { return hasNetName ? netName : legacyName; }
  // How far the frame reaches beyond the client on each side: as the manager publishes it, else as its frame
  // window shows (managers that publish nothing); none for a window without a frame.
  std::optional<FrameExtents> frameEdges() const;
  // The window as the user sees it: the client grown by its frame's edges. The frame window itself may be larger,
  // with borders nobody sees.
  Rect visibleFrame() const;
  ProcessId pid() const { return clientPid > 0 ? clientPid : netPid.value_or(0); }
  bool has(const std::vector<Atom>& atoms, Atom atom) const;
};

// What a change to the mirror means to the windows' observers.
enum class Change : std::uint32_t {
  none = 0,
  title = 1u << 0,
  kind = 1u << 1,         // window type, transient-for
  closeButton = 1u << 2,  // extents, allowed actions, decorations: where the close button is and whether it works
  state = 1u << 3,
  identity = 1u << 4,  // class, pid, application id
  moved = 1u << 5,
  resized = 1u << 6,
};
constexpr Change operator|(Change a, Change b) {
  return static_cast<Change>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
constexpr bool any(Change c, Change mask) {
  return (static_cast<std::uint32_t>(c) & static_cast<std::uint32_t>(mask)) != 0;
}

struct WindowChange {
  WindowId window = 0;
  Change change = Change::none;
};

// What one refresh of the mirror found.
struct MirrorChanges {
  std::vector<WindowId> added;  // in the client list's order
  std::vector<ManagedWindow> removed;
  std::vector<WindowChange> changed;
  bool stackingChanged = false;
  bool activeChanged = false;
  bool empty() const {
    return added.empty() && removed.empty() && changed.empty() && !stackingChanged && !activeChanged;
  }
};

// The managed windows as the window manager lists them, kept up to date from X events. Reading it costs no
// request. Requests go out in batches: every cookie of a batch first, then the replies.
class WindowMirror {
 public:
  explicit WindowMirror(Connection& connection);

  // Subscribes to the root's changes and reads the lists and every managed window.
  MirrorChanges start();
  // Takes one event; cheap: what needs reading is read at the next refresh().
  void handle(const xcb_generic_event_t& event, MirrorChanges& changes);
  bool needsRefresh() const { return rootDirty_ || !dirty_.empty() || !placementDirty_.empty(); }
  // Reads what the events said changed, in one batch.
  void refresh(MirrorChanges& changes);

  const ManagedWindow* find(WindowId id) const;
  // The managed window a frame (or the unframed window itself) belongs to.
  const ManagedWindow* findByFrame(WindowId frame) const;
  // Managed windows, bottom to top.
  const std::vector<WindowId>& stacking() const { return stacking_; }
  WindowId activeWindow() const { return active_; }

 private:
  void adopt(const std::vector<WindowId>& windows, MirrorChanges& changes);
  void findFrames(std::vector<WindowId> windows);
  void readRoot(MirrorChanges& changes);
  void readDirtyProperties(MirrorChanges& changes);
  void readProperties(const std::vector<std::pair<WindowId, Atom>>& wanted, MirrorChanges& changes);
  ManagedWindow* byFrame(WindowId frame);
  // Where each client is on the root, and the manager's windows in its title bar.
  void readPlacements(const std::vector<WindowId>& windows, MirrorChanges& changes);
  void readTitleWindows(const std::vector<WindowId>& windows);

  Connection& connection_;
  std::unordered_map<WindowId, ManagedWindow> windows_;
  std::unordered_map<WindowId, WindowId> frames_;  // frame → managed window
  std::vector<WindowId> clientList_;
  std::vector<WindowId> stacking_;
  WindowId active_ = 0;
  bool rootDirty_ = false;
  std::set<Atom> rootDirtyAtoms_;
  std::set<std::pair<WindowId, Atom>> dirty_;
  std::set<WindowId> placementDirty_;  // resized, or its frame changed: the client's place and title bar again
};

}  // namespace dowsel::platform::x11
