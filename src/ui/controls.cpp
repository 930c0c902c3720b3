#include "ui/controls.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>

namespace dowsel::ui {

Switch::Switch(QWidget* parent) : QCheckBox(parent) { setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed); }

// The size of a regular NSSwitch.
QSize Switch::sizeHint() const { return {38, 22}; }

QSize Switch::minimumSizeHint() const { return sizeHint(); }

void Switch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (!isEnabled()) painter.setOpacity(0.5);
  const QRectF track = QRectF(QPointF(0, 0), QSizeF(sizeHint())).adjusted(0.5, 0.5, -0.5, -0.5);
  const qreal radius = track.height() / 2;
  painter.setPen(Qt::NoPen);
  painter.setBrush(palette().color(isChecked() ? QPalette::Highlight : QPalette::Mid));
  painter.drawRoundedRect(track, radius, radius);
  const qreal knob = track.height() - 4;
  const qreal x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
  painter.setBrush(palette().color(QPalette::Base));
  painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
  if (hasFocus()) {
    painter.setPen(QPen(palette().color(QPalette::Highlight), 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(track, radius, radius);
  }
}

// The whole track answers a click, not only where a checkbox's indicator would be.
bool Switch::hitButton(const QPoint& pos) const { return rect().contains(pos); }

SegmentedControl::SegmentedControl(const QStringList& labels, QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  for (int segment = 0; segment < labels.size(); ++segment) {
    auto* button = new QPushButton(labels[segment]);
    button->setCheckable(true);
    button->setObjectName(QStringLiteral("segment%1").arg(segment));
    group_.addButton(button, segment);
    row->addWidget(button);
  }
  connect(&group_, &QButtonGroup::idClicked, this, &SegmentedControl::segmentClicked);
}

void SegmentedControl::setSelected(int segment) {
  if (QAbstractButton* button = group_.button(segment)) button->setChecked(true);
}

}  // namespace dowsel::ui
