/*
 * Reads windows' properties, geometry, ancestry and owning process from the X server, and sends
 * the root window the client messages a taskbar would. A read blocks for its reply with no error
 * pointer, so xcb drops an error and hands back null, which turns into an empty result. Properties
 * go through property32() for 32-bit items or bytes() for text. Requests go through sendToRoot(),
 * whose closing round trip shows that the server has handled the message, not that the window
 * manager has acted; waitUntil() is for that. waitUntil() also consumes the connection's events,
 * so no other code can count on seeing them there.
 */
#include "x11_truth.h"

#include <poll.h>
#include <xcb/res.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace dowsel::testing::x11 {

namespace {

using Clock = std::chrono::steady_clock;

// xcb allocates replies with malloc, so free() has to release them, not delete.
template <typename Reply>
using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
Owned<Reply> own(Reply* reply) {
  return Owned<Reply>(reply, &std::free);
}

constexpr uint32_t kLongest = 1u << 20;  // in 32-bit units: more than any property a test sets
constexpr uint32_t kSourcePager = 2;     // EWMH source indication of a taskbar or pager

}  // namespace

X11Truth::X11Truth(xcb_connection_t* connection, xcb_window_t root) : connection_(connection), root_(root) {}

// The 0 passed to xcb_intern_atom lets the server create a name it does not know yet, so a lookup
// is not refused because no client has used the name. An atom keeps its value while the connection
// is open, so a cached one stays valid.
xcb_atom_t X11Truth::atom(const std::string& name) {
  if (auto found = atoms_.find(name); found != atoms_.end()) return found->second;
  auto reply = own(xcb_intern_atom_reply(
      connection_, xcb_intern_atom(connection_, 0, static_cast<uint16_t>(name.size()), name.data()), nullptr));
  xcb_atom_t value = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  atoms_[name] = value;
  return value;
}

std::string X11Truth::atomName(xcb_atom_t atom) {
  auto reply = own(xcb_get_atom_name_reply(connection_, xcb_get_atom_name(connection_, atom), nullptr));
  if (!reply) return {};
  // The name in the reply has no terminating NUL, so its length must be passed along.
  return std::string(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()));
}

std::vector<uint32_t> X11Truth::property32(xcb_window_t window, const std::string& property, xcb_atom_t type) {
  auto reply = own(xcb_get_property_reply(
      connection_, xcb_get_property(connection_, 0, window, atom(property), type, 0, kLongest), nullptr));
  // An unset property comes back with type None and format 0, and one of another type with its
  // real type but no data, so both end here.
  if (!reply || reply->format != 32 || reply->type != type) return {};
  auto* values = static_cast<uint32_t*>(xcb_get_property_value(reply.get()));
  // The length is in bytes: 8 bytes make 2 values.
  return std::vector<uint32_t>(values, values + xcb_get_property_value_length(reply.get()) / 4);
}

bool X11Truth::hasProperty(xcb_window_t window, const std::string& property) {
  // Asks for zero units of any type, so only the type and size come back. A property that is set
  // but empty still counts as present.
  auto reply = own(xcb_get_property_reply(
      connection_, xcb_get_property(connection_, 0, window, atom(property), XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr));
  return reply && reply->type != XCB_ATOM_NONE;
}

// Keeps an unset property (nullopt) apart from one set to an empty string. It takes an atom, not a
// name, so that predefined atoms such as XCB_ATOM_WM_CLASS need no lookup.
std::optional<std::string> X11Truth::bytes(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
  auto reply = own(xcb_get_property_reply(
      connection_, xcb_get_property(connection_, 0, window, property, type, 0, kLongest), nullptr));
  if (!reply || reply->format != 8 || reply->type != type) return std::nullopt;
  return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                     static_cast<size_t>(xcb_get_property_value_length(reply.get())));
}

std::vector<std::string> X11Truth::atomNames(xcb_window_t window, const std::string& property) {
  std::vector<std::string> names;
  // Each name costs a round trip of its own, after the one for the list.
  for (uint32_t value : property32(window, property, XCB_ATOM_ATOM)) names.push_back(atomName(value));
  return names;
}

std::vector<xcb_window_t> X11Truth::clientList() { return property32(root_, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW); }

std::vector<xcb_window_t> X11Truth::clientListStacking() {
  return property32(root_, "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW);
}

std::optional<xcb_window_t> X11Truth::activeWindow() {
  auto active = property32(root_, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
  // Without an active window a manager may remove the property or set it to None; both give
  // nullopt.
  if (active.size() != 1 || active[0] == XCB_WINDOW_NONE) return std::nullopt;
  return active[0];
}

bool X11Truth::isManaged(xcb_window_t window) {
  auto list = clientList();
  return std::find(list.begin(), list.end(), window) != list.end();
}

std::optional<FrameExtents> X11Truth::frameExtents(xcb_window_t window) {
  auto e = property32(window, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL);
  if (e.size() != 4) return std::nullopt;
  // EWMH's order is left, right, top, bottom, the order in which FrameExtents declares its fields:
  // 1, 1, 20, 4 is a title bar of 20 above and 4 below.
  return FrameExtents{static_cast<int>(e[0]), static_cast<int>(e[1]), static_cast<int>(e[2]), static_cast<int>(e[3])};
}

std::vector<std::string> X11Truth::windowTypes(xcb_window_t window) { return atomNames(window, "_NET_WM_WINDOW_TYPE"); }

std::vector<std::string> X11Truth::windowState(xcb_window_t window) { return atomNames(window, "_NET_WM_STATE"); }

std::vector<std::string> X11Truth::allowedActions(xcb_window_t window) {
  return atomNames(window, "_NET_WM_ALLOWED_ACTIONS");
}

// This is what the client wrote about itself; clientPid() asks the server instead.
std::optional<uint32_t> X11Truth::wmPid(xcb_window_t window) {
  auto pid = property32(window, "_NET_WM_PID", XCB_ATOM_CARDINAL);
  if (pid.size() != 1) return std::nullopt;
  return pid[0];
}

// Only the UTF-8 EWMH name is read: a window that sets just the older WM_NAME gives nullopt.
std::optional<std::string> X11Truth::wmName(xcb_window_t window) {
  return bytes(window, atom("_NET_WM_NAME"), atom("UTF8_STRING"));
}

std::optional<xcb_window_t> X11Truth::transientFor(xcb_window_t window) {
  auto owner = property32(window, "WM_TRANSIENT_FOR", XCB_ATOM_WINDOW);
  if (owner.size() != 1) return std::nullopt;
  return owner[0];
}

// The property holds two NUL-terminated strings. For "xterm\0XTerm\0" the split is at 5, the rest
// is "XTerm\0", and the resize cuts its closing NUL. Without any NUL the whole text is the
// instance and the class is empty.
std::optional<std::pair<std::string, std::string>> X11Truth::wmClass(xcb_window_t window) {
  auto text = bytes(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
  if (!text) return std::nullopt;
  auto split = text->find('\0');
  if (split == std::string::npos) return std::make_pair(*text, std::string());
  std::string cls = text->substr(split + 1);
  if (auto end = cls.find('\0'); end != std::string::npos) cls.resize(end);
  return std::make_pair(text->substr(0, split), cls);
}

// Both requests go out before either reply is awaited, which saves a round trip and keeps the two
// readings close together. The position comes from translating the window's own (0, 0) to the
// root, because GetGeometry's x and y are relative to the parent, which is a frame once the
// manager has reparented the window.
std::optional<platform::Rect> X11Truth::clientGeometry(xcb_window_t window) {
  auto geometry = xcb_get_geometry(connection_, window);
  auto translated = xcb_translate_coordinates(connection_, window, root_, 0, 0);
  auto g = own(xcb_get_geometry_reply(connection_, geometry, nullptr));
  auto t = own(xcb_translate_coordinates_reply(connection_, translated, nullptr));
  if (!g || !t) return std::nullopt;
  return platform::Rect{{double(t->dst_x), double(t->dst_y)}, {double(g->width), double(g->height)}};
}

std::optional<platform::Rect> X11Truth::frameGeometry(xcb_window_t window) {
  auto client = clientGeometry(window);
  auto extents = frameExtents(window);
  if (!client || !extents) return std::nullopt;
  // A 640x480 client at (101, 120) with extents left 1, right 1, top 20, bottom 4 gives a frame at
  // (100, 100) of 642x504.
  return platform::Rect{
      {client->origin.x - extents->left, client->origin.y - extents->top},
      {client->size.width + extents->left + extents->right, client->size.height + extents->top + extents->bottom}};
}

// Climbs one parent per round trip until the parent is the root. A window that was not reparented
// is its own answer; the root itself has no parent and gives nullopt, as does a window destroyed
// during the climb.
std::optional<xcb_window_t> X11Truth::frameWindow(xcb_window_t window) {
  for (xcb_window_t current = window;;) {
    auto tree = own(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, current), nullptr));
    if (!tree) return std::nullopt;
    if (tree->parent == root_) return current;
    if (tree->parent == XCB_WINDOW_NONE) return std::nullopt;
    current = tree->parent;
  }
}

std::optional<platform::Rect> X11Truth::frameWindowGeometry(xcb_window_t window) {
  auto frame = frameWindow(window);
  if (!frame) return std::nullopt;
  auto g = own(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, *frame), nullptr));
  if (!g) return std::nullopt;
  // The server's x and y are the outer corner of the border, while width and height leave the
  // border out, so it is added on both sides: 640 wide with a border of 2 is 644. No translation
  // is needed, as the frame's parent is the root.
  double border = g->border_width;
  return platform::Rect{{double(g->x), double(g->y)}, {g->width + 2 * border, g->height + 2 * border}};
}

std::optional<pid_t> X11Truth::clientPid(xcb_window_t window) {
  // Any resource of a client identifies it to the extension, so the window's id is enough.
  xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
  auto reply =
      own(xcb_res_query_client_ids_reply(connection_, xcb_res_query_client_ids(connection_, 1, &spec), nullptr));
  if (!reply) return std::nullopt;
  for (auto it = xcb_res_query_client_ids_ids_iterator(reply.get()); it.rem; xcb_res_client_id_value_next(&it)) {
    // The pid is a single 32-bit value, so an entry of another kind or byte length is passed over.
    if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) && it.data->length == 4)
      return static_cast<pid_t>(*xcb_res_client_id_value_value(it.data));
  }
  return std::nullopt;
}

// The event names the window concerned but is delivered on the root, where the window manager
// listens with SubstructureRedirect. Callers may list fewer than five values; the rest are zero.
void X11Truth::sendToRoot(xcb_window_t window, const std::string& message, const uint32_t (&data)[5]) {
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = window;
  event.type = atom(message);
  for (int i = 0; i < 5; ++i) event.data.data32[i] = data[i];
  xcb_send_event(connection_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                 reinterpret_cast<const char*>(&event));
  sync();
}

void X11Truth::requestClose(xcb_window_t window) {
  // This message puts the time first and the source second; _NET_ACTIVE_WINDOW has them the other
  // way round.
  sendToRoot(window, "_NET_CLOSE_WINDOW", {XCB_CURRENT_TIME, kSourcePager});
}

void X11Truth::nudgeWindowManager() { sendToRoot(root_, "_DOWSEL_NUDGE", {0, 0, 0, 0, 0}); }

void X11Truth::requestActivate(xcb_window_t window) {
  // The third value is the requester's active window; the one active now is sent, or 0 when there
  // is none.
  sendToRoot(window, "_NET_ACTIVE_WINDOW", {kSourcePager, XCB_CURRENT_TIME, activeWindow().value_or(0)});
}

void X11Truth::requestMoveResize(xcb_window_t window, platform::Rect client) {
  // The low byte is the gravity, bits 8 to 11 say that x, y, width and height are all given, and
  // bits 12 and up hold the source: together 0x2f0a. Static gravity makes x and y the client
  // area's own position, whatever the frame's size. Coordinates pass through int32_t because
  // converting a negative double straight to unsigned is undefined; -5 travels as 0xfffffffb.
  constexpr uint32_t kStaticGravity = 10, kAllFour = 0xf << 8;
  sendToRoot(window, "_NET_MOVERESIZE_WINDOW",
             {kStaticGravity | kAllFour | (kSourcePager << 12), uint32_t(int32_t(client.origin.x)),
              uint32_t(int32_t(client.origin.y)), uint32_t(client.size.width), uint32_t(client.size.height)});
}

void X11Truth::requestIconify(xcb_window_t window) {
  constexpr uint32_t kIconicState = 3;
  sendToRoot(window, "WM_CHANGE_STATE", {kIconicState});
}

// The mask replaces what this connection had selected on the window before and leaves other
// clients' selections alone. After the sync the selection is in force, so no later change is
// missed. If the window is gone, the error lands in the event queue, where waitUntil() drops it.
void X11Truth::watch(xcb_window_t window) {
  uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  xcb_change_window_attributes(connection_, window, XCB_CW_EVENT_MASK, &mask);
  sync();
}

// The condition is tested before the clock, so it runs at least once even with a zero timeout, and
// once more after the last wake before giving up.
bool X11Truth::waitUntil(const std::function<bool()>& condition, milliseconds timeout) {
  auto deadline = Clock::now() + timeout;
  for (;;) {
    if (condition()) return true;
    auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
    // Less than a millisecond left rounds down to 0 and ends the wait. That also keeps a negative
    // timeout, which means no limit, away from poll().
    if (left <= 0 || xcb_connection_has_error(connection_)) return false;
    // Events that came in with the condition's replies may already sit in the queue: a poll of the socket
    // would not see them.
    bool queued = false;
    while (xcb_generic_event_t* event = xcb_poll_for_queued_event(connection_)) {
      std::free(event);
      queued = true;
    }
    // A queued event may tell of a change made after the condition read its data, so test again
    // before sleeping.
    if (queued) continue;
    // poll() does not send what xcb still has buffered, and waiting on an unsent request could
    // last until the deadline.
    xcb_flush(connection_);
    pollfd p{xcb_get_file_descriptor(connection_), POLLIN, 0};
    poll(&p, 1, static_cast<int>(left));
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) std::free(event);
  }
}

// The server handles one connection's requests in order, so the reply to this cheap one proves
// that the earlier ones are done.
void X11Truth::sync() { std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)); }

}  // namespace dowsel::testing::x11
