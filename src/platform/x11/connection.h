#pragma once

#include <xcb/res.h>
#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/process.h"
#include "platform/x11/properties.h"

namespace dowsel::platform::x11 {

// The atoms the backend reads or sends, interned once in one batch.
enum class AtomName {
  netSupported,
  netSupportingWmCheck,
  netClientList,
  netClientListStacking,
  netActiveWindow,
  netCloseWindow,
  netWmName,
  netWmWindowType,
  netWmWindowTypeNormal,
  netWmWindowTypeDialog,
  netWmWindowTypeUtility,
  netWmWindowTypeToolbar,
  netWmWindowTypeMenu,
  netWmWindowTypeDesktop,
  netWmWindowTypeDock,
  netWmState,
  netWmStateHidden,
  netFrameExtents,
  netWmAllowedActions,
  netWmActionClose,
  wmName,
  wmClass,
  wmClientMachine,
  wmTransientFor,
  utf8String,
  motifWmHints,
  gtkApplicationId,
  kdeNetWmDesktopFile,
  wmHints,
  wmClientLeader,
  wmState,
  gtkFrameExtents,
  compoundText,
  obConfigFile,  // openbox's rc.xml, when it was started with one
  count
};

// One connection to the X server: the screen's root, the atoms, the extensions. Counts the requests it is asked
// to send, so that tests and benchmarks can tell what a click or a decision cost.
class Connection {
 public:
  // display: none for $DISPLAY. None, with the problem set, when there is no server or no XInput 2; a window
  // manager that does not run yet is waited for.
  static std::unique_ptr<Connection> open(const char* display, std::string& problem);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  xcb_connection_t* xcb() const { return xcb_; }
  xcb_window_t root() const { return root_; }
  Atom atom(AtomName name) const { return atoms_[static_cast<std::size_t>(name)]; }
  TextTypes textTypes() const { return {atom(AtomName::utf8String), XCB_ATOM_STRING, atom(AtomName::compoundText)}; }
  std::uint8_t xinputOpcode() const { return xinputOpcode_; }
  bool hasXRes() const { return hasXRes_; }
  // The window manager's check window and the name it gives itself ("Openbox"), as last read; 0 and empty while
  // none runs.
  xcb_window_t wmCheckWindow() const { return wmCheck_; }
  const std::string& wmName() const { return wmName_; }
  // Reads them again: a check window that does not name itself is no window manager's. Its destruction is selected.
  void readWindowManager();
  int fileDescriptor() const { return xcb_get_file_descriptor(xcb_); }
  // Why the connection has broken (an XCB_CONN_ code), 0 while it stands.
  int error() const { return xcb_connection_has_error(xcb_); }
  bool broken() const { return error() != 0; }
  // The bits of a resource id that name its client.
  std::uint32_t clientOf(std::uint32_t xid) const { return xid & ~resourceMask_; }
  // X-Resource's answer to a query of local client pids: the process of each client it names, by clientOf().
  std::map<std::uint32_t, ProcessId> clientPids(const xcb_res_query_client_ids_reply_t* reply) const;

  // Each request the backend sends is counted here.
  void counted(std::uint64_t requests = 1) { requests_ += requests; }
  std::uint64_t requestsSent() const { return requests_; }

  // GetProperty's reply as a value; none when the window or the property is gone. At most maxBytes are asked for.
  struct Property {
    xcb_get_property_reply_t* reply = nullptr;
    ~Property() { std::free(reply); }
    PropertyValue value() const;
  };

 private:
  Connection() = default;
  bool setUp(std::string& problem);

  xcb_connection_t* xcb_ = nullptr;
  xcb_window_t root_ = 0;
  std::array<Atom, static_cast<std::size_t>(AtomName::count)> atoms_{};
  std::uint8_t xinputOpcode_ = 0;
  bool hasXRes_ = false;
  xcb_window_t wmCheck_ = 0;
  std::string wmName_;
  std::uint32_t resourceMask_ = 0;
  std::uint64_t requests_ = 0;
};

// Words to ask for in one GetProperty: 16 KiB, however long the client made the property.
inline constexpr std::uint32_t propertyWords = 4096;

// Why this session is not an X11 desktop Dowsel can watch, before any connection: a Wayland session. None when it
// may be one. The arguments: $WAYLAND_DISPLAY and $XDG_SESSION_TYPE, null when unset.
std::optional<std::string> waylandSession(const char* waylandDisplay, const char* sessionType);

}  // namespace dowsel::platform::x11
