// An application on the session bus with the "quit" action of org.freedesktop.Application, as a desktop entry
// that is D-Bus activatable offers it, at the object path the name maps to ('.' to '/', '-' to '_').
// Usage: dowsel_bus_app NAME [--refuse]. Says "ready" once it owns the name and "action NAME" for each action it is
// asked for; quits on "quit". With --refuse it answers every action with an error, and stays.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <cstdio>

class ApplicationActions final : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

 public:
  explicit ApplicationActions(bool refuse) : refuse_(refuse) {}

 public slots:
  void ActivateAction(const QString& name, const QVariantList&, const QVariantMap&) {
    std::printf("action %s\n", name.toUtf8().constData());
    std::fflush(stdout);
    if (refuse_) {
      sendErrorReply(QDBusError::NotSupported, QStringLiteral("no such action"));
      return;
    }
    if (name == QStringLiteral("quit")) QCoreApplication::quit();
  }

 private:
  bool refuse_;
};

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  if (argc < 2 || argc > 3) return 2;
  const QString name = QString::fromUtf8(argv[1]);
  QString path = QLatin1Char('/') + name;
  path.replace(QLatin1Char('.'), QLatin1Char('/')).replace(QLatin1Char('-'), QLatin1Char('_'));
  ApplicationActions actions(argc == 3 && QString::fromUtf8(argv[2]) == QStringLiteral("--refuse"));
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.registerObject(path, &actions, QDBusConnection::ExportAllSlots) || !bus.registerService(name)) return 1;
  std::printf("ready\n");
  std::fflush(stdout);
  return QCoreApplication::exec();
}

#include "bus_app_main.moc"
