#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/geometry.h"
#include "platform/process.h"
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
  std::string clientMachine;  // WM_CLIENT_MACHINE, a claim of the client's
  ProcessId clientPid = 0;    // from the X server (X-Resource), 0 when it could not tell
  std::vector<Atom> types;
  std::vector<Atom> states;
  std::vector<Atom> allowedActions;
  bool allowedActionsSet = false;
  WindowId transientFor = 0;
  std::string gtkApplicationId;
  std::string kdeDesktopFile;  // _KDE_NET_WM_DESKTOP_FILE
  WindowId groupLeader = 0;    // WM_HINTS window group
  WindowId clientLeader = 0;   // WM_CLIENT_LEADER
  WmClass leaderClass;         // the leader's WM_CLASS when the leader is not a managed window
  bool undecorated = false;    // _MOTIF_WM_HINTS asked for no decorations
  // _GTK_FRAME_EXTENTS: the app draws its title bar, and its shadow in this margin of the window
  std::optional<FrameExtents> gtkFrameExtents;
  // In _NET_CLIENT_LIST. A window that left it but still exists is kept: hidden by its app, or orphaned by a window
  // manager that went, it is the same window when it is listed again.
  bool listed = true;

  const std::string& title() const { return hasNetName ? netName : legacyName; }
  // The window that stands for its application: its group's leader, else its client leader; 0 for none.
  WindowId leader() const { return groupLeader != 0 ? groupLeader : clientLeader; }
  // How far the frame reaches beyond the client on each side: as the manager publishes it, else as its frame
  // window shows (managers that publish nothing); none for a window without a frame.
  std::optional<FrameExtents> frameEdges() const;
  // The window as the user sees it: the client grown by its frame's edges. The frame window itself may be larger,
  // with borders nobody sees.
  Rect visibleFrame() const;
  bool has(const std::vector<Atom>& atoms, Atom atom) const;
};

// What a change to the mirror means to the windows' observers.
enum class Change : std::uint32_t {
  none = 0,
  title = 1u << 0,
  kind = 1u << 1,         // window type, transient-for
  closeButton = 1u << 2,  // extents, allowed actions, decorations: where the close button is and whether it works
  state = 1u << 3,
  identity = 1u << 4,  // class, machine, application id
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

// A listed window that left the client list and still exists.
struct Withdrawal {
  WindowId window = 0;
  bool unmapped = false;  // its app took it off the screen; a window the manager let go of stays mapped
};

// What one refresh of the mirror found.
struct MirrorChanges {
  std::vector<WindowId> added;  // in the client list's order
  std::vector<ManagedWindow> removed;  // destroyed, as they were last known (listed or not)
  std::vector<Withdrawal> withdrawn;
  std::vector<WindowId> returned;  // listed again after a withdrawal, their frames found again
  std::vector<WindowChange> changed;
  bool stackingChanged = false;
  bool activeChanged = false;
  bool managerChanged = false;  // the window manager went, came or was replaced
  bool empty() const {
    return added.empty() && removed.empty() && withdrawn.empty() && returned.empty() && changed.empty() &&
           !stackingChanged && !activeChanged && !managerChanged;
  }
};

// The managed windows as the window manager lists them, kept up to date from X events, and the windows it listed
// that still exist. Reading it costs no request. Requests go out in batches: every cookie of a batch first, then
// the replies.
class WindowMirror {
 public:
  explicit WindowMirror(Connection& connection);

  // Subscribes to the root's changes and reads the lists and every managed window.
  MirrorChanges start();
  // Takes one event; cheap: what needs reading is read at the next refresh().
  void handle(const xcb_generic_event_t& event, MirrorChanges& changes);
  bool needsRefresh() const { return managerDirty_ || rootDirty_ || !dirty_.empty() || !placementDirty_.empty(); }
  // Reads what the events said changed, in one batch.
  void refresh(MirrorChanges& changes);

  // A managed window, listed or not.
  const ManagedWindow* find(WindowId id) const;
  // The WM_CLASS of the window's application: its leader's, or its own when it has no leader or the leader none.
  // An application's windows may each have a class of their own ("Toplevel"); its leader has the app's.
  const WmClass& applicationClass(const ManagedWindow& window) const;
  // The listed window a frame (or the unframed window itself) belongs to.
  const ManagedWindow* findByFrame(WindowId frame) const;
  // Drops a window that is not listed: it counts as closed, and is a new window should it be listed again.
  void forget(WindowId id);
  // Listed windows, bottom to top.
  const std::vector<WindowId>& stacking() const { return stacking_; }
  WindowId activeWindow() const { return active_; }

 private:
  void adopt(const std::vector<WindowId>& windows, MirrorChanges& changes);
  // Where each window is framed now; a frame that moved or changed its size is a change, when they are wanted.
  void findFrames(std::vector<WindowId> windows, MirrorChanges* changes);
  void readRoot(MirrorChanges& changes);
  // The clients in the root's mapped frames that are in the normal state, bottom to top: the managed windows of a
  // manager that lists none.
  std::vector<WindowId> readFramedClients();
  void watchRootChildren(bool watch);
  void readManager(MirrorChanges& changes);
  void withdraw(const std::vector<WindowId>& unlisted, MirrorChanges& changes);
  void readDirtyProperties(MirrorChanges& changes);
  void readProperties(const std::vector<std::pair<WindowId, Atom>>& wanted, MirrorChanges& changes);
  // The WM_CLASS of the windows' leaders that the mirror does not hold, one request per leader in one batch.
  // Changes are noted when `changes` is given.
  void readLeaderClasses(const std::vector<WindowId>& windows, MirrorChanges* changes);
  ManagedWindow* byFrame(WindowId frame);
  // Where each client is on the root, and the manager's windows in its title bar.
  void readPlacements(const std::vector<WindowId>& windows, MirrorChanges& changes);
  void readTitleWindows(const std::vector<WindowId>& windows);
  // A window in a title bar moved, came or went: its window's title bar is read again.
  void titleWindowChanged(WindowId title);

  Connection& connection_;
  std::unordered_map<WindowId, ManagedWindow> windows_;
  std::unordered_map<WindowId, WindowId> frames_;  // frame → managed window
  // The manager's windows in a title bar, each watched as it may move after the frame it is in was read (a manager
  // lays out its buttons after resizing the frame): title window → managed window. Gone with their destruction.
  std::unordered_map<WindowId, WindowId> titleOwners_;
  std::vector<WindowId> clientList_;
  std::vector<WindowId> stacking_;
  WindowId active_ = 0;
  bool rootDirty_ = false;
  // The running manager has listed a window: its list is the truth. Until then the tree may be.
  bool managerLists_ = false;
  bool fromTree_ = false;  // the managed windows are read from the frames on the root
  bool watchingRootChildren_ = false;
  bool managerDirty_ = false;
  std::set<std::pair<WindowId, Atom>> dirty_;
  std::set<WindowId> placementDirty_;  // resized, or its frame changed: the client's place and title bar again
};

}  // namespace dowsel::platform::x11
