#include "ui/text_label.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace dowsel::ui {

TextLabel::TextLabel(const QString& text) : QLabel(text) {
  setTextFormat(Qt::PlainText);
  setWordWrap(true);
}

int TextLabel::lineHeight() const {
  const QFontMetrics metrics(font());
  return std::min(metrics.lineSpacing(), static_cast<int>(std::lround(QFontInfo(font()).pixelSize() * 1.2)));
}

int TextLabel::layOut(QTextLayout& layout, int width) const {
  QTextOption option(QStyle::visualAlignment(layoutDirection(), alignment()));
  option.setWrapMode(QTextOption::WordWrap);
  layout.setTextOption(option);
  layout.setFont(font());
  int lines = 0;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    // Descenders end at the line's bottom, so that the last line's are not cut: where the font's lines are
    // taller than ours, what it gives up is above its capitals.
    line.setPosition(QPointF(0, (lines + 1) * lineHeight() - line.ascent() - line.descent()));
    ++lines;
  }
  layout.endLayout();
  return lines;
}

int TextLabel::heightForWidth(int width) const {
  QTextLayout layout(text());
  return layOut(layout, width) * lineHeight();
}

// As wide as a label would like to be, with the height of its lines there.
QSize TextLabel::sizeHint() const {
  const int width = QLabel::sizeHint().width();
  return {width, heightForWidth(width)};
}

// As narrow as its longest word, and one line high: a layout gives it the height for the width it gets.
QSize TextLabel::minimumSizeHint() const {
  return {QLabel::minimumSizeHint().width(), heightForWidth(QWIDGETSIZE_MAX)};
}

void TextLabel::paintEvent(QPaintEvent*) {
  QTextLayout layout(text());
  const int height = layOut(layout, contentsRect().width()) * lineHeight();
  QPointF origin = contentsRect().topLeft();
  if (alignment() & Qt::AlignVCenter) origin.ry() += (contentsRect().height() - height) / 2;
  if (alignment() & Qt::AlignBottom) origin.ry() += contentsRect().height() - height;
  QPainter painter(this);
  painter.setPen(palette().color(foregroundRole()));
  layout.draw(&painter, origin);
}

}  // namespace dowsel::ui
