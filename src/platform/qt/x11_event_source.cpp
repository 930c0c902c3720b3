#include "platform/qt/x11_event_source.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QRegularExpression>
#include <utility>

namespace dowsel::platform::qt {
namespace {

// A bus name of at least two elements, as desktop entry ids that are D-Bus activatable are.
bool isWellKnownName(const QString& name) {
  static const QRegularExpression form(QStringLiteral("^[A-Za-z_][A-Za-z0-9_-]*(\\.[A-Za-z_][A-Za-z0-9_-]*)+$"));
  return name.size() <= 255 && form.match(name).hasMatch();
}

}  // namespace

X11EventSource::X11EventSource(x11::X11Desktop& desktop, std::function<void(int error)> connectionBroke)
    : desktop_(desktop),
      connectionBroke_(std::move(connectionBroke)),
      notifier_(desktop.fileDescriptor(), QSocketNotifier::Read) {
  QObject::connect(&notifier_, &QSocketNotifier::activated, this, [this] { dispatch(); });
  // What came before the loop started.
  dispatch();
}

void X11EventSource::dispatch() {
  desktop_.dispatch();
  if (const int error = desktop_.connectionError(); error != 0 && connectionBroke_) {
    std::exchange(connectionBroke_, nullptr)(error);
  }
}

bool quitOverSessionBus(const std::string& desktopEntryID, ProcessId pid) {
  const QString name = QString::fromStdString(desktopEntryID);
  if (!isWellKnownName(name)) return false;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || bus.interface() == nullptr) return false;
  // The name may belong to another process of the same application, or to anyone: never quit what is not this pid.
  const QDBusReply<uint> owner = bus.interface()->servicePid(name);
  if (!owner.isValid() || static_cast<ProcessId>(owner.value()) != pid) return false;
  QString path = QLatin1Char('/') + name;
  path.replace(QLatin1Char('.'), QLatin1Char('/')).replace(QLatin1Char('-'), QLatin1Char('_'));
  QDBusMessage call = QDBusMessage::createMethodCall(name, path, QStringLiteral("org.freedesktop.Application"),
                                                     QStringLiteral("ActivateAction"));
  call << QStringLiteral("quit") << QVariant::fromValue(QVariantList()) << QVariantMap();
  const QDBusMessage reply = bus.call(call, QDBus::Block, 1000);
  return reply.type() == QDBusMessage::ReplyMessage;
}

}  // namespace dowsel::platform::qt
