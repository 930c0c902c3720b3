#include "ui/status_item.h"

#include <QApplication>
#include <QCursor>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <string>

#include "ui/layout.h"
#include "ui/status_menu.h"

namespace dowsel::ui {
namespace {

constexpr int iconPoints = 18;

// The template image at 18 × 18 and its @2x twin beside it for dense screens; none when the file will not load.
QIcon templateImage(const std::string& path) {
  const QString file = text(path);
  const QPixmap image(file);
  if (image.isNull()) return {};
  QIcon icon(image);
  const QPixmap twin(QString(file).insert(file.lastIndexOf(QLatin1Char('.')), QStringLiteral("@2x")));
  if (!twin.isNull()) icon.addPixmap(twin);
  // What macOS calls a template image: only its shape counts, the system colours it.
  icon.setIsMask(true);
  return icon;
}

QIcon glyph(const QString& title) {
  QIcon icon;
  for (const int scale : {1, 2}) {
    QPixmap pixmap(iconPoints * scale, iconPoints * scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(systemFont(14 * scale));
    painter.setPen(QApplication::palette().color(QPalette::WindowText));
    painter.drawText(pixmap.rect(), Qt::AlignCenter, title);
    painter.end();
    icon.addPixmap(pixmap);
  }
  icon.setIsMask(true);
  return icon;
}

}  // namespace

StatusItem::StatusItem(StatusItemController& controller) : controller_(controller) {
  menu_.setObjectName(QStringLiteral("statusMenu"));
  attachStatusMenu(menu_, controller_);
  tray_.setObjectName(QStringLiteral("statusItem"));
  tray_.setContextMenu(&menu_);
  // A menu-bar item opens its menu on a plain click too.
  QObject::connect(&tray_, &QSystemTrayIcon::activated, &menu_, [this](QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::Trigger) menu_.popup(QCursor::pos());
  });
}

void StatusItem::redrawIcon() {
  const StatusItemController::Icon& icon = controller_.icon();
  QIcon drawn = icon.image ? templateImage(*icon.image) : QIcon();
  if (drawn.isNull()) {
    // The controller offers the glyph when the bundle has no image; an image that will not load gets it too.
    const QString title =
        icon.title.empty() ? (icon.active ? QStringLiteral("●") : QStringLiteral("○")) : text(icon.title);
    drawn = glyph(title);
  }
  tray_.setIcon(drawn);
  tray_.setToolTip(text(icon.toolTip));
  if (QSystemTrayIcon::isSystemTrayAvailable()) tray_.show();
}

}  // namespace dowsel::ui
