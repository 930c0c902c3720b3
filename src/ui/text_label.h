#pragma once

#include <QLabel>

class QTextLayout;

namespace dowsel::ui {

// A word-wrapping label of plain text whose lines are at most 1.2 times the font's size apart, as the system
// font's are on a Mac: fonts that set their lines wider (Noto Sans: 1.36 times) would not fit the tabs at
// their sizes. It is as tall as its lines at its width.
class TextLabel final : public QLabel {
 public:
  explicit TextLabel(const QString& text);

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int lineHeight() const;
  // Lays the text out in lines `width` wide, one below the other; returns the number of lines.
  int layOut(QTextLayout& layout, int width) const;
};

}  // namespace dowsel::ui
