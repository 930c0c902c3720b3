// An application on the session bus with the "quit" action of org.freedesktop.Application, as a desktop entry
// that is D-Bus activatable offers it. Usage: dowsel_bus_app NAME. Says "ready" once it owns the name and
// "action NAME" for each action it is asked for; quits on "quit".
#include <QCoreApplication>
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <cstdio>

class ApplicationActions final : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

 public slots:
  void ActivateAction(const QString& name, const QVariantList&, const QVariantMap&) {
    std::printf("action %s\n", name.toUtf8().constData());
    std::fflush(stdout);
    if (name == QStringLiteral("quit")) QCoreApplication::quit();
  }
};

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  if (argc != 2) return 2;
  const QString name = QString::fromUtf8(argv[1]);
  QString path = QLatin1Char('/') + name;
  path.replace(QLatin1Char('.'), QLatin1Char('/'));
  ApplicationActions actions;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.registerObject(path, &actions, QDBusConnection::ExportAllSlots) || !bus.registerService(name)) return 1;
  std::printf("ready\n");
  std::fflush(stdout);
  return QCoreApplication::exec();
}

#include "bus_app_main.moc"
