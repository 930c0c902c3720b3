#include "ui/controls.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>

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

namespace {

// A segment of the control. The selected one is filled with the selection colour, as a Mac's is: a checked push
// button of most styles looks only a little darker than the others.
class Segment final : public QPushButton {
 public:
  explicit Segment(const QString& label) : QPushButton(label) { setCheckable(true); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    if (isChecked()) {
      option.palette.setColor(QPalette::Button, option.palette.color(QPalette::Highlight));
      option.palette.setColor(QPalette::ButtonText, option.palette.color(QPalette::HighlightedText));
      option.state &= ~(QStyle::State_On | QStyle::State_Sunken);
    }
    painter.drawControl(QStyle::CE_PushButton, option);
  }
};

}  // namespace

SegmentedControl::SegmentedControl(const QStringList& labels, QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  for (int segment = 0; segment < labels.size(); ++segment) {
    auto* button = new Segment(labels[segment]);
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
