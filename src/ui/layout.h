#pragma once

#include <QFont>
#include <QKeySequence>
#include <QMargins>
#include <QPalette>
#include <QString>
#include <optional>
#include <string>

class QHBoxLayout;
class QLabel;
class QLayout;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace dowsel::ui {

// The label colours: primary is the palette's WindowText, secondary its PlaceholderText.
enum class Tone { primary, secondary };
QPalette::ColorRole colourRole(Tone tone);

QString text(const std::string& utf8);
// The title of a menu row or a button, shown as it is: Qt would take an "&" in it for a mnemonic, so "Never
// quit Tom & Jerry" would lose its ampersand and underline the space.
QString titleText(const std::string& utf8);
// A key equivalent as a shortcut: taken with Command (Ctrl here, as Qt maps it on macOS); a capital letter
// adds Shift.
QKeySequence shortcut(const std::string& keyEquivalent);

// The system font at a size in points. A point here is what it is on macOS, a 96th of an inch at the desktop's
// text size: one device-independent pixel at 96 dots per inch, and larger, as the desktop's own text is, where
// the user asks for larger text (more dots per inch without scaling).
QFont systemFont(int points, QFont::Weight weight = QFont::Normal);

// The label style of the tab layouts: plain text, not editable, wrapping at word boundaries (a TextLabel). A
// label is as tall as its lines at its width, however many the font needs: text is never cut.
QLabel* label(const QString& text, int points, QFont::Weight weight, Tone tone);
QLabel* heading(const QString& text);  // 13 points, semibold, primary
QLabel* note(const QString& text);     // 11 points, regular, secondary

// A row holding the label at most `width` wide, where it wraps, at the row's leading edge (Qt::AlignLeft) or
// centred (Qt::AlignHCenter). Aligned in a stack instead, a wrapping label would shrink to Qt's guess of its
// width.
QHBoxLayout* withPreferredWidth(QLabel* label, int width, Qt::Alignment alignment);

// A vertical stack laid out on `page`, in which an item may set the space below it, as a stack view's custom
// spacing does; `spacing` follows the others. The tabs set it where they must fit the window's first size.
class Stack {
 public:
  Stack(QWidget* page, int spacing, const QMargins& insets);

  void add(QWidget* item, Qt::Alignment alignment = {}, std::optional<int> spaceAfter = std::nullopt);
  void add(QLayout* row, std::optional<int> spaceAfter = std::nullopt, int stretch = 0);
  // A horizontal line across the stack, inside its insets.
  void addSeparator(std::optional<int> spaceAfter = std::nullopt);
  // What the items leave of the page's height goes below them.
  void addStretch();

 private:
  void next(std::optional<int> spaceAfter);

  QVBoxLayout* layout_;
  int spacing_;
  std::optional<int> before_;  // the space above the next item; none above the first
};
// The tab's view: the page in a vertically scrolling area without border or background, as wide as it. Where
// larger text makes a row wider than the tab (a row of buttons does not wrap), it scrolls sideways too rather
// than cut the row.
QScrollArea* scrollable(QWidget* page);

}  // namespace dowsel::ui
