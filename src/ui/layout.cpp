/*
 * Builds the widgets, fonts and vertical layouts that pages are made of. Text helpers turn UTF-8
 * strings into Qt strings, button titles and shortcuts; label() combines a scaled font with a
 * palette role, and heading() and note() are fixed choices of it. A Stack then places items on a
 * page from top to bottom, with every add passing through next() for the gap, and scrollable()
 * wraps a page.
 */
#include "ui/layout.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "ui/text_label.h"

namespace dowsel::ui {

QPalette::ColorRole colourRole(Tone tone) {
  return tone == Tone::primary ? QPalette::WindowText : QPalette::PlaceholderText;
}

QString text(const std::string& utf8) { return QString::fromStdString(utf8); }

QString titleText(const std::string& utf8) { return text(utf8).replace(QLatin1Char('&'), QStringLiteral("&&")); }

QKeySequence shortcut(const std::string& keyEquivalent) {
  const QString key = text(keyEquivalent);
  // Qt reads key names without regard to case, so Shift must be spelled out: "z" gives Ctrl+z, "Z"
  // gives Ctrl+Shift+Z. The size test also keeps front() off an empty string.
  const bool capital = key.size() == 1 && key.front().isUpper();
  return QKeySequence((capital ? QStringLiteral("Ctrl+Shift+") : QStringLiteral("Ctrl+")) + key);
}

QFont systemFont(int points, QFont::Weight weight) {
  QFont font = QApplication::font();
  // 13 becomes 9.75 Qt points, which is 13 pixels at 96 dots per inch.
  font.setPointSizeF(points * 72.0 / 96.0);  // Qt's points are 72nds of an inch
  font.setWeight(weight);
  return font;
}

QLabel* label(const QString& text, int points, QFont::Weight weight, Tone tone) {
  auto* label = new TextLabel(text);
  label->setFont(systemFont(points, weight));
  label->setForegroundRole(colourRole(tone));
  return label;
}

QLabel* heading(const QString& text) { return label(text, 13, QFont::DemiBold, Tone::primary); }

QLabel* note(const QString& text) { return label(text, 11, QFont::Normal, Tone::secondary); }

QHBoxLayout* withPreferredWidth(QLabel* label, int width, Qt::Alignment alignment) {
  label->setMaximumWidth(width);
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  // The label grows first, up to its width; the stretches take what is left.
  if (alignment & Qt::AlignHCenter) row->addStretch(0);
  row->addWidget(label, 1);
  row->addStretch(0);
  return row;
}

Stack::Stack(QWidget* page, int spacing, const QMargins& insets) : layout_(new QVBoxLayout(page)), spacing_(spacing) {
  // Qt's own spacing is off, so the gaps come from next() alone.
  layout_->setSpacing(0);
  layout_->setContentsMargins(insets);
}

// A gap is held back until another item follows, so the last item's is never added. With spacing
// 8, an item given 20 puts 20 before its successor, and that one leaves 8.
void Stack::next(std::optional<int> spaceAfter) {
  if (before_) layout_->addSpacing(*before_);
  before_ = spaceAfter.value_or(spacing_);
}

void Stack::add(QWidget* item, Qt::Alignment alignment, std::optional<int> spaceAfter) {
  next(spaceAfter);
  layout_->addWidget(item, 0, alignment);
}

void Stack::add(QLayout* row, std::optional<int> spaceAfter, int stretch) {
  next(spaceAfter);
  layout_->addLayout(row, stretch);
}

void Stack::addSeparator(std::optional<int> spaceAfter) {
  auto* line = new QFrame;
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  add(line, {}, spaceAfter);
}

void Stack::addStretch() { layout_->addStretch(); }

QScrollArea* scrollable(QWidget* page) {
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  // The page follows the viewport's width, which lets its labels wrap.
  scroll->setWidgetResizable(true);
  scroll->setWidget(page);
  // setWidget() makes the page paint its background; the tab's shows through instead.
  page->setAutoFillBackground(false);
  scroll->viewport()->setAutoFillBackground(false);
  return scroll;
}

}  // namespace dowsel::ui
