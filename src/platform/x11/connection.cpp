/*
 * Opens the connection to the X server and gathers what the rest of the backend looks up on it:
 * atoms, the XInput opcode, whether X-Resource is there, and the window manager's check window and
 * name. open() connects and hands over to setUp(), which sends its atom requests before it waits
 * for answers, then calls readWindowManager(), which needs the atoms filled in. Replies are freed
 * by small owning structs when they leave scope. clientPids() and waylandSession() send no
 * requests: one decodes a reply already received, the other judges two environment values.
 */
#include "platform/x11/connection.h"

#include <xcb/res.h>
#include <xcb/xinput.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace dowsel::platform::x11 {
namespace {

// Indexed by AtomName, so the strings must stand in the enum's order. A name left out at the end
// would leave a null pointer that setUp() passes to strlen.
constexpr std::array<const char*, static_cast<std::size_t>(AtomName::count)> atomNames = {
    "_NET_SUPPORTED",
    "_NET_SUPPORTING_WM_CHECK",
    "_NET_CLIENT_LIST",
    "_NET_CLIENT_LIST_STACKING",
    "_NET_ACTIVE_WINDOW",
    "_NET_CLOSE_WINDOW",
    "_NET_WM_NAME",
    "_NET_WM_WINDOW_TYPE",
    "_NET_WM_WINDOW_TYPE_NORMAL",
    "_NET_WM_WINDOW_TYPE_DIALOG",
    "_NET_WM_WINDOW_TYPE_UTILITY",
    "_NET_WM_WINDOW_TYPE_TOOLBAR",
    "_NET_WM_WINDOW_TYPE_MENU",
    "_NET_WM_WINDOW_TYPE_DESKTOP",
    "_NET_WM_WINDOW_TYPE_DOCK",
    "_NET_WM_STATE",
    "_NET_WM_STATE_HIDDEN",
    "_NET_FRAME_EXTENTS",
    "_NET_WM_ALLOWED_ACTIONS",
    "_NET_WM_ACTION_CLOSE",
    "WM_NAME",
    "WM_CLASS",
    "WM_CLIENT_MACHINE",
    "WM_TRANSIENT_FOR",
    "UTF8_STRING",
    "_MOTIF_WM_HINTS",
    "_GTK_APPLICATION_ID",
    "_KDE_NET_WM_DESKTOP_FILE",
    "WM_HINTS",
    "WM_CLIENT_LEADER",
    "WM_STATE",
    "_GTK_FRAME_EXTENTS",
    "COMPOUND_TEXT",
    "_OB_CONFIG_FILE",
};

// Frees a reply that xcb allocated with malloc. Keep it uncopied, since two copies would free the
// same reply.
template <typename Reply>
struct Owned {
  Reply* reply;
  ~Owned() { std::free(reply); }
  Reply* operator->() const { return reply; }
  explicit operator bool() const { return reply != nullptr; }
};

}  // namespace

// Keys are client bits, not whole ids: with a resource mask of 0x1FFFFF, a spec naming 0x2400007
// is stored under 0x2400000. A null reply gives an empty map.
std::map<std::uint32_t, ProcessId> Connection::clientPids(const xcb_res_query_client_ids_reply_t* reply) const {
  std::map<std::uint32_t, ProcessId> pids;
  if (reply == nullptr) return pids;
  for (auto it = xcb_res_query_client_ids_ids_iterator(reply); it.rem > 0; xcb_res_client_id_value_next(&it)) {
    // The length is in bytes, so 4 means exactly one 32-bit pid to read.
    if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) == 0 || it.data->length != 4) continue;
    const std::uint32_t pid = *xcb_res_client_id_value_value(it.data);
    // Zero and values beyond a signed 32-bit integer are dropped before the cast.
    if (pid > 0 && pid <= 0x7FFFFFFF) pids[clientOf(it.data->spec.client)] = static_cast<ProcessId>(pid);
  }
  return pids;
}

PropertyValue Connection::Property::value() const {
  if (reply == nullptr) return {};
  const auto* data = static_cast<const std::uint8_t*>(xcb_get_property_value(reply));
  const int length = xcb_get_property_value_length(reply);
  // The length counts bytes whatever the format: three items of format 32 give 12.
  return {reply->type, reply->format, {data, length > 0 ? static_cast<std::size_t>(length) : 0}};
}

std::unique_ptr<Connection> Connection::open(const char* display, std::string& problem) {
  std::unique_ptr<Connection> connection(new Connection);
  connection->xcb_ = xcb_connect(display, nullptr);
  // xcb_connect returns an object even when it fails, so failure shows only here, and the
  // destructor still has to release it.
  if (xcb_connection_has_error(connection->xcb_) != 0) {
    const char* named = display != nullptr ? display : std::getenv("DISPLAY");
    problem = named != nullptr && *named != '\0' ? "cannot open the X11 display " + std::string(named)
                                                 : std::string("no X11 display (DISPLAY is not set)");
    return nullptr;
  }
  if (!connection->setUp(problem)) return nullptr;
  return connection;
}

Connection::~Connection() {
  if (xcb_ != nullptr) xcb_disconnect(xcb_);
}

bool Connection::setUp(std::string& problem) {
  const xcb_setup_t* setup = xcb_get_setup(xcb_);
  root_ = xcb_setup_roots_iterator(setup).data->root;
  resourceMask_ = setup->resource_id_mask;

  // All names go out before the first reply is awaited, so the batch does not cost a round trip
  // per atom.
  std::array<xcb_intern_atom_cookie_t, atomNames.size()> cookies{};
  for (std::size_t i = 0; i < atomNames.size(); ++i) {
    cookies[i] = xcb_intern_atom(xcb_, 0, static_cast<std::uint16_t>(std::strlen(atomNames[i])), atomNames[i]);
  }
  const auto xinputVersion = xcb_input_xi_query_version(xcb_, 2, 2);
  const xcb_query_extension_reply_t* xinput = xcb_get_extension_data(xcb_, &xcb_input_id);
  const xcb_query_extension_reply_t* res = xcb_get_extension_data(xcb_, &xcb_res_id);
  // The three are the XInput version query and one extension query each for XInput and X-Resource.
  counted(atomNames.size() + 3);
  for (std::size_t i = 0; i < atomNames.size(); ++i) {
    const Owned<xcb_intern_atom_reply_t> reply{xcb_intern_atom_reply(xcb_, cookies[i], nullptr)};
    atoms_[i] = reply ? reply->atom : Atom{XCB_ATOM_NONE};
  }
  const Owned<xcb_input_xi_query_version_reply_t> version{
      xcb_input_xi_query_version_reply(xcb_, xinputVersion, nullptr)};
  hasXRes_ = res != nullptr && res->present;

  // A window manager that is not running yet (Dowsel started first at login) is waited for: the mirror follows
  // the root's _NET_SUPPORTING_WM_CHECK.
  readWindowManager();
  // 2.0 is refused, 2.1 and 3.0 pass.
  if (xinput == nullptr || !xinput->present || !version || version->major_version < 2 ||
      (version->major_version == 2 && version->minor_version < 1)) {
    problem = "the X11 display has no XInput 2.1, so clicks on close buttons cannot be seen";
    return false;
  }
  xinputOpcode_ = xinput->major_opcode;
  return true;
}

void Connection::readWindowManager() {
  // Cleared first, so that each early return below leaves no window manager on record.
  wmCheck_ = 0;
  wmName_.clear();
  // An EWMH window manager names a check window on the root that names itself.
  const auto rootCheck = xcb_get_property(xcb_, 0, root_, atom(AtomName::netSupportingWmCheck), XCB_ATOM_WINDOW, 0, 1);
  counted();
  const Property rootProperty{xcb_get_property_reply(xcb_, rootCheck, nullptr)};
  const std::optional<std::uint32_t> check = decodeFirst(rootProperty.value());
  if (!check || *check == 0) return;
  // Selected before it is read, so that its end, however soon, comes as an event.
  const std::uint32_t checkEvents = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  xcb_change_window_attributes(xcb_, *check, XCB_CW_EVENT_MASK, &checkEvents);
  const auto selfCheck = xcb_get_property(xcb_, 0, *check, atom(AtomName::netSupportingWmCheck), XCB_ATOM_WINDOW, 0, 1);
  const auto name = xcb_get_property(xcb_, 0, *check, atom(AtomName::netWmName), XCB_GET_PROPERTY_TYPE_ANY, 0, 64);
  counted(3);
  const Property self{xcb_get_property_reply(xcb_, selfCheck, nullptr)};
  const Property named{xcb_get_property_reply(xcb_, name, nullptr)};
  // A check window left behind by a manager that has ended has no such property to read, so the
  // comparison fails for it too.
  if (decodeFirst(self.value()) != check) return;
  wmCheck_ = *check;
  // A manager without a readable name still counts as running, with an empty name.
  wmName_ = decodeText(named.value(), textTypes()).value_or("");
}

std::optional<std::string> waylandSession(const char* wayland, const char* session) {
  // Either sign is enough, and an empty first value counts as unset. The null test must precede
  // the string_view, which cannot be built from null.
  if ((wayland != nullptr && *wayland != '\0') || (session != nullptr && std::string_view(session) == "wayland")) {
    return std::string("this is a Wayland session, where other applications' clicks are not visible");
  }
  return std::nullopt;
}

}  // namespace dowsel::platform::x11
