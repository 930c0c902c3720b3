// dowsel_x11_test_client: an X client the x11 tests drive over standard input and read from standard output,
// one line per fact. The protocol is described in tests/x11/test_client.h.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// What the client remembers of a window it opened, keyed by window id in windows_. An entry is
// added by create() and removed by destroy(). Commands and delete requests for an id without an
// entry change nothing, and the last entry going is what can end the client.
struct Window {
  std::string kind;
  // May hold the id of a dialog that has since been destroyed: nothing resets it, so
  // deleteRequest() also looks the id up in windows_ before taking the dialog as open.
  xcb_window_t refusalDialog = 0;  // the "unsaved changes" dialog over it, while open
  // Set on the dialog itself, so that closing it is not refused in turn, which would open a dialog
  // over the dialog.
  bool isRefusalDialog = false;
  bool unsaved = false;  // refuses to close whatever the app's state
};

// Filled from the command line in main(), then copied into the client. Of these, unsaved alone
// changes later, through the "unsaved" command.
struct Options {
  std::string windowClass = "DowselTestClient";
  bool setPid = true;
  bool linger = false;
  bool ignoreSigterm = false;
  bool unsaved = false;
  // What a quit may meet: SIGTERM at its default action, a WM_CLIENT_MACHINE of another host, a _NET_WM_PID
  // naming another process, an exit some time after the last window, having saved a file.
  bool handlesSigterm = true;
  std::string clientMachine;
  // Optional rather than zero for unset, so that 0 can be announced as a pid too. It has no effect
  // with setPid off, as no _NET_WM_PID is written then.
  std::optional<uint32_t> netPid;
  // Negative means no late exit. From 0 up it is the delay in milliseconds after the last window
  // is closed, and it takes precedence over linger.
  int exitLateMs = -1;
  std::string savePath;
  bool withdrawOnClose = false;
  bool keep = false;
};

// Flushed line by line: standard output into a pipe is fully buffered, and a reader waiting for a
// fact would otherwise wait until the buffer filled or the client ended.
void say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

std::string hex(xcb_window_t window) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", window);
  return text;
}

// Holds the windows and turns commands and X events into requests and output lines. It runs on one
// thread and does not wait for events itself: main() feeds it lines and events, and stops when
// command() or event() returns false. The connection stays main()'s to close, and must outlive the
// calls made here.
class Client {
 public:
  Client(Options options, xcb_connection_t* connection) : options_(std::move(options)), c_(connection) {
    // The first screen in the server's setup data, which belongs to the connection: the pointer is
    // good until the disconnect.
    screen_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    char host[256] = {};
    // One byte less than the buffer, so that the zero at its end survives a name that had to be
    // cut.
    gethostname(host, sizeof host - 1);
    host_ = options_.clientMachine.empty() ? host : options_.clientMachine;
  }

  int fd() const { return xcb_get_file_descriptor(c_); }
  // When it is to save and exit, its last window gone.
  std::optional<std::chrono::steady_clock::time_point> exitAt() const { return exitAt_; }

  // Returns false once the client is to exit.
  bool command(const std::string& line) {
    // Each verb reads its own arguments. A wrong one is answered with an "error" line and true, so
    // a mistaken command does not end the client.
    std::istringstream in(line);
    std::string verb;
    in >> verb;
    if (verb == "open") {
      std::string kind;
      in >> kind;
      std::string rest;
      std::getline(in, rest);
      create(kind, rest);
      return true;
    }
    if (verb == "close") {
      std::string id;
      in >> id;
      xcb_window_t w = parse(id);
      if (!windows_.count(w)) return error("no window " + id);
      // Passes on destroy()'s answer: closing the last window by command can end the client just
      // as a delete request can.
      return destroy(w);
    }
    if (verb == "title") {
      std::string id, title;
      in >> id;
      // Takes the rest of the line, so a title may contain spaces; std::ws drops the blank after
      // the id. Success gives no output line here, unlike most setters below.
      std::getline(in >> std::ws, title);
      xcb_window_t w = parse(id);
      if (!windows_.count(w)) return error("no window " + id);
      setTitle(w, title);
      xcb_flush(c_);
      return true;
    }
    if (verb == "unsaved") {
      std::string value;
      in >> value;
      if (value != "on" && value != "off") return error("unsaved on|off");
      options_.unsaved = value == "on";
      // Said once it holds, so a close asked for after it meets the new state.
      say("unsaved " + value);
      return true;
    }
    // The leader is not entered in windows_: it cannot be named in "close" or "title", and it does
    // not keep the client running once the last real window is gone.
    if (verb == "leader") {
      std::string token, cls = options_.windowClass;
      while (in >> token) {
        if (token.starts_with("class=")) cls = token.substr(6);
      }
      say("leader " + hex(createLeader(cls)));
      return true;
    }
    if (verb == "withdraw" || verb == "show") {
      std::string id;
      in >> id;
      xcb_window_t w = parse(id);
      if (!windows_.count(w)) return error("no window " + id);
      if (verb == "withdraw") {
        withdraw(w);
      } else {
        // Nothing is said here: the "mapped" line comes from event() when the server reports the
        // window mapped.
        xcb_map_window(c_, w);
        xcb_flush(c_);
      }
      return true;
    }
    if (verb == "type" || verb == "transient") {
      std::string id, value;
      in >> id >> value;
      xcb_window_t w = parse(id);
      if (!windows_.count(w)) return error("no window " + id);
      if (verb == "type") return setType(w, value);
      if (value == "none") {
        xcb_delete_property(c_, w, XCB_ATOM_WM_TRANSIENT_FOR);
      } else {
        // The owner's id is not looked up in windows_, so it may also be a leader or a window of
        // another client.
        set32(w, "WM_TRANSIENT_FOR", XCB_ATOM_WINDOW, {parse(value)});
      }
      xcb_flush(c_);
      say(verb + " " + id + " " + value);
      return true;
    }
    if (verb == "class") {
      std::string id, instance, cls;
      in >> id >> instance >> cls;
      xcb_window_t w = parse(id);
      if (!windows_.count(w) || cls.empty()) return error("class 0xID INSTANCE CLASS");
      // WM_CLASS is two strings, each ended by a zero byte: "foo" and "Foo" make the 8 bytes
      // foo\0Foo\0. Appending the zeros as characters keeps them in the string's size, which
      // set8() passes on.
      set8(w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, instance + '\0' + cls + '\0');
      xcb_flush(c_);
      say("class " + id + " " + instance + " " + cls);
      return true;
    }
    if (verb == "quit") {
      // The entries stay in windows_, since erasing during the loop would invalidate its iterator
      // and false ends the client anyway.
      for (auto& [w, _] : windows_) xcb_destroy_window(c_, w);
      xcb_flush(c_);
      say("exiting quit");
      return false;
    }
    return error("unknown command: " + line);
  }

  // Returns false once the client is to exit.
  bool event(xcb_generic_event_t* event) {
    // The top bit marks an event sent with SendEvent, as delete requests are. Without the mask a
    // ClientMessage, 33, would come as 161 and match no case.
    switch (event->response_type & 0x7f) {
      case XCB_MAP_NOTIFY: {
        auto* e = reinterpret_cast<xcb_map_notify_event_t*>(event);
        if (windows_.count(e->window) && e->event == e->window) say("mapped " + hex(e->window));
        return true;
      }
      case XCB_CLIENT_MESSAGE: {
        auto* e = reinterpret_cast<xcb_client_message_event_t*>(event);
        // WM_PROTOCOLS carries several protocols, the first data word telling which. Others are
        // passed over without a line.
        if (e->type != atom("WM_PROTOCOLS") || e->data.data32[0] != atom("WM_DELETE_WINDOW")) return true;
        return deleteRequest(e->window);
      }
      default:
        return true;
    }
  }

 private:
  bool error(const std::string& text) {
    say("error " + text);
    return true;
  }

  static xcb_window_t parse(const std::string& text) {
    // Base 0 accepts the 0x form that hex() writes as well as decimal. Text that is no number
    // gives 0, which is no window's id and so fails the lookup in windows_.
    return static_cast<xcb_window_t>(std::strtoul(text.c_str(), nullptr, 0));
  }

  // The first use of a name waits for a round trip to the server; later ones come from atoms_.
  // While waiting, xcb may read events into its own queue, which is why main() empties that queue
  // on every pass, whether or not the descriptor was readable.
  xcb_atom_t atom(const std::string& name) {
    if (auto found = atoms_.find(name); found != atoms_.end()) return found->second;
    auto* reply =
        xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, static_cast<uint16_t>(name.size()), name.data()), nullptr);
    xcb_atom_t value = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atoms_[name] = value;
  }

  void set32(xcb_window_t w, const std::string& property, xcb_atom_t type, const std::vector<uint32_t>& values) {
    // The length counts elements of the given format, not bytes: two values at format 32 are
    // passed as 2, though they take 8 bytes.
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, atom(property), type, 32, static_cast<uint32_t>(values.size()),
                        values.data());
  }
  void set8(xcb_window_t w, xcb_atom_t property, xcb_atom_t type, const std::string& bytes) {
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, property, type, 8, static_cast<uint32_t>(bytes.size()),
                        bytes.data());
  }

  void setTitle(xcb_window_t w, const std::string& title) {
    // Both names are set: the EWMH one in UTF-8, which window managers prefer, and the old ICCCM
    // one for readers that know no other. The bytes are the same in both.
    set8(w, atom("_NET_WM_NAME"), atom("UTF8_STRING"), title);
    set8(w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, title);
  }

  // The new window, or 0 after saying what was wrong. `announce`: say "window" (an answer to "open").
  xcb_window_t create(const std::string& kind, const std::string& arguments, bool announce = true) {
    static const std::map<std::string, std::string> types = {
        {"normal", "NORMAL"},   {"dialog", "DIALOG"}, {"utility", "UTILITY"}, {"untitled", "NORMAL"},
        {"desktop", "DESKTOP"}, {"dock", "DOCK"},     {"overlay", "NORMAL"},  {"popup", "NORMAL"},
    };
    auto type = types.find(kind);
    // The comma discards error()'s true, so that the caller gets 0 and not window id 1.
    if (type == types.end()) return error("unknown window kind " + kind), 0;

    std::map<std::string, std::string> args;
    std::istringstream in(arguments);
    std::string token;
    while (in >> token) {
      auto eq = token.find('=');
      if (eq == std::string::npos) return error("not key=value: " + token), 0;
      std::string key = token.substr(0, eq);
      // A title may hold spaces, so it must come last. For "for=0x400001 title=Save it now" the
      // token is "title=Save" and the rest " it now", joined to "Save it now"; a key after it
      // would become part of the title.
      if (key == "title") {  // the rest of the line
        std::string rest;
        std::getline(in, rest);
        args[key] = token.substr(eq + 1) + rest;
        break;
      }
      args[key] = token.substr(eq + 1);
    }
    auto number = [&](const char* key, int fallback) {
      return args.count(key) ? std::atoi(args[key].c_str()) : fallback;
    };
    int width = number("w", 320), height = number("h", 200);
    if (kind == "desktop") width = screen_->width_in_pixels, height = screen_->height_in_pixels;
    if (kind == "dock") width = screen_->width_in_pixels, height = 32;
    // One coordinate is enough to count as placed; the other is then 0.
    bool placed = args.count("x") || args.count("y") || kind == "desktop" || kind == "dock";
    int x = number("x", 0), y = number("y", 0);

    xcb_window_t w = xcb_generate_id(c_);
    // The values must follow the order of their mask bits, background pixel before event mask.
    // StructureNotify is what brings the window's own MapNotify to event().
    uint32_t values[] = {screen_->white_pixel, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, screen_->root, static_cast<int16_t>(x), static_cast<int16_t>(y),
                      static_cast<uint16_t>(width), static_cast<uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen_->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);

    std::string cls = args.count("class") ? args["class"] : options_.windowClass;
    std::string instance = cls;
    std::transform(instance.begin(), instance.end(), instance.begin(),
                   [](unsigned char ch) { return std::tolower(ch); });
    set8(w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, instance + '\0' + cls + '\0');
    // The counter moves only when no title was given: the first such window of the default class
    // is "DowselTestClient 1", whatever titled ones came before.
    setTitle(w, args.count("title") ? args["title"] : cls + " " + std::to_string(++opened_));
    set8(w, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, host_);
    if (options_.setPid)
      set32(w, "_NET_WM_PID", XCB_ATOM_CARDINAL, {options_.netPid.value_or(static_cast<uint32_t>(getpid()))});
    set32(w, "WM_PROTOCOLS", XCB_ATOM_ATOM, {atom("WM_DELETE_WINDOW")});
    set32(w, "_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM, {atom("_NET_WM_WINDOW_TYPE_" + type->second)});
    set32(w, "WM_HINTS", XCB_ATOM_WM_HINTS, {1, 1, 0, 0, 0, 0, 0, 0, 0});  // InputHint: takes focus
    // WM_NORMAL_HINTS: USPosition and USSize when a place was asked for, so that openbox keeps it.
    std::vector<uint32_t> normalHints(18, 0);
    if (placed) {
      normalHints[0] = 1 | 2;
      normalHints[1] = static_cast<uint32_t>(x), normalHints[2] = static_cast<uint32_t>(y);
      normalHints[3] = static_cast<uint32_t>(width), normalHints[4] = static_cast<uint32_t>(height);
    }
    set32(w, "WM_NORMAL_HINTS", XCB_ATOM_WM_SIZE_HINTS, normalHints);
    // The first word, 2, says that the decorations field is meant; that field, the third, is 0.
    if (kind == "untitled") set32(w, "_MOTIF_WM_HINTS", atom("_MOTIF_WM_HINTS"), {2, 0, 0, 0, 0});  // no decorations
    if (kind == "dialog") {
      // Without "for" the dialog belongs to the newest normal or untitled window still open. If
      // there is none, it is left without an owner.
      xcb_window_t owner = args.count("for") ? parse(args["for"]) : lastNormal_;
      if (owner) set32(w, "WM_TRANSIENT_FOR", XCB_ATOM_WINDOW, {owner});
    }
    if (kind == "dock" && args["strut"] != "off") {
      // The order is left, right, top, bottom: a dock 32 pixels high reserves 32 at the top of the
      // screen, where it stands by default.
      set32(w, "_NET_WM_STRUT", XCB_ATOM_CARDINAL, {0, 0, static_cast<uint32_t>(height), 0});
    }
    if (kind == "normal" || kind == "untitled") lastNormal_ = w;
    // Who the window says its application is, as toolkits tell it: an instance of its own, a group leader, a
    // client leader, KDE's desktop file.
    if (args.count("instance")) set8(w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, args["instance"] + '\0' + cls + '\0');
    if (args.count("group")) {
      constexpr uint32_t inputHint = 1, windowGroupHint = 1u << 6;
      // Replaces the WM_HINTS written above, so the input hint is repeated here. The group's
      // window is the last of the nine words, and bit 6 of the flags makes it count.
      set32(w, "WM_HINTS", XCB_ATOM_WM_HINTS, {inputHint | windowGroupHint, 1, 0, 0, 0, 0, 0, 0, parse(args["group"])});
    }
    if (args.count("client-leader")) set32(w, "WM_CLIENT_LEADER", XCB_ATOM_WINDOW, {parse(args["client-leader"])});
    if (args.count("desktop-file"))
      set8(w, atom("_KDE_NET_WM_DESKTOP_FILE"), atom("UTF8_STRING"), args["desktop-file"]);

    // The window manager passes these by: override-redirect windows, as a menu or a notification; an overlay (a
    // screen dimmer, an on-screen display) also lets presses through, its input shape empty.
    if (kind == "popup" || kind == "overlay") {
      const uint32_t overrideRedirect = 1;
      // Must precede the map request: the server looks at this attribute then to decide whether to
      // map the window itself or hand the request to the window manager.
      xcb_change_window_attributes(c_, w, XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
    }
    if (kind == "overlay") {
      // Setting the input shape to a list of no rectangles leaves no point of the window that
      // takes the pointer, while it is still drawn in full.
      xcb_shape_rectangles(c_, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, w, 0, 0, 0, nullptr);
    }
    if (args["maximized"] == "on") {
      // Before mapping, a client may write its wanted state itself; for a window already managed,
      // EWMH has it send the root a message instead.
      set32(w, "_NET_WM_STATE", XCB_ATOM_ATOM,
            {atom("_NET_WM_STATE_MAXIMIZED_VERT"), atom("_NET_WM_STATE_MAXIMIZED_HORZ")});
    }

    windows_[w] = Window{kind};
    windows_[w].unsaved = args.count("unsaved") && args["unsaved"] == "on";
    xcb_map_window(c_, w);
    xcb_flush(c_);
    // Events are handled later, in main()'s loop, so "window" is printed before this window's
    // "mapped".
    if (announce) say("window " + hex(w) + " " + kind);
    return w;
  }

  // A window never mapped that stands for the application, as toolkits make one: its WM_CLASS is the app's.
  xcb_window_t createLeader(const std::string& cls) {
    xcb_window_t w = xcb_generate_id(c_);
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, screen_->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen_->root_visual, 0, nullptr);
    std::string instance = cls;
    std::transform(instance.begin(), instance.end(), instance.begin(),
                   [](unsigned char ch) { return std::tolower(ch); });
    set8(w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, instance + '\0' + cls + '\0');
    // A client leader names itself in this property, which is how ICCCM lets it be recognised as
    // one.
    set32(w, "WM_CLIENT_LEADER", XCB_ATOM_WINDOW, {w});
    xcb_flush(c_);
    return w;
  }

  // As ICCCM 4.1.4 withdraws a window: unmapped, and a synthetic UnmapNotify to the root for the window manager.
  void withdraw(xcb_window_t w) {
    xcb_unmap_window(c_, w);
    xcb_unmap_notify_event_t note{};
    note.response_type = XCB_UNMAP_NOTIFY;
    note.event = screen_->root;
    note.window = w;
    // xcb_send_event reads 32 bytes whatever the event, and the UnmapNotify struct is shorter;
    // passing it directly would read past its end.
    char event[32] = {};
    std::memcpy(event, &note, sizeof note);
    xcb_send_event(c_, 0, screen_->root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   event);
    xcb_flush(c_);
    // The window still exists and keeps its entry in windows_, so the client does not exit over
    // it, and "show" can map it again.
    say("withdrawn " + hex(w));
  }

  bool setType(xcb_window_t w, const std::string& kind) {
    static const std::map<std::string, std::string> types = {
        {"normal", "NORMAL"}, {"dialog", "DIALOG"}, {"utility", "UTILITY"}, {"desktop", "DESKTOP"}, {"dock", "DOCK"}};
    if (kind == "none") {
      xcb_delete_property(c_, w, atom("_NET_WM_WINDOW_TYPE"));
    } else if (auto type = types.find(kind); type != types.end()) {
      set32(w, "_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM, {atom("_NET_WM_WINDOW_TYPE_" + type->second)});
    } else {
      return error("unknown window kind " + kind);
    }
    xcb_flush(c_);
    say("type " + hex(w) + " " + kind);
    return true;
  }

  // Answers a close asked for through the window manager. The request is reported first, then the
  // options are tried in order: keep ignores it, unsaved work refuses it, withdraw hides the
  // window, and otherwise it is destroyed.
  bool deleteRequest(xcb_window_t w) {
    auto found = windows_.find(w);
    if (found == windows_.end()) return true;
    say("delete-request " + hex(w));
    if (options_.keep) return true;
    if ((options_.unsaved || found->second.unsaved) && !found->second.isRefusalDialog) {
      // One dialog per window at a time: a second request while it is open names the same dialog
      // again, and one after it was closed opens a new one.
      if (!found->second.refusalDialog || !windows_.count(found->second.refusalDialog)) {
        xcb_window_t dialog = create("dialog", "for=" + hex(w) + " title=Unsaved changes", false);
        // The map keeps its other entries in place when create() adds one, so `found` would still
        // be valid here.
        windows_[dialog].isRefusalDialog = true;
        windows_[w].refusalDialog = dialog;
      }
      say("refused " + hex(w) + " " + hex(windows_[w].refusalDialog));
      return true;
    }
    if (options_.withdrawOnClose) {
      withdraw(w);
      return true;
    }
    return destroy(w);
  }

  bool destroy(xcb_window_t w) {
    xcb_destroy_window(c_, w);
    xcb_flush(c_);
    windows_.erase(w);
    // Otherwise the next dialog opened without "for" would be made transient for a window that is
    // gone.
    if (lastNormal_ == w) lastNormal_ = 0;
    say("closed " + hex(w));
    // Tested before linger, and returns true: the loop has to go on until the moment set here, and
    // commands are still answered meanwhile.
    if (windows_.empty() && options_.exitLateMs >= 0) {
      exitAt_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(options_.exitLateMs);
      return true;
    }
    if (windows_.empty() && !options_.linger) {
      say("exiting last-window");
      return false;
    }
    return true;
  }

  Options options_;
  xcb_connection_t* c_;
  xcb_screen_t* screen_;
  std::string host_;
  std::map<std::string, xcb_atom_t> atoms_;
  std::map<xcb_window_t, Window> windows_;
  xcb_window_t lastNormal_ = 0;
  int opened_ = 0;
  std::optional<std::chrono::steady_clock::time_point> exitAt_;
};

// SIGTERM handled, as an application that saves before it ends: the handler only says so through a pipe.
int sigtermPipe[2] = {-1, -1};
// A handler may call only async-signal-safe functions, which write() is and say() is not. The pipe
// does not block, so a full one cannot hang the handler.
void onSigterm(int) {
  const char byte = 1;
  (void)!write(sigtermPipe[1], &byte, 1);
}

// Saves the file (as an app writes its session on the way out) and says so.
void saveAndSay(const std::string& path) {
  if (FILE* file = std::fopen(path.c_str(), "w")) {
    std::fputs("saved\n", file);
    std::fclose(file);
  }
  // Said after the file is closed, so a reader who has seen this line finds the contents written.
  say("exiting late");
}

int usage(const char* text) {
  std::fprintf(stderr, "dowsel_x11_test_client: %s\n", text);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  // Options with values also check that enough arguments follow; when they do not, the name falls
  // through to the last branch and is reported as unknown.
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--class" && i + 1 < argc) {
      options.windowClass = argv[++i];
    } else if (arg == "--no-pid") {
      options.setPid = false;
    } else if (arg == "--linger") {
      options.linger = true;
    } else if (arg == "--ignore-sigterm") {
      options.ignoreSigterm = true;
    } else if (arg == "--unsaved") {
      options.unsaved = true;
    } else if (arg == "--sigterm-default") {
      options.handlesSigterm = false;
    } else if (arg == "--machine" && i + 1 < argc) {
      options.clientMachine = argv[++i];
    } else if (arg == "--net-pid" && i + 1 < argc) {
      options.netPid = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
    } else if (arg == "--exit-late" && i + 2 < argc) {
      options.exitLateMs = std::atoi(argv[++i]);
      options.savePath = argv[++i];
    } else if (arg == "--withdraw") {
      options.withdrawOnClose = true;
    } else if (arg == "--keep") {
      options.keep = true;
    } else {
      return usage(("unknown option " + arg).c_str());
    }
  }

  // A handled SIGTERM arrives as a readable descriptor, so that it is reported in order with everything else.
  if (pipe2(sigtermPipe, O_CLOEXEC | O_NONBLOCK) != 0) return usage("no pipe");
  if (options.handlesSigterm) {
    struct sigaction action {};
    action.sa_handler = onSigterm;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
  }
  const int signals = sigtermPipe[0];

  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(connection)) return usage("cannot connect to the X server");
  Client client(options, connection);
  // Printed after the handler is in place and the connection stands: from this line on, both
  // signals and commands are met as the options say.
  say("ready " + std::to_string(getpid()));

  std::string input;
  for (;;) {
    int wait = -1;
    if (const auto exitAt = client.exitAt()) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(*exitAt - std::chrono::steady_clock::now());
      // Checked before waiting, so a delay of 0 exits on the next pass.
      if (left.count() <= 0) {
        saveAndSay(options.savePath);
        break;
      }
      // The cast drops fractions: with 2.7 ms left it gives 2, and waking then would be too early.
      // One more makes it 3, past the deadline.
      wait = static_cast<int>(left.count()) + 1;
    }
    pollfd p[] = {{0, POLLIN, 0}, {client.fd(), POLLIN, 0}, {signals, POLLIN, 0}};
    // A signal interrupts poll() in spite of SA_RESTART. The results are not valid then, so the
    // loop starts again and finds the handler's byte in the pipe.
    if (poll(p, 3, wait) < 0) continue;
    if (p[2].revents & POLLIN) {
      char byte;
      // One byte for each pass: further signals leave the pipe readable, so the next poll()
      // returns at once and each gets its own line.
      if (read(signals, &byte, 1) == 1) {
        if (options.ignoreSigterm) {
          say("sigterm ignored");
        } else {
          say("exiting sigterm");
          break;
        }
      }
    }
    // A closed pipe may show as POLLHUP without POLLIN. Reading in both cases first takes what is
    // still buffered, and then gets the 0 that ends the client.
    if (p[0].revents & (POLLIN | POLLHUP)) {
      char buffer[1024];
      ssize_t n = read(0, buffer, sizeof buffer);
      if (n <= 0) {
        say("exiting stdin-closed");
        break;
      }
      input.append(buffer, static_cast<size_t>(n));
      bool keepGoing = true;
      // One read may bring several commands or part of one. With "close 0x1\nti" the first is run
      // and "ti" stays in the input until the rest of its line arrives.
      for (size_t end; keepGoing && (end = input.find('\n')) != std::string::npos;) {
        std::string line = input.substr(0, end);
        input.erase(0, end + 1);
        if (!line.empty()) keepGoing = client.command(line);
      }
      if (!keepGoing) break;
    }
    bool keepGoing = true;
    // Runs until the queue is empty even after an event has ended the client, so that every event
    // taken is freed; those after it are dropped unhandled.
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
      if (keepGoing) keepGoing = client.event(event);
      std::free(event);
    }
    if (!keepGoing) break;
    // Checked after the queue is emptied, so events that came before the connection broke are
    // still reported.
    if (xcb_connection_has_error(connection)) {
      say("exiting x-connection");
      xcb_disconnect(connection);
      return 1;
    }
  }
  xcb_disconnect(connection);
  return 0;
}
