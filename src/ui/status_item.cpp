#include "ui/status_item.h"

#include <QCursor>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <string>

#include "ui/layout.h"
#include "ui/status_menu.h"

namespace dowsel::ui {
namespace {

constexpr int iconPoints = 18;
const QColor shapeColour(0x1f, 0x7f, 0x8b);

// The shape in one colour.
QImage tinted(const QImage& shape, const QColor& colour) {
  QImage image = shape.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&image);
  painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
  painter.fillRect(image.rect(), colour);
  return image;
}

// What macOS calls a template image: only its shape counts, and the menu bar colours it to stand out. A tray
// shows it as it is, on a panel of any colour: so the shape is drawn in the program's deep teal, which stands out
// on light panels, inside a light rim, which stands out on dark ones. A filled dot still reads as filled on both.
QPixmap onAnyPanel(const QImage& shape) {
  const int rim = std::max(1, shape.width() / iconPoints);
  const QImage light = tinted(shape, QColor(255, 255, 255, 230));
  QImage drawn(shape.size(), QImage::Format_ARGB32_Premultiplied);
  drawn.fill(Qt::transparent);
  QPainter painter(&drawn);
  for (int dx = -rim; dx <= rim; ++dx) {
    for (int dy = -rim; dy <= rim; ++dy) painter.drawImage(dx, dy, light);
  }
  painter.drawImage(0, 0, tinted(shape, shapeColour));
  painter.end();
  return QPixmap::fromImage(drawn);
}

// The template image at 18 × 18 and its @2x twin beside it for dense screens; none when the file will not load.
QIcon templateImage(const std::string& path) {
  const QString file = text(path);
  const QImage image(file);
  if (image.isNull()) return {};
  QIcon icon(onAnyPanel(image));
  const QImage twin(QString(file).insert(file.lastIndexOf(QLatin1Char('.')), QStringLiteral("@2x")));
  if (!twin.isNull()) icon.addPixmap(onAnyPanel(twin));
  return icon;
}

QIcon glyph(const QString& title) {
  QIcon icon;
  for (const int scale : {1, 2}) {
    QImage shape(iconPoints * scale, iconPoints * scale, QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    QPainter painter(&shape);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // In pixels, whatever the desktop's text size: the image's size is fixed.
    QFont font = systemFont(14);
    font.setPixelSize(14 * scale);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(shape.rect(), Qt::AlignCenter, title);
    painter.end();
    icon.addPixmap(onAnyPanel(shape));
  }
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
