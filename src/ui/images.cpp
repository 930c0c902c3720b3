#include "ui/images.h"

#include <QPainter>
#include <QString>
#include <QSvgRenderer>

namespace dowsel::ui {
namespace {

// Drawn from the SVG each time, so that every size and density gets sharp pixels.
QPixmap drawing(const QString& name, int points, qreal devicePixelRatio) {
  QSvgRenderer renderer(QStringLiteral(":/dowsel/") + name);
  QPixmap pixmap(QSize(points, points) * devicePixelRatio);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  renderer.render(&painter);
  painter.end();
  pixmap.setDevicePixelRatio(devicePixelRatio);
  return pixmap;
}

}  // namespace

QPixmap applicationIcon(int points, qreal devicePixelRatio) {
  return drawing(QStringLiteral("dowsel.svg"), points, devicePixelRatio);
}

QPixmap checkMark(bool holds, qreal devicePixelRatio) {
  return drawing(holds ? QStringLiteral("check-circle.svg") : QStringLiteral("exclamation-circle.svg"), 18,
                 devicePixelRatio);
}

}  // namespace dowsel::ui
