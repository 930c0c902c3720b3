#pragma once

#include <QPixmap>

namespace dowsel::ui {

// The program's icon, square, `points` wide, sharp on a screen of this density.
QPixmap applicationIcon(int points, qreal devicePixelRatio);
// The mark of one of the Help tab's checks, 18 points wide: a green check when it holds, else a red
// exclamation mark.
QPixmap checkMark(bool holds, qreal devicePixelRatio);

}  // namespace dowsel::ui
