/*
 * Keeps a local copy of the X server's managed windows, with their properties, frames, client
 * rectangles and title bar button windows, so that callers can ask without a round trip. Events
 * pass through handle(), which applies what an event itself carries and otherwise marks something
 * dirty; refresh() then reads the dirty parts and adds what differs to a MirrorChanges. A reader
 * sends its requests as a batch and then takes the replies in the same order, so index-matched
 * vectors run through the code. start() selects the root's events and does the first refresh, so
 * it comes before the other two.
 */
#include "platform/x11/window_mirror.h"

#include <xcb/res.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <utility>

namespace dowsel::platform::x11 {
namespace {

// One watched property of a managed window: the handler decodes it into the mirror and says what changed.
struct PropertyHandler {
  // Kept as a name and not as an atom, since atom numbers are handed out by the server: the
  // connection resolves it at each use and the table can stay constant.
  AtomName name;
  // Also run when the property is absent or could not be read, so a handler must then put the
  // field back to its "none" value and not leave the old one standing.
  Change (*apply)(ManagedWindow& window, const PropertyValue& value, const Connection& connection);
};

// Compares before it stores, so a client that writes the same title again causes no report: the
// first "a" gives Change::title, a second "a" gives Change::none.
template <typename T>
Change replace(T& field, T value, Change change) {
  if (field == value) return Change::none;
  field = std::move(value);
  return change;
}

// The one list of properties the mirror follows: adopt() asks for each row when a window is new,
// and handle() ignores property events without a row here. adopt() matches replies to rows by
// index, so a new row needs no other registration.
const PropertyHandler propertyHandlers[] = {
    {AtomName::netWmName,
     [](ManagedWindow& w, const PropertyValue& v, const Connection& c) {
       // An empty _NET_WM_NAME and a missing one both decode to "" in netName, so hasNetName tells
       // them apart. The two calls are joined with | and not ||, because both fields have to be
       // stored whatever the first one reports.
       const std::optional<std::string> text = decodeText(v, c.textTypes());
       return replace(w.hasNetName, text.has_value(), Change::title) |
              replace(w.netName, text.value_or(""), Change::title);
     }},
    {AtomName::wmName,
     [](ManagedWindow& w, const PropertyValue& v, const Connection& c) {
       return replace(w.legacyName, decodeText(v, c.textTypes()).value_or(""), Change::title);
     }},
    {AtomName::wmClass,
     [](ManagedWindow& w, const PropertyValue& v, const Connection&) {
       return replace(w.wmClass, decodeWmClass(v).value_or(WmClass{}), Change::identity);
     }},
    {AtomName::wmClientMachine,
     [](ManagedWindow& w, const PropertyValue& v, const Connection& c) {
       return replace(w.clientMachine, decodeText(v, c.textTypes()).value_or(""), Change::identity);
     }},
    {AtomName::netWmWindowType, [](ManagedWindow& w, const PropertyValue& v,
                                   const Connection&) { return replace(w.types, decodeList(v), Change::kind); }},
    {AtomName::wmTransientFor,
     [](ManagedWindow& w, const PropertyValue& v, const Connection&) {
       // 0 is no window's id in X, so it can stand for "transient for none".
       return replace(w.transientFor, decodeFirst(v).value_or(0), Change::kind);
     }},
    {AtomName::netWmState, [](ManagedWindow& w, const PropertyValue& v,
                              const Connection&) { return replace(w.states, decodeList(v), Change::state); }},
    {AtomName::netFrameExtents,
     [](ManagedWindow& w, const PropertyValue& v, const Connection&) {
       // Stays empty where the manager publishes no extents; frameEdges() then measures the edges
       // from the two rectangles.
       return replace(w.extents, decodeFrameExtents(v), Change::closeButton);
     }},
    {AtomName::netWmAllowedActions,
     [](ManagedWindow& w, const PropertyValue& v, const Connection&) {
       // In the X protocol a missing property comes with format 0, so format 32 means that the
       // list was set, even to nothing. An empty allowedActions alone could not tell "no action
       // allowed" from "not said".
       return replace(w.allowedActionsSet, v.format == 32, Change::closeButton) |
              replace(w.allowedActions, decodeList(v), Change::closeButton);
     }},
    {AtomName::motifWmHints,
     [](ManagedWindow& w, const PropertyValue& v, const Connection&) {
       return replace(w.undecorated, motifHintsUndecorated(v), Change::closeButton);
     }},
    {AtomName::gtkFrameExtents,
     [](ManagedWindow& w, const PropertyValue& v, const Connection&) {
       return replace(w.gtkFrameExtents, decodeFrameExtents(v), Change::closeButton);
     }},
    {AtomName::gtkApplicationId,
     [](ManagedWindow& w, const PropertyValue& v, const Connection& c) {
       return replace(w.gtkApplicationId, decodeText(v, c.textTypes()).value_or(""), Change::identity);
     }},
    {AtomName::kdeNetWmDesktopFile,
     [](ManagedWindow& w, const PropertyValue& v, const Connection& c) {
       return replace(w.kdeDesktopFile, decodeText(v, c.textTypes()).value_or(""), Change::identity);
     }},
    {AtomName::wmHints,
     [](ManagedWindow& w, const PropertyValue& v, const Connection&) {
       // A new leader also needs its class fetched: isLeaderProperty() picks out this property and
       // WM_CLIENT_LEADER for that.
       return replace(w.groupLeader, decodeWindowGroup(v).value_or(0), Change::identity);
     }},
    {AtomName::wmClientLeader,
     [](ManagedWindow& w, const PropertyValue& v, const Connection&) {
       return replace(w.clientLeader, decodeFirst(v).value_or(0), Change::identity);
     }},
};

// Either property can make leader() answer with another window, after which the stored leaderClass
// belongs to the former one. readProperties() uses this to know whose leader class to read again.
bool isLeaderProperty(const Connection& connection, Atom atom) {
  return atom == connection.atom(AtomName::wmHints) || atom == connection.atom(AtomName::wmClientLeader);
}

// Gives null for a property the mirror does not follow. XCB_ATOM_NONE is refused even if some name
// resolves to it, because among the dirty properties that value is the mark for a reparented
// window.
const PropertyHandler* handlerFor(const Connection& connection, Atom atom) {
  for (const PropertyHandler& handler : propertyHandlers) {
    if (connection.atom(handler.name) == atom && atom != XCB_ATOM_NONE) return &handler;
  }
  return nullptr;
}

// Stands for "find the frame again" among the dirty properties.
constexpr Atom reparented = XCB_ATOM_NONE;

// Property events feed the dirty properties; structure events tell of the window's own configure,
// map, unmap, reparent and destroy, which handle() recognises by event and window being the same
// id.
constexpr std::uint32_t clientEvents = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;

// readFramedClients() takes a frame's child for a client by this value, which leaves out iconified
// and withdrawn windows as well as children without the property.
constexpr std::uint32_t normalState = 1;  // WM_STATE's NormalState

// Owns one xcb reply, which the library allocates with malloc and leaves to the caller to free. A
// null reply is allowed and means the request failed, so users test it first. The declared moves
// rule out copying, which would free a reply twice.
template <typename Reply>
struct Owned {
  Reply* reply = nullptr;
  Owned() = default;
  explicit Owned(Reply* r) : reply(r) {}
  Owned(Owned&& other) noexcept : reply(std::exchange(other.reply, nullptr)) {}
  // Swapping hands the former reply to the other object, whose destructor frees it.
  Owned& operator=(Owned&& other) noexcept {
    std::swap(reply, other.reply);
    return *this;
  }
  ~Owned() { std::free(reply); }
};

// X gives a window's place at the outer corner of its border but its size without the border, so
// the border is added twice to the size: x 10, width 100 and border 2 give a rectangle from 10,
// 104 wide.
Rect rectOf(std::int16_t x, std::int16_t y, std::uint16_t width, std::uint16_t height, std::uint16_t border) {
  return Rect{{static_cast<double>(x), static_cast<double>(y)},
              {static_cast<double>(width) + 2.0 * border, static_cast<double>(height) + 2.0 * border}};
}

}  // namespace

// None is refused first, so that an atom that did not resolve cannot match a 0 inside a list read
// from a client.
bool ManagedWindow::has(const std::vector<Atom>& atoms, Atom atom) const {
  return atom != XCB_ATOM_NONE && std::find(atoms.begin(), atoms.end(), atom) != atoms.end();
}

// The published extents win; without them the edges are the gaps between frame and client. A frame
// at (100,50) of 410x330 around a client at (105,75) of 400x300 gives left 5, top 25, right
// 510-505 = 5 and bottom 380-375 = 5.
std::optional<FrameExtents> ManagedWindow::frameEdges() const {
  if (extents) return extents;
  // Without a frame of its own, or before readPlacements() has filled clientRect, there are no two
  // rectangles to compare.
  if (frame == id || clientRect.size.width <= 0) return std::nullopt;
  const double left = clientRect.origin.x - frameRect.origin.x;
  const double top = clientRect.origin.y - frameRect.origin.y;
  const double right = frameRect.origin.x + frameRect.size.width - (clientRect.origin.x + clientRect.size.width);
  const double bottom = frameRect.origin.y + frameRect.size.height - (clientRect.origin.y + clientRect.size.height);
  // A client that sticks out of its frame, or a gap beyond maxFrameEdge, gives no usable edges.
  // The test has to come before the casts to unsigned, which cannot hold a negative value.
  for (const double edge : {left, top, right, bottom}) {
    if (edge < 0 || edge > maxFrameEdge) return std::nullopt;
  }
  // The order is left, right, top, bottom, as in _NET_FRAME_EXTENTS, and not the order of the loop
  // above.
  return FrameExtents{static_cast<std::uint32_t>(left), static_cast<std::uint32_t>(right),
                      static_cast<std::uint32_t>(top), static_cast<std::uint32_t>(bottom)};
}

// Grows the client's rectangle by the edges and does not take frameRect, so published extents
// decide even when the frame window is larger than what they describe. A client at (105,75) of
// 400x300 with edges 5, 5, 25 and 5 gives (100,50) of 410x330.
Rect ManagedWindow::visibleFrame() const {
  if (clientRect.size.width <= 0) return frameRect;  // not placed yet
  const std::optional<FrameExtents> e = frameEdges();
  // With no edges known the client is taken to have no decoration around it.
  if (!e) return clientRect;
  return Rect{{clientRect.origin.x - e->left, clientRect.origin.y - e->top},
              {clientRect.size.width + e->left + e->right, clientRect.size.height + e->top + e->bottom}};
}

WindowMirror::WindowMirror(Connection& connection) : connection_(connection) {}

// Selects the root's events before the first read, so that a change made in between arrives as an
// event and is not lost. The returned changes report the windows already there as added.
MirrorChanges WindowMirror::start() {
  const std::uint32_t rootEvents = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_change_window_attributes(connection_.xcb(), connection_.root(), XCB_CW_EVENT_MASK, &rootEvents);
  connection_.counted();
  // The manager may have changed since the connection looked.
  managerDirty_ = true;
  // Together with managerDirty_ this makes the refresh below read the manager first and then the
  // lists.
  rootDirty_ = true;
  MirrorChanges changes;
  refresh(changes);
  return changes;
}

// Also finds a window that has left the client list but is still remembered; a caller to whom that
// matters tests its listed field.
const ManagedWindow* WindowMirror::find(WindowId id) const {
  const auto found = windows_.find(id);
  return found == windows_.end() ? nullptr : &found->second;
}

// A withdrawn window keeps its entry in frames_ until it is forgotten or destroyed, hence the test
// of listed. An unframed window is found by its own id, because it counts as its own frame.
const ManagedWindow* WindowMirror::findByFrame(WindowId frame) const {
  const auto found = frames_.find(frame);
  const ManagedWindow* window = found == frames_.end() ? nullptr : find(found->second);
  return window != nullptr && window->listed ? window : nullptr;
}

// The class of the window's leader, or its own where there is no other leader or the leader has
// none. A leader that is itself mirrored is asked directly, since readLeaderClasses() skips such
// leaders and leaves leaderClass empty for them.
const WmClass& WindowMirror::applicationClass(const ManagedWindow& window) const {
  const WindowId leader = window.leader();
  if (leader == 0 || leader == window.id) return window.wmClass;
  const ManagedWindow* managed = find(leader);
  const WmClass& theirs = managed != nullptr ? managed->wmClass : window.leaderClass;
  return theirs == WmClass{} ? window.wmClass : theirs;
}

// Unlike findByFrame() this gives withdrawn windows too, so that handle() goes on following their
// frame's place.
ManagedWindow* WindowMirror::byFrame(WindowId frame) {
  const auto found = frames_.find(frame);
  if (found == frames_.end()) return nullptr;
  const auto window = windows_.find(found->second);
  return window == windows_.end() ? nullptr : &window->second;
}

// Drops a withdrawn window for good; it does nothing for a listed window or an unknown id. Until
// this call, a withdrawn window that still exists stays known with its last values, and may come
// back as returned.
void WindowMirror::forget(WindowId id) {
  const auto found = windows_.find(id);
  if (found == windows_.end() || found->second.listed) return;
  frames_.erase(found->second.frame);
  windows_.erase(found);
  // Otherwise the next refresh would ask the server for properties of a window the mirror has
  // dropped.
  std::erase_if(dirty_, [id](const auto& d) { return d.first == id; });
}

// Sends no requests: it notes what has to be read and leaves that to refresh(), so a burst of
// events ends in one batch. Configure and destroy events are applied at once, because they carry
// what is needed. The mask removes the bit that marks an event sent by another client.
void WindowMirror::handle(const xcb_generic_event_t& event, MirrorChanges& changes) {
  switch (event.response_type & 0x7F) {
    case XCB_PROPERTY_NOTIFY: {
      const auto& e = reinterpret_cast<const xcb_property_notify_event_t&>(event);
      // When clients are found through their frames, WM_STATE is what makes a window one of them,
      // so its change may alter the list.
      if (fromTree_ && e.atom == connection_.atom(AtomName::wmState)) rootDirty_ = true;
      if (e.window == connection_.root()) {
        if (e.atom == connection_.atom(AtomName::netSupportingWmCheck)) managerDirty_ = true;
        if (e.atom == connection_.atom(AtomName::netClientList) ||
            e.atom == connection_.atom(AtomName::netClientListStacking) ||
            e.atom == connection_.atom(AtomName::netActiveWindow)) {
          rootDirty_ = true;
        }
      } else if (windows_.contains(e.window) && handlerFor(connection_, e.atom) != nullptr) {
        // The event names the property but does not carry its value, which the next refresh()
        // reads together with the other dirty ones.
        dirty_.insert({e.window, e.atom});
        // The frame drawn anew: its buttons may have moved, come or gone.
        if (e.atom == connection_.atom(AtomName::netFrameExtents) ||
            e.atom == connection_.atom(AtomName::netWmAllowedActions)) {
          placementDirty_.insert(e.window);
        }
      }
      break;
    }
    case XCB_CONFIGURE_NOTIFY: {
      const auto& e = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
      // The window manager's synthetic notes to a reparented client carry the client's place, not the frame's.
      if ((event.response_type & 0x80) != 0 || e.event != e.window) break;
      // An unframed window is its own frame and is found here as well; a framed client is not,
      // because frames_ holds its frame's id.
      ManagedWindow* window = byFrame(e.window);
      if (window == nullptr) {
        // A framed client resized, or moved inside its frame; or a button moved in its title bar.
        if (windows_.contains(e.window)) placementDirty_.insert(e.window);
        // Does nothing for an id that is not known as a title window.
        titleWindowChanged(e.window);
        break;
      }
      const Rect rect = rectOf(e.x, e.y, e.width, e.height, e.border_width);
      Change change = Change::none;
      if (rect.origin != window->frameRect.origin) change = change | Change::moved;
      if (rect.size != window->frameRect.size) change = change | Change::resized;
      // A move takes the client along; a resize may place it and the title bar's buttons anew.
      window->clientRect.origin.x += rect.origin.x - window->frameRect.origin.x;
      // The client is shifted by the frame's own step: a frame going from x 100 to 130 takes a
      // client at 105 to 135, without asking the server.
      window->clientRect.origin.y += rect.origin.y - window->frameRect.origin.y;
      if (any(change, Change::resized)) placementDirty_.insert(window->id);
      // Stored after the comparisons and the shift, which need the old rectangle.
      window->frameRect = rect;
      // Reported under the client's id, though the event named the frame. An event that repeats
      // the known rectangle is not reported.
      if (change != Change::none) changes.changed.push_back({window->id, change});
      break;
    }
    case XCB_MAP_NOTIFY:
    case XCB_UNMAP_NOTIFY: {
      // A frame came or went on the root, or a client left its frame's screen; or a button came or went.
      if (fromTree_) rootDirty_ = true;
      const auto& e = reinterpret_cast<const xcb_map_notify_event_t&>(event);  // an UnmapNotify's fields alike
      // An event that comes through the selection on the root has the root as its event window.
      // Title windows are watched themselves, so for them both ids are equal, and the root's copy
      // is passed over.
      if (e.event == e.window) titleWindowChanged(e.window);
      break;
    }
    case XCB_REPARENT_NOTIFY: {
      const auto& e = reinterpret_cast<const xcb_reparent_notify_event_t&>(event);
      if (fromTree_) rootDirty_ = true;
      // The event does name the new parent, but the frame may lie further up, so the climb is left
      // to findFrames() at the next refresh.
      if (e.event == e.window && windows_.contains(e.window)) dirty_.insert({e.window, reparented});
      break;
    }
    case XCB_DESTROY_NOTIFY: {
      const auto& e = reinterpret_cast<const xcb_destroy_notify_event_t&>(event);
      if (e.event == e.window && e.window == connection_.wmCheckWindow()) managerDirty_ = true;
      // The server may give the id to another window later. With the old entry still here,
      // readTitleWindows() would take that window for one already watched and select no events on
      // it.
      if (e.event == e.window) titleOwners_.erase(e.window);
      const auto found = windows_.find(e.window);
      if (e.event != e.window || found == windows_.end()) break;
      // The frame's entry goes first, while the window's record still holds its id: the next line
      // moves the record into the changes, so that the caller receives its last known values.
      frames_.erase(found->second.frame);
      changes.removed.push_back(std::move(found->second));
      windows_.erase(found);
      // Taken out at once, so the stacking order does not name a window that find() no longer
      // knows until the lists are read again.
      std::erase(stacking_, e.window);
      std::erase_if(dirty_, [&](const auto& d) { return d.first == e.window; });
      placementDirty_.erase(e.window);
      break;
    }
    default:
      break;
  }
}

// Asks for a new placement of the client whose title bar holds this window. titleOwners_ may still
// name a client that is gone, hence the second test.
void WindowMirror::titleWindowChanged(WindowId title) {
  const auto owner = titleOwners_.find(title);
  if (owner != titleOwners_.end() && windows_.contains(owner->second)) placementDirty_.insert(owner->second);
}

// The order matters. The manager decides how readRoot() finds clients; readRoot() adds and drops
// windows before their properties are read; properties may bring new edges and reparented windows,
// which the placements at the end depend on.
void WindowMirror::refresh(MirrorChanges& changes) {
  if (managerDirty_) {
    managerDirty_ = false;
    readManager(changes);
  }
  if (rootDirty_) {
    rootDirty_ = false;
    readRoot(changes);
  }
  if (!dirty_.empty()) readDirtyProperties(changes);
  if (placementDirty_.empty()) return;
  // Copied because readPlacements() matches replies to windows by index, and cleared before the
  // read so that the set is ready for later events.
  const std::vector<WindowId> placed(placementDirty_.begin(), placementDirty_.end());
  placementDirty_.clear();
  readPlacements(placed, changes);
}

// Splits the dirty entries into properties to read and windows whose frame must be found again.
// The properties are read in one batch and the frames climbed to after that.
void WindowMirror::readDirtyProperties(MirrorChanges& changes) {
  std::vector<std::pair<WindowId, Atom>> wanted;
  std::vector<WindowId> reframe;
  for (const auto& [window, atom] : dirty_) {
    if (atom == reparented) {
      // A window let go of keeps the frame it had: where its close button was, should a press on it come late.
      const auto known = windows_.find(window);
      if (known != windows_.end() && known->second.listed) reframe.push_back(window);
    } else {
      wanted.emplace_back(window, atom);
    }
  }
  dirty_.clear();
  readProperties(wanted, changes);
  if (!reframe.empty()) findFrames(reframe, &changes);
  // In a new frame the client's place and its title bar windows may differ even if the frame's
  // rectangle does not; refresh() reads them right after this.
  placementDirty_.insert(reframe.begin(), reframe.end());
}

// The check window identifies the manager: the same id before and after means no change to report.
// Another manager has yet to show that it fills the client list, so what its predecessor did is
// dropped.
void WindowMirror::readManager(MirrorChanges& changes) {
  const WindowId before = connection_.wmCheckWindow();
  connection_.readWindowManager();
  if (connection_.wmCheckWindow() == before) return;
  changes.managerChanged = true;
  managerLists_ = false;
}

// Reads the root's client list, stacking list and active window, then sorts the clients into new,
// returned and no longer listed ones by comparing them with windows_. Only differences from the
// stored order and active window are reported.
void WindowMirror::readRoot(MirrorChanges& changes) {
  xcb_connection_t* c = connection_.xcb();
  // The three requests go out before a reply is awaited, so they cost one round trip together.
  const auto list = xcb_get_property(c, 0, connection_.root(), connection_.atom(AtomName::netClientList),
                                     XCB_ATOM_WINDOW, 0, propertyWords);
  const auto stacking = xcb_get_property(c, 0, connection_.root(), connection_.atom(AtomName::netClientListStacking),
                                         XCB_ATOM_WINDOW, 0, propertyWords);
  const auto active =
      xcb_get_property(c, 0, connection_.root(), connection_.atom(AtomName::netActiveWindow), XCB_ATOM_WINDOW, 0, 1);
  connection_.counted(3);
  const Connection::Property listReply{xcb_get_property_reply(c, list, nullptr)};
  const Connection::Property stackingReply{xcb_get_property_reply(c, stacking, nullptr)};
  const Connection::Property activeReply{xcb_get_property_reply(c, active, nullptr)};

  std::vector<WindowId> clients = decodeList(listReply.value());
  // pekwm publishes its lists one window late (empty with its first window, without its newest): its frames are
  // the truth there.
  const bool listsLate = connection_.wmName().starts_with("pekwm");
  // Stays set for as long as the manager does: once it has published a list, an empty one means
  // that there are no windows and not that it keeps no list.
  if (!clients.empty() && !listsLate) managerLists_ = true;
  // A manager that frames windows and lists none, or lists them late, is followed through its frames.
  fromTree_ = !managerLists_ && connection_.wmCheckWindow() != 0;
  // Selected before the tree is read, so a frame that appears during the read still causes an
  // event.
  watchRootChildren(fromTree_);
  if (fromTree_) clients = readFramedClients();
  // A window listed twice is one window.
  std::set<WindowId> seen;
  // Keeps the first of each id and leaves out 0: [5, 0, 7, 5] becomes [5, 7]. seen then serves to
  // find the windows missing from the list.
  std::erase_if(clients, [&seen](WindowId w) { return w == 0 || !seen.insert(w).second; });
  std::vector<WindowId> added;
  std::vector<WindowId> returned;
  for (const WindowId w : clients) {
    const auto known = windows_.find(w);
    if (known == windows_.end()) {
      added.push_back(w);
    } else if (!known->second.listed) {
      known->second.listed = true;
      returned.push_back(w);
    }
  }
  // Collected first and withdrawn later, since withdraw() erases from windows_, which must not
  // happen while this loop walks it.
  std::vector<WindowId> unlisted;
  for (const auto& [id, window] : windows_) {
    if (window.listed && !seen.contains(id)) unlisted.push_back(id);
  }
  // Has to be in place before adopt(), which goes through clientList_ to report new windows in the
  // list's order.
  clientList_ = std::move(clients);
  // Comes before adopt(): for a destroyed window it erases the frame's entry from frames_, and
  // done afterwards that could remove the entry of a new window adopted into the same frame.
  withdraw(unlisted, changes);
  adopt(added, changes);
  if (!returned.empty()) {
    // No changes are passed, since a returned window is reported as such and its new frame
    // rectangle needs no entry of its own.
    findFrames(returned, nullptr);
    // In a new frame: its place and title bar too.
    placementDirty_.insert(returned.begin(), returned.end());
    changes.returned.insert(changes.returned.end(), returned.begin(), returned.end());
  }

  // clientList_ may hold windows that adopt() passed over because they were already gone, so the
  // order is checked against windows_.
  const auto isListed = [this](WindowId w) {
    const auto found = windows_.find(w);
    return found != windows_.end() && found->second.listed;
  };
  // The root's children are in stacking order, bottom to top, as are the frames read from them.
  std::vector<WindowId> order = fromTree_ ? clientList_ : decodeList(stackingReply.value());
  std::erase_if(order, [&](WindowId w) { return !isListed(w); });
  // Windows the stacking list misses are at the bottom, in the client list's order.
  std::vector<WindowId> unstacked;
  for (const WindowId w : clientList_) {
    if (isListed(w) && std::find(order.begin(), order.end(), w) == order.end()) unstacked.push_back(w);
  }
  // With clients [A, B, C] and a stacking list [C, A], B is missing there and the result, bottom
  // to top, is [B, C, A].
  order.insert(order.begin(), unstacked.begin(), unstacked.end());
  if (order != stacking_) {
    stacking_ = std::move(order);
    changes.stackingChanged = true;
  }
  // No active window reads as 0. The id is kept as published, whether or not the mirror knows the
  // window.
  const WindowId nowActive = decodeFirst(activeReply.value()).value_or(0);
  if (nowActive != active_) {
    active_ = nowActive;
    changes.activeChanged = true;
  }
}

void WindowMirror::watchRootChildren(bool watch) {
  if (watch == watchingRootChildren_) return;
  watchingRootChildren_ = watch;
  // Setting an event mask replaces this client's former one on that window, so the property events
  // have to be named again or the root's lists would no longer be followed.
  const std::uint32_t rootEvents =
      static_cast<std::uint32_t>(XCB_EVENT_MASK_PROPERTY_CHANGE) | (watch ? static_cast<std::uint32_t>(XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY) : 0u);
  xcb_change_window_attributes(connection_.xcb(), connection_.root(), XCB_CW_EVENT_MASK, &rootEvents);
  connection_.counted();
}

// Finds clients without a client list, in three batches: the root's children, then each child's
// attributes and own children, then the WM_STATE of those grandchildren. QueryTree lists children
// bottom to top, so the result is in stacking order, which readRoot() relies on.
std::vector<WindowId> WindowMirror::readFramedClients() {
  xcb_connection_t* c = connection_.xcb();
  const Owned<xcb_query_tree_reply_t> rootTree{xcb_query_tree_reply(c, xcb_query_tree(c, connection_.root()), nullptr)};
  connection_.counted();
  if (rootTree.reply == nullptr) return {};
  const xcb_window_t* children = xcb_query_tree_children(rootTree.reply);
  const int count = xcb_query_tree_children_length(rootTree.reply);
  std::vector<xcb_get_window_attributes_cookie_t> attributes;
  std::vector<xcb_query_tree_cookie_t> trees;
  for (int i = 0; i < count; ++i) {
    attributes.push_back(xcb_get_window_attributes(c, children[i]));
    trees.push_back(xcb_query_tree(c, children[i]));
  }
  connection_.counted(2 * static_cast<std::size_t>(count));
  // Each mapped frame's children, one of which may be the client it holds.
  std::vector<std::pair<std::size_t, WindowId>> candidates;  // frame's index → its child
  for (int i = 0; i < count; ++i) {
    // Both replies are taken before either is judged, because a reply that is not collected stays
    // queued in the connection.
    const Owned<xcb_get_window_attributes_reply_t> attribute{xcb_get_window_attributes_reply(c, attributes[i], nullptr)};
    const Owned<xcb_query_tree_reply_t> tree{xcb_query_tree_reply(c, trees[i], nullptr)};
    // pekwm's frames are override-redirect: the client's WM_STATE, not the frame, says it is managed.
    if (attribute.reply == nullptr || tree.reply == nullptr || attribute.reply->map_state != XCB_MAP_STATE_VIEWABLE) {
      continue;
    }
    const xcb_window_t* inside = xcb_query_tree_children(tree.reply);
    for (int k = 0; k < xcb_query_tree_children_length(tree.reply); ++k) {
      candidates.emplace_back(static_cast<std::size_t>(i), inside[k]);
    }
  }
  std::vector<xcb_get_property_cookie_t> states;
  for (const auto& [frame, child] : candidates) {
    states.push_back(xcb_get_property(c, 0, child, connection_.atom(AtomName::wmState), XCB_GET_PROPERTY_TYPE_ANY, 0, 1));
  }
  connection_.counted(states.size());
  std::vector<WindowId> clients;
  std::optional<std::size_t> lastFrame;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const Connection::Property state{xcb_get_property_reply(c, states[i], nullptr)};
    // The children of one frame stand next to each other among the candidates, so remembering the
    // last frame is enough. For a frame with a title bar without WM_STATE and two clients in
    // normal state, the first client is taken and the second skipped.
    if (decodeFirst(state.value()) != normalState || lastFrame == candidates[i].first) continue;
    lastFrame = candidates[i].first;  // one client per frame
    clients.push_back(candidates[i].second);
  }
  return clients;
}

// Whether a window that left the list was destroyed or still exists is the server's to say: its DestroyNotify may
// still be on the way when the list without it is read.
void WindowMirror::withdraw(const std::vector<WindowId>& unlisted, MirrorChanges& changes) {
  // The ids must come from windows_, as those of readRoot() do, since the lookup below is used
  // without a test. A destroyed window is dropped and reported as removed; one that still exists
  // stays known, marked as not listed.
  if (unlisted.empty()) return;
  xcb_connection_t* c = connection_.xcb();
  std::vector<xcb_get_window_attributes_cookie_t> cookies;
  for (const WindowId w : unlisted) cookies.push_back(xcb_get_window_attributes(c, w));
  connection_.counted(cookies.size());
  for (std::size_t i = 0; i < unlisted.size(); ++i) {
    // Attributes can be asked of any existing window, so no reply here means that it is gone.
    const Owned<xcb_get_window_attributes_reply_t> attributes{xcb_get_window_attributes_reply(c, cookies[i], nullptr)};
    const auto window = windows_.find(unlisted[i]);
    if (attributes.reply == nullptr) {
      frames_.erase(window->second.frame);
      changes.removed.push_back(std::move(window->second));
      windows_.erase(window);
      std::erase_if(dirty_, [&](const auto& d) { return d.first == unlisted[i]; });
      continue;
    }
    window->second.listed = false;
    // The flag tells whether the window is itself unmapped, as opposed to one that left the list
    // while still mapped.
    changes.withdrawn.push_back({unlisted[i], attributes.reply->map_state == XCB_MAP_STATE_UNMAPPED});
  }
}

// Takes in new windows: events, properties and process ids are requested together, then leader
// classes, frames and placements follow, each needing what the step before stored.
void WindowMirror::adopt(const std::vector<WindowId>& added, MirrorChanges& changes) {
  if (added.empty()) return;
  xcb_connection_t* c = connection_.xcb();
  constexpr std::size_t watched = std::size(propertyHandlers);
  struct Pending {
    WindowId id;
    xcb_get_property_cookie_t properties[watched];
  };
  std::vector<Pending> pending;
  pending.reserve(added.size());
  std::vector<xcb_res_client_id_spec_t> specs;
  for (const WindowId w : added) {
    // Selected before the properties are requested: a property changed after the read then comes
    // as an event, where the other order would leave a gap.
    xcb_change_window_attributes(c, w, XCB_CW_EVENT_MASK, &clientEvents);
    Pending p{w, {}};
    for (std::size_t i = 0; i < watched; ++i) {
      p.properties[i] = xcb_get_property(c, 0, w, connection_.atom(propertyHandlers[i].name), XCB_GET_PROPERTY_TYPE_ANY,
                                         0, propertyWords);
    }
    pending.push_back(p);
    specs.push_back({w, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID});
  }
  // One request for the events and one for each row of the table: with its 15 rows, two windows
  // make 32 requests.
  connection_.counted(added.size() * (watched + 1));
  // One request asks for the process ids of the whole batch. It needs the X-Resource extension;
  // without it clientPid keeps its default.
  std::optional<xcb_res_query_client_ids_cookie_t> ids;
  if (connection_.hasXRes()) {
    ids = xcb_res_query_client_ids(c, static_cast<std::uint32_t>(specs.size()), specs.data());
    connection_.counted();
  }

  std::vector<WindowId> adopted;
  for (const Pending& p : pending) {
    ManagedWindow window;
    window.id = p.id;
    // Its own frame until findFrames() finds another above it.
    window.frame = p.id;
    bool exists = false;
    for (std::size_t i = 0; i < watched; ++i) {
      xcb_generic_error_t* error = nullptr;
      const Connection::Property property{xcb_get_property_reply(c, p.properties[i], &error)};
      // Asking for a property that is not set gives a reply and no error, while a destroyed window
      // gives an error. So one answer without error proves that the window existed when it was
      // read.
      if (error == nullptr) exists = true;
      std::free(error);
      propertyHandlers[i].apply(window, property.value(), connection_);
    }
    if (!exists) continue;  // gone before it could be read
    adopted.push_back(p.id);
    windows_.emplace(p.id, std::move(window));
  }
  if (ids) {
    const Owned<xcb_res_query_client_ids_reply_t> reply{xcb_res_query_client_ids_reply(c, *ids, nullptr)};
    const std::map<std::uint32_t, ProcessId> pids = connection_.clientPids(reply.reply);
    for (const WindowId w : adopted) {
      // The process ids are keyed by client connection and not by window, so two windows of one
      // program find the same entry.
      const auto pid = pids.find(connection_.clientOf(w));
      if (pid != pids.end()) windows_[w].clientPid = pid->second;
    }
  }
  // Runs once the whole batch is in windows_: a leader adopted together with its windows is then
  // found there and not asked for separately.
  readLeaderClasses(adopted, nullptr);
  // Before the placements, because finding the title bar needs to know the frame.
  findFrames(adopted, nullptr);
  MirrorChanges placing;  // a window just adopted has changed from nothing: only its adoption is told
  readPlacements(adopted, placing);
  // Goes through the client list to report in its order, and leaves out the windows that vanished
  // before they were read.
  for (const WindowId w : clientList_) {
    if (std::find(adopted.begin(), adopted.end(), w) != adopted.end()) changes.added.push_back(w);
  }
}

// Finds the outermost window below the root for each given window, watches it and stores its
// rectangle. Callers pass null for changes when they report the windows in another way.
void WindowMirror::findFrames(std::vector<WindowId> windows, MirrorChanges* changes) {
  xcb_connection_t* c = connection_.xcb();
  // Up the tree, one level per round trip for all of them: a reparenting manager puts a frame or two above.
  std::map<WindowId, WindowId> frameOf;  // window → the ancestor looked at
  for (const WindowId w : windows) frameOf[w] = w;
  std::vector<WindowId> climbing = windows;
  // At most four steps. For a client in an inner and an outer window the first two queries climb
  // to these, and the third sees the root as parent and stops there with the outer one.
  for (int level = 0; level < 4 && !climbing.empty(); ++level) {
    std::vector<xcb_query_tree_cookie_t> cookies;
    for (const WindowId w : climbing) cookies.push_back(xcb_query_tree(c, frameOf[w]));
    connection_.counted(cookies.size());
    std::vector<WindowId> next;
    for (std::size_t i = 0; i < climbing.size(); ++i) {
      const Owned<xcb_query_tree_reply_t> tree{xcb_query_tree_reply(c, cookies[i], nullptr)};
      // A failed query also ends the climb, and the last ancestor reached counts as the frame.
      if (tree.reply == nullptr || tree.reply->parent == connection_.root() || tree.reply->parent == 0) continue;
      frameOf[climbing[i]] = tree.reply->parent;
      next.push_back(climbing[i]);
    }
    climbing = std::move(next);
  }
  std::vector<xcb_get_geometry_cookie_t> geometry;
  for (const WindowId w : windows) {
    const WindowId frame = frameOf[w];
    // An unframed window already has the client's event mask. Setting the frame's mask on it would
    // replace that one and end its property events.
    if (frame != w) {
      const std::uint32_t frameEvents = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
      xcb_change_window_attributes(c, frame, XCB_CW_EVENT_MASK, &frameEvents);
    }
    geometry.push_back(xcb_get_geometry(c, frame));
  }
  connection_.counted(windows.size() * 2);
  for (std::size_t i = 0; i < windows.size(); ++i) {
    const Owned<xcb_get_geometry_reply_t> reply{xcb_get_geometry_reply(c, geometry[i], nullptr)};
    const auto window = windows_.find(windows[i]);
    if (window == windows_.end()) continue;
    // Erased before the new entry is written: where the frame has stayed the same, the other order
    // would remove the entry just made.
    frames_.erase(window->second.frame);
    window->second.frame = frameOf[windows[i]];
    frames_[window->second.frame] = windows[i];
    // The frame is recorded even if its geometry could not be read; the rectangle then keeps its
    // former value.
    if (reply.reply == nullptr) continue;
    const Rect rect =
        rectOf(reply.reply->x, reply.reply->y, reply.reply->width, reply.reply->height, reply.reply->border_width);
    Change change = Change::none;
    if (rect.origin != window->second.frameRect.origin) change = change | Change::moved;
    if (rect.size != window->second.frameRect.size) change = change | Change::resized;
    window->second.frameRect = rect;
    // A window just adopted or returned would differ here from an older rectangle, which is why
    // those callers pass null.
    if (changes != nullptr && change != Change::none) changes->changed.push_back({windows[i], change});
  }
}

// Reads the given properties in one batch and lets their handlers store them. A window with two
// changed properties gets two entries in the changes.
void WindowMirror::readProperties(const std::vector<std::pair<WindowId, Atom>>& wanted, MirrorChanges& changes) {
  xcb_connection_t* c = connection_.xcb();
  std::vector<xcb_get_property_cookie_t> cookies;
  for (const auto& [window, atom] : wanted) {
    cookies.push_back(xcb_get_property(c, 0, window, atom, XCB_GET_PROPERTY_TYPE_ANY, 0, propertyWords));
  }
  connection_.counted(cookies.size());
  std::vector<WindowId> newLeaders;
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    const Connection::Property property{xcb_get_property_reply(c, cookies[i], nullptr)};
    const auto window = windows_.find(wanted[i].first);
    const PropertyHandler* handler = handlerFor(connection_, wanted[i].second);
    // A reply whose window is no longer known is dropped; its property object still frees it.
    if (window == windows_.end() || handler == nullptr) continue;
    const Change change = handler->apply(window->second, property.value(), connection_);
    if (change == Change::none) continue;
    changes.changed.push_back({window->first, change});
    // Gathered for one batch after the loop, when leader() can already answer from the new values.
    if (isLeaderProperty(connection_, wanted[i].second)) newLeaders.push_back(window->first);
  }
  readLeaderClasses(newLeaders, &changes);
}

// Fetches WM_CLASS from leaders that are not mirrored themselves and stores it with each window
// that names them, for applicationClass() to use.
void WindowMirror::readLeaderClasses(const std::vector<WindowId>& windows, MirrorChanges* changes) {
  xcb_connection_t* c = connection_.xcb();
  std::map<WindowId, xcb_get_property_cookie_t> cookies;  // leader → its WM_CLASS
  for (const WindowId w : windows) {
    const auto window = windows_.find(w);
    if (window == windows_.end()) continue;
    const WindowId leader = window->second.leader();
    // Keyed by leader, so three windows with one leader cost one request. A leader in windows_
    // needs none, as its class is kept there.
    if (leader == 0 || leader == w || windows_.contains(leader) || cookies.contains(leader)) continue;
    cookies.emplace(leader, xcb_get_property(c, 0, leader, connection_.atom(AtomName::wmClass),
                                             XCB_GET_PROPERTY_TYPE_ANY, 0, propertyWords));
  }
  connection_.counted(cookies.size());
  std::map<WindowId, WmClass> classes;
  for (const auto& [leader, cookie] : cookies) {
    const Connection::Property property{xcb_get_property_reply(c, cookie, nullptr)};
    classes[leader] = decodeWmClass(property.value()).value_or(WmClass{});
  }
  for (const WindowId w : windows) {
    const auto window = windows_.find(w);
    if (window == windows_.end()) continue;
    const auto read = classes.find(window->second.leader());
    // Where nothing was fetched the class is set to empty, so that the class of a former leader
    // does not linger.
    const Change change =
        replace(window->second.leaderClass, read == classes.end() ? WmClass{} : read->second, Change::identity);
    if (change != Change::none && changes != nullptr) changes->changed.push_back({w, change});
  }
}

// Reads where each client lies on the root and how large it is, then its title bar windows, and
// reports Change::closeButton where either differs from before.
void WindowMirror::readPlacements(const std::vector<WindowId>& windows, MirrorChanges& changes) {
  xcb_connection_t* c = connection_.xcb();
  std::vector<xcb_translate_coordinates_cookie_t> origins;
  std::vector<xcb_get_geometry_cookie_t> sizes;
  for (const WindowId w : windows) {
    // The client's geometry is relative to its parent, so for root coordinates its point (0,0) is
    // translated instead. That point lies inside the border, and the size read below leaves the
    // border out as well.
    origins.push_back(xcb_translate_coordinates(c, w, connection_.root(), 0, 0));
    sizes.push_back(xcb_get_geometry(c, w));
  }
  connection_.counted(windows.size() * 2);
  std::vector<WindowId> placed;
  std::map<WindowId, std::pair<Rect, std::vector<TitleWindow>>> before;
  for (std::size_t i = 0; i < windows.size(); ++i) {
    const Owned<xcb_translate_coordinates_reply_t> origin{xcb_translate_coordinates_reply(c, origins[i], nullptr)};
    const Owned<xcb_get_geometry_reply_t> size{xcb_get_geometry_reply(c, sizes[i], nullptr)};
    const auto window = windows_.find(windows[i]);
    if (window == windows_.end() || origin.reply == nullptr || size.reply == nullptr) continue;
    // Saved here because the next statement overwrites the rectangle and readTitleWindows()
    // empties the list.
    before[windows[i]] = {window->second.clientRect, window->second.titleWindows};
    window->second.clientRect = Rect{{static_cast<double>(origin.reply->dst_x), static_cast<double>(origin.reply->dst_y)},
                                     {static_cast<double>(size.reply->width), static_cast<double>(size.reply->height)}};
    placed.push_back(windows[i]);
  }
  // Needs the new clientRect: the title bar's strip is computed from it, and the title windows are
  // stored relative to it.
  readTitleWindows(placed);
  // The client placed anew in its frame, or the buttons changed: where the close button is changed with them.
  for (const WindowId w : placed) {
    const ManagedWindow& window = windows_[w];
    if (std::pair(window.clientRect, window.titleWindows) != before[w]) changes.changed.push_back({w, Change::closeButton});
  }
}

// Works in four batches: which window lies at each end of the title bar, that window's children
// and place, the children's geometry, and the attributes and names of those shaped like a button.
// The given windows must be in windows_, with frame and clientRect up to date.
void WindowMirror::readTitleWindows(const std::vector<WindowId>& windows) {
  xcb_connection_t* c = connection_.xcb();
  // Where a manager makes its buttons windows of their own, the window at each end of the title bar holds them
  // (or is one). One look at each end per frame, then their children: a few round trips for all the windows.
  struct Look {
    WindowId window;
    Rect strip;  // the title bar: above the client, inside the side edges
    xcb_window_t holder = 0;
    Point holderOrigin{};
    std::vector<TitleWindow> found{};
    std::vector<xcb_window_t> ids{};
  };
  std::vector<Look> looks;
  std::vector<xcb_translate_coordinates_cookie_t> probes;
  for (const WindowId w : windows) {
    ManagedWindow& window = windows_[w];
    window.titleWindows.clear();
    const std::optional<FrameExtents> e = window.frameEdges();
    // Without a frame, known edges or at least 4 pixels above the client there is no title bar to
    // look into, and the list stays empty.
    if (window.frame == w || !e || e->top < 4) continue;
    const Rect visible = window.visibleFrame();
    // A visible frame at (100,50), 410 wide, with edges of 5 at the sides and 25 on top gives a
    // strip from (105,50) of 400x25.
    const Rect strip{{visible.origin.x + e->left, visible.origin.y},
                     {visible.size.width - e->left - e->right, static_cast<double>(e->top)}};
    // The probes lie half a title bar's height in from each end, so in a strip narrower than it is
    // high they would pass each other.
    if (strip.size.width < strip.size.height) continue;
    const double y = strip.origin.y + strip.size.height / 2;
    // The right end comes first, then the left. For a strip from (105,50) of 400x25 the points are
    // x 492 and 117 at y 62, once cut to whole pixels.
    for (const double x : {strip.origin.x + strip.size.width - strip.size.height / 2,
                           strip.origin.x + strip.size.height / 2}) {
      looks.push_back({.window = w, .strip = strip});
      // Used as a hit test: besides the coordinates, the reply names the frame's child under the
      // point.
      probes.push_back(xcb_translate_coordinates(c, connection_.root(), window.frame, static_cast<std::int16_t>(x),
                                                 static_cast<std::int16_t>(y)));
    }
  }
  connection_.counted(probes.size());
  std::vector<xcb_query_tree_cookie_t> trees;
  std::vector<xcb_get_geometry_cookie_t> holderSizes;
  std::vector<xcb_translate_coordinates_cookie_t> holderOrigins;
  for (std::size_t i = 0; i < looks.size(); ++i) {
    const Owned<xcb_translate_coordinates_reply_t> reply{xcb_translate_coordinates_reply(c, probes[i], nullptr)};
    // No child at the point means that the title bar is drawn in the frame itself, and the
    // client's own window is no title window. Both leave holder at 0, and the look is dropped.
    if (reply.reply == nullptr || reply.reply->child == 0 || reply.reply->child == looks[i].window) continue;
    looks[i].holder = reply.reply->child;
  }
  // Both ends in one title window are one look.
  std::erase_if(looks, [](const Look& look) { return look.holder == 0; });
  // std::unique compares neighbours, which is enough here: the two looks of one window were pushed
  // one after the other.
  looks.erase(std::unique(looks.begin(), looks.end(),
                          [](const Look& a, const Look& b) { return a.window == b.window && a.holder == b.holder; }),
              looks.end());
  // Watched before they are read, so that a move after the read comes as an event.
  const std::uint32_t titleEvents = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  // An id not yet known has its events selected; for a known one just the owner is brought up to
  // date, as the selection made earlier still stands.
  const auto watchTitleWindow = [&](xcb_window_t title, WindowId window) {
    if (titleOwners_.insert_or_assign(title, window).second) {
      xcb_change_window_attributes(c, title, XCB_CW_EVENT_MASK, &titleEvents);
      connection_.counted();
    }
  };
  for (const Look& look : looks) {
    watchTitleWindow(look.holder, look.window);
    trees.push_back(xcb_query_tree(c, look.holder));
    holderSizes.push_back(xcb_get_geometry(c, look.holder));
    holderOrigins.push_back(xcb_translate_coordinates(c, look.holder, connection_.root(), 0, 0));
  }
  connection_.counted(looks.size() * 3);
  std::vector<std::vector<xcb_get_geometry_cookie_t>> childSizes(looks.size());
  for (std::size_t i = 0; i < looks.size(); ++i) {
    const Owned<xcb_query_tree_reply_t> tree{xcb_query_tree_reply(c, trees[i], nullptr)};
    const Owned<xcb_get_geometry_reply_t> size{xcb_get_geometry_reply(c, holderSizes[i], nullptr)};
    const Owned<xcb_translate_coordinates_reply_t> origin{xcb_translate_coordinates_reply(c, holderOrigins[i], nullptr)};
    // Such a look keeps no found windows and no child requests, so the later steps pass over it.
    if (tree.reply == nullptr || size.reply == nullptr || origin.reply == nullptr) continue;
    Look& look = looks[i];
    look.holderOrigin = {static_cast<double>(origin.reply->dst_x), static_cast<double>(origin.reply->dst_y)};
    const int children = xcb_query_tree_children_length(tree.reply);
    // A window without children of its own is a button itself, or the title bar without any.
    if (children == 0) {
      look.ids.push_back(look.holder);
      // Placed relative to the window's own inside, where its border begins at a negative offset:
      // 20x20 with border 1 becomes (-1,-1) of 22x22. Adding holderOrigin later gives the outer
      // corner on the root.
      look.found.push_back({rectOf(static_cast<std::int16_t>(-size.reply->border_width),
                                   static_cast<std::int16_t>(-size.reply->border_width), size.reply->width,
                                   size.reply->height, size.reply->border_width),
                            {}});
      continue;
    }
    const xcb_window_t* ids = xcb_query_tree_children(tree.reply);
    // The cap bounds the requests made for a title window with very many children.
    for (int k = 0; k < children && k < static_cast<int>(maxListItems); ++k) {
      look.ids.push_back(ids[k]);
      // Watched before its geometry is asked for; a later move, map or unmap of the button reaches
      // titleWindowChanged().
      watchTitleWindow(ids[k], look.window);
      childSizes[i].push_back(xcb_get_geometry(c, ids[k]));
    }
    connection_.counted(childSizes[i].size());
  }
  // Only viewable, drawn windows of a button's shape inside the title bar are kept, and asked for their names.
  std::vector<std::vector<std::size_t>> kept(looks.size());
  std::vector<xcb_get_window_attributes_cookie_t> attributes;
  std::vector<xcb_get_property_cookie_t> names;
  for (std::size_t i = 0; i < looks.size(); ++i) {
    Look& look = looks[i];
    if (!childSizes[i].empty()) {
      look.found.clear();
      for (std::size_t k = 0; k < childSizes[i].size(); ++k) {
        const Owned<xcb_get_geometry_reply_t> size{xcb_get_geometry_reply(c, childSizes[i][k], nullptr)};
        // A child whose geometry could not be read still takes a place, so that found and ids keep
        // the same indexes.
        look.found.push_back(size.reply == nullptr ? TitleWindow{}
                                                   : TitleWindow{rectOf(size.reply->x, size.reply->y, size.reply->width,
                                                                        size.reply->height, size.reply->border_width),
                                                                 {}});
      }
    }
    for (std::size_t k = 0; k < look.found.size(); ++k) {
      Rect& rect = look.found[k].rect;
      // From the holder's coordinates to the root's, in which the strip is given.
      rect.origin = {rect.origin.x + look.holderOrigin.x, rect.origin.y + look.holderOrigin.y};
      // Overlapping the strip is enough, and a window that merely touches its edge does not count.
      const bool inStrip = rect.origin.y < look.strip.origin.y + look.strip.size.height &&
                           rect.origin.y + rect.size.height > look.strip.origin.y &&
                           rect.origin.x < look.strip.origin.x + look.strip.size.width &&
                           rect.origin.x + rect.size.width > look.strip.origin.x;
      // At least 4 pixels each way and neither side more than twice the other: 20x11 passes, since
      // 20 is within 22, while 20x9 does not, since 20 is over 18. This also sorts out a whole
      // title bar of 400x25.
      const bool buttonShaped = rect.size.width >= 4 && rect.size.height >= 4 &&
                                rect.size.width <= 2 * rect.size.height && rect.size.height <= 2 * rect.size.width;
      if (!inStrip || !buttonShaped) continue;
      kept[i].push_back(k);
      attributes.push_back(xcb_get_window_attributes(c, look.ids[k]));
      // The length counts words of 4 bytes, so at most 64 bytes of the name are read.
      names.push_back(xcb_get_property(c, 0, look.ids[k], XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 16));
    }
  }
  connection_.counted(attributes.size() + names.size());
  // Runs through the flat lists of cookies in the order in which the loop above filled them, by
  // look and then by kept window.
  std::size_t next = 0;
  for (std::size_t i = 0; i < looks.size(); ++i) {
    ManagedWindow& window = windows_[looks[i].window];
    for (const std::size_t k : kept[i]) {
      const Owned<xcb_get_window_attributes_reply_t> attribute{
          xcb_get_window_attributes_reply(c, attributes[next], nullptr)};
      const Connection::Property name{xcb_get_property_reply(c, names[next], nullptr)};
      // Advanced before the test that may skip this window; otherwise the windows after it would
      // be judged by another's replies.
      ++next;
      if (attribute.reply == nullptr || attribute.reply->map_state != XCB_MAP_STATE_VIEWABLE ||
          attribute.reply->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT) {
        continue;
      }
      TitleWindow title = looks[i].found[k];
      // Relative to the client, so the place stays right when the whole frame moves. A button at
      // (480,55) over a client at (105,75) is stored at (375,-20), negative because it lies above
      // the client.
      title.rect.origin = {title.rect.origin.x - window.clientRect.origin.x,
                           title.rect.origin.y - window.clientRect.origin.y};
      title.name = decodeText(name.value(), connection_.textTypes()).value_or("");
      window.titleWindows.push_back(std::move(title));
    }
  }
}

}  // namespace dowsel::platform::x11
