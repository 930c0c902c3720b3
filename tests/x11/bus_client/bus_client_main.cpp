// dowsel_x11_bus_client: an X application with the "quit" action of org.freedesktop.Application on the session
// bus, as a desktop entry that is D-Bus activatable offers it. Usage: dowsel_x11_bus_client NAME CLASS. Opens one
// normal window of WM_CLASS CLASS and owns NAME; says "ready 0xWINDOW" once both hold, "closed 0xWINDOW" when asked
// to close it (it keeps running, as an app that lives on in a tray), "action NAME" for each action it is asked for,
// and quits on "quit". SIGTERM stays at its default: a SIGTERM would end it unreported.
#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

std::string hex(xcb_window_t window) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", window);
  return text;
}

xcb_atom_t intern(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
  const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return atom;
}

}  // namespace

class ApplicationActions final : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

 public slots:
  void ActivateAction(const QString& name, const QVariantList&, const QVariantMap&) {
    say("action " + name.toStdString());
    if (name == QStringLiteral("quit")) QCoreApplication::quit();
  }
};

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  if (argc != 3) return 2;
  const QString name = QString::fromUtf8(argv[1]);
  const std::string windowClass = argv[2];

  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c) != 0) return 1;
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_window_t window = xcb_generate_id(c);
  const std::uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 200, 200, 320, 200, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    screen->root_visual, XCB_CW_EVENT_MASK, &events);
  std::string instance = windowClass;
  for (char& ch : instance) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  const std::string classes = instance + '\0' + windowClass + '\0';
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                      static_cast<std::uint32_t>(classes.size()), classes.data());
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                      static_cast<std::uint32_t>(windowClass.size()), windowClass.data());
  const xcb_atom_t protocols = intern(c, "WM_PROTOCOLS");
  const xcb_atom_t deleteWindow = intern(c, "WM_DELETE_WINDOW");
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, protocols, XCB_ATOM_ATOM, 32, 1, &deleteWindow);
  xcb_map_window(c, window);
  xcb_flush(c);

  QString path = QLatin1Char('/') + name;
  path.replace(QLatin1Char('.'), QLatin1Char('/')).replace(QLatin1Char('-'), QLatin1Char('_'));
  ApplicationActions actions;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.registerObject(path, &actions, QDBusConnection::ExportAllSlots) || !bus.registerService(name)) return 1;

  QSocketNotifier notifier(xcb_get_file_descriptor(c), QSocketNotifier::Read);
  QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
      const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
      if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE && message->type == protocols &&
          message->data.data32[0] == deleteWindow) {
        xcb_destroy_window(c, window);
        xcb_flush(c);
        say("closed " + hex(window));
      }
      std::free(event);
    }
    if (xcb_connection_has_error(c) != 0) QCoreApplication::exit(1);
  });
  say("ready " + hex(window));
  const int status = QCoreApplication::exec();
  xcb_disconnect(c);
  return status;
}

#include "bus_client_main.moc"
