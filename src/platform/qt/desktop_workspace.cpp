#include "platform/qt/desktop_workspace.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace dowsel::platform::qt {

void DesktopWorkspace::openURL(const URL& url) {
  // StrictMode: the text was checked as a URL already; nothing is guessed or fixed up on its way out.
  QDesktopServices::openUrl(QUrl(QString::fromStdString(url.text), QUrl::StrictMode));
}

void DesktopWorkspace::selectFile(const std::string& path) {
  const QString file = QString::fromStdString(path);
  // The freedesktop file manager interface selects the file. Asked without waiting: a file manager that the
  // bus has to start first takes seconds, which the main thread must not spend.
  QDBusMessage showItems = QDBusMessage::createMethodCall(
      "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1", "ShowItems");
  showItems << QStringList{QUrl::fromLocalFile(file).toString()} << QString();
  auto* answer = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(showItems));
  QObject::connect(answer, &QDBusPendingCallWatcher::finished, answer, [file](QDBusPendingCallWatcher* call) {
    call->deleteLater();
    // Only where no file manager takes the call does the folder open instead. One that is slow to answer has
    // the call and will still show the file: the folder as well would be a second window.
    if (!call->isError()) return;
    const QDBusError::ErrorType error = call->error().type();
    if (error == QDBusError::NoReply || error == QDBusError::Timeout) return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(file).absolutePath()));
  });
}

}  // namespace dowsel::platform::qt
