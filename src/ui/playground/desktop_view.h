#pragma once

#include <QAction>
#include <QPoint>
#include <QPointF>
#include <QTimer>
#include <QWidget>
#include <optional>
#include <string>

#include "platform/events.h"
#include "platform/sim/desktop.h"
#include "sample_apps.h"
#include "screen.h"

namespace dowsel::playground {

// The keys held with a press, as the Mac's: Shift is Shift, Alt is Option, Ctrl is Command (so Ctrl+W is ⌘W)
// and Meta (the Super or Windows key) is Control.
platform::ModifierFlags modifierFlags(Qt::KeyboardModifiers modifiers);

// The simulated 1920 × 1080 screen, drawn scaled to fit, and the user's mouse on it. A left press anywhere on
// the screen is a global left mouse-down at that point, with the keys held (Desktop::click), except on
// Dowsel's own menu-bar item, whose clicks no global monitor sees; then what was pressed reacts: a red dot
// asks the window's app to close it, a press in a window raises it, a title bar drags the window
// (Desktop::moveWindow), a Dock icon activates its app, the frontmost app's name opens its menu (Dowsel's
// own is the program's main menu).
class DesktopView final : public QWidget {
  Q_OBJECT

 public:
  // The view follows every change of the desktop from now on, until it goes.
  DesktopView(platform::sim::Desktop& desktop, SampleApps& apps, QWidget* parent = nullptr);
  ~DesktopView() override;
  DesktopView(const DesktopView&) = delete;
  DesktopView& operator=(const DesktopView&) = delete;

  // Dowsel's item in the menu bar shows ● while Dowsel is active and ○ while it is paused; until the first
  // call there is no item.
  void setDowselActive(bool active);
  // Looks at the desktop now and redraws when it shows something else. Each change of the desktop, whoever
  // makes it, queues one call for when the event loop is back, however many changes come before; the view's
  // own actions call it at once. Nothing polls.
  void refresh();
  // ⌘W: closes the front window of the frontmost app without its red dot (Desktop::closeWindow).
  QAction& closeWindowAction() { return closeWindow_; }

  // Where a point of the screen is drawn, and which point a place of the widget shows.
  QPointF toWidget(Point screen) const;
  Point toScreen(QPointF widget) const;

  QSize sizeHint() const override;

 signals:
  // The user pressed Dowsel's menu-bar item: its menu should open at that global position.
  void openDowselMenu(QPoint globalPos);
  // The user pressed the frontmost app's name while that app is Dowsel (its settings window is open): the
  // program's main menu should open there.
  void openDowselMainMenu(QPoint globalPos);
  // What the desktop shows changed, whoever changed it.
  void desktopChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  struct Drag {
    std::string windowID;
    Point pressedAt;
    Point origin;  // the window's when pressed
  };

  double scale() const;
  QPointF screenOrigin() const;
  QPoint globalBelow(const Rect& item) const;
  void closeFrontWindow();
  void openAppMenu(const Rect& item);
  void pressDock(ProcessId pid);

  platform::sim::Desktop& desktop_;
  SampleApps& apps_;
  DesktopSnapshot shown_;
  std::optional<bool> dowselActive_;
  std::optional<Drag> drag_;
  QAction closeWindow_;
  bool refreshQueued_ = false;
};

}  // namespace dowsel::playground
