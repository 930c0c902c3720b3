// A stand-in for the user, loaded into a real `dowsel` by Qt (QT_QPA_GENERIC_PLUGINS=dowsel-check-for-updates):
// as soon as the menu-bar item's menu exists, it opens it and chooses "Check for Updates…", once.

#include <QApplication>
#include <QGenericPlugin>
#include <QMenu>
#include <QTimer>

namespace {

class ChooseCheckForUpdates final : public QObject {
 public:
  ChooseCheckForUpdates() {
    // The menu is made once the program has finished launching, inside its event loop.
    QObject::connect(&look_, &QTimer::timeout, this, [this] { chooseOnceThere(); });
    look_.start(20);
  }

 private:
  void chooseOnceThere() {
    for (QWidget* widget : QApplication::allWidgets()) {
      auto* menu = qobject_cast<QMenu*>(widget);
      if (!menu || menu->objectName() != QStringLiteral("statusMenu")) continue;
      emit menu->aboutToShow();
      for (QAction* action : menu->actions()) {
        if (action->text() == QStringLiteral("Check for Updates…")) {
          look_.stop();
          action->trigger();
          return;
        }
      }
    }
  }

  QTimer look_;
};

class Plugin final : public QGenericPlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "check_for_updates_plugin.json")

 public:
  QObject* create(const QString&, const QString&) override { return new ChooseCheckForUpdates; }
};

}  // namespace

#include "check_for_updates_plugin.moc"
