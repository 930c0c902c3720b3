#pragma once

namespace dowsel::platform {

// Global screen coordinates of the accessibility API: origin top-left of the main display, y down.
struct Point {
  double x = 0;
  double y = 0;
  bool operator==(const Point&) const = default;
};

struct Size {
  double width = 0;
  double height = 0;
  bool operator==(const Size&) const = default;
};

struct Rect {
  Point origin;
  Size size;
  bool operator==(const Rect&) const = default;

  // Like CGRectContainsPoint: the minimum edges are inside, the maximum edges are not.
  // All four tests always run (& rather than &&): a scan over many rectangles then has one branch each, almost
  // never taken, instead of four that follow the screen's layout and defeat the branch predictor.
  bool contains(Point p) const {
    return (p.x >= origin.x) & (p.x < origin.x + size.width) & (p.y >= origin.y) & (p.y < origin.y + size.height);
  }
  // Like CGRectInset: a negative inset grows the rectangle on every side.
  Rect insetBy(double dx, double dy) const {
    return Rect{{origin.x + dx, origin.y + dy}, {size.width - 2 * dx, size.height - 2 * dy}};
  }
};

}  // namespace dowsel::platform
