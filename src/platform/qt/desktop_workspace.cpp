#include "platform/qt/desktop_workspace.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace dowsel::platform::qt {

void DesktopWorkspace::openURL(const URL& url) {
  // StrictMode: the text was checked as a URL already; nothing is guessed or fixed up on its way out.
  QDesktopServices::openUrl(QUrl(QString::fromStdString(url.text), QUrl::StrictMode));
}

void DesktopWorkspace::selectFile(const std::string& path) {
  const QUrl file = QUrl::fromLocalFile(QString::fromStdString(path));
  // The freedesktop file manager interface selects the file; without one, its folder opens.
  QDBusMessage showItems = QDBusMessage::createMethodCall(
      "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1", "ShowItems");
  showItems << QStringList{file.toString()} << QString();
  const QDBusMessage answer = QDBusConnection::sessionBus().call(showItems, QDBus::Block, 2000);
  if (answer.type() == QDBusMessage::ReplyMessage) return;
  QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(QString::fromStdString(path)).absolutePath()));
}

}  // namespace dowsel::platform::qt
