/*
 * Paints a snapshot of the simulated desktop into a widget and turns mouse presses on it into
 * calls on that desktop. Painting, hit testing and menus read the same copy, shown_, which only
 * refresh() replaces after construction. A change of the desktop queues a refresh, which swaps the
 * copy, schedules a repaint and emits desktopChanged. A press goes the other way: widget point to
 * screen point, hit test, click, reaction, then an immediate refresh. Pointers into shown_ must
 * not be used after a refresh.
 */
#include "desktop_view.h"

#include <QLinearGradient>
#include <QMenu>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <utility>

namespace dowsel::playground {
namespace {

using platform::sim::CloseButtonKind;
using platform::sim::Desktop;

QRectF qRect(const Rect& r) { return {r.origin.x, r.origin.y, r.size.width, r.size.height}; }

QString qText(const std::string& text) { return QString::fromStdString(text); }

// Falls back from the name to the bundle ID and then to the process number, so an app without a
// name still has a label in the Dock and menus.
QString appName(const DesktopSnapshot::App& app) {
  if (app.name) return qText(*app.name);
  if (app.bundleID) return qText(*app.bundleID);
  return QString::number(app.pid);
}

// Works on its own copy of the font, leaving the caller's alone. The size is in pixels, not
// points, so the text follows the painter's scale like the shapes around it.
QFont sized(QFont font, double pixels, bool bold = false) {
  font.setPixelSize(static_cast<int>(pixels));
  font.setBold(bold);
  return font;
}

// A traffic light inside its button's rectangle.
void drawDot(QPainter& painter, const Rect& button, const QColor& colour) {
  const QRectF r = qRect(button);
  // The dot is 2 smaller than the button's shorter side, which leaves room for its outline: a 14 ×
  // 14 button gets a dot 12 across, centred.
  const double d = std::min(r.width(), r.height()) - 2;
  painter.setPen(QPen(colour.darker(125), 0.8));
  painter.setBrush(colour);
  painter.drawEllipse(QRectF(r.center().x() - d / 2, r.center().y() - d / 2, d, d));
}

void drawSheet(QPainter& painter, const DesktopSnapshot::Window& window, const QFont& font) {
  const QRectF sheet = qRect(sheetRect(window.frame));
  painter.setPen(QPen(QColor(170, 170, 170), 1));
  painter.setBrush(QColor(246, 246, 246));
  painter.drawRect(sheet);
  painter.setPen(Qt::black);
  painter.setFont(sized(font, 13, true));
  const QRectF text = sheet.adjusted(16, 12, -16, -52);
  painter.drawText(
      text, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
      QStringLiteral("Do you want to save the changes made to the document “%1”?").arg(qText(window.title)));
  for (SheetButton button : sheetButtons) {
    const QRectF r = qRect(sheetButtonRect(window.frame, button));
    const bool isDefault = button == SheetButton::save;
    painter.setPen(QPen(QColor(160, 160, 160), 0.8));
    painter.setBrush(isDefault ? QColor(10, 122, 255) : QColor(255, 255, 255));
    painter.drawRoundedRect(r, 5, 5);
    painter.setPen(isDefault ? Qt::white : Qt::black);
    painter.setFont(sized(font, 12));
    painter.drawText(r, Qt::AlignCenter, sheetButtonTitle(button));
  }
}

// Paints in layers, each over the one before: body, title bar, dots, title, id and last the sheet,
// which has to cover what lies under it.
void drawWindow(QPainter& painter, const DesktopSnapshot::Window& window, bool key, bool hung, const QFont& font) {
  const QRectF frame = qRect(window.frame);
  const bool dialog = window.subrole == "AXDialog";
  painter.setPen(QPen(QColor(0, 0, 0, 90), 1));
  painter.setBrush(dialog ? QColor(236, 238, 244) : QColor(255, 255, 255));
  painter.drawRect(frame);

  const QRectF titleBar = qRect(titleBarRect(window.frame));
  painter.setPen(Qt::NoPen);
  painter.setBrush(key ? QColor(232, 232, 232) : QColor(246, 246, 246));
  // The frame's pen is 1 wide and centred on the edge, so half of it lies inside. The inset of 0.5
  // keeps this fill from painting over that half at the left, top and right.
  painter.drawRect(titleBar.adjusted(0.5, 0.5, -0.5, 0));
  painter.setPen(QPen(QColor(200, 200, 200), 1));
  painter.drawLine(titleBar.bottomLeft(), titleBar.bottomRight());

  switch (window.closeButton) {
    case CloseButtonKind::normal:
    case CloseButtonKind::noFrame:
      drawDot(painter, window.closeButtonFrame, QColor(255, 95, 87));
      break;
    case CloseButtonKind::disabled:
      drawDot(painter, window.closeButtonFrame, QColor(205, 205, 205));
      break;
    case CloseButtonKind::none:
      break;
  }
  // Yellow and green are placed from closeButtonFrame and drawn for every kind of close button, so
  // a window of kind none still shows these two.
  drawDot(painter, minimizeButtonRect(window.closeButtonFrame), QColor(254, 188, 46));
  drawDot(painter, zoomButtonRect(window.closeButtonFrame), QColor(40, 200, 64));

  QString title = qText(window.title);
  if (hung) title += QStringLiteral(" (not responding)");
  // The font has to be set before the title is shortened below, because fontMetrics() measures
  // with the painter's current font, and bold text is wider.
  painter.setFont(sized(font, 13, key));
  painter.setPen(key ? QColor(40, 40, 40) : QColor(140, 140, 140));
  // The left inset is larger to keep the title away from the dots. A title bar 640 wide leaves 640
  // - 70 - 12 = 558 for the text; a longer title ends in an ellipsis.
  const QRectF titleText = titleBar.adjusted(70, 0, -12, 0);
  painter.drawText(titleText, Qt::AlignCenter,
                   painter.fontMetrics().elidedText(title, Qt::ElideRight, static_cast<int>(titleText.width())));

  // The window's name as a script knows it, for whoever writes one.
  painter.setFont(sized(font, 11));
  painter.setPen(QColor(170, 170, 170));
  painter.drawText(frame.adjusted(10, 0, -10, -6), Qt::AlignLeft | Qt::AlignBottom, qText(window.id));

  if (window.sheets > 0) drawSheet(painter, window, font);
}

void drawMenuBar(QPainter& painter, const DesktopSnapshot& snapshot, std::optional<bool> dowselActive,
                 const QFont& font) {
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(255, 255, 255, 210));
  painter.drawRect(qRect(menuBarRect()));
  painter.setPen(Qt::black);
  // With no frontmost app, or one the snapshot doesn't list, the bar stays without a name.
  if (snapshot.frontmost) {
    if (const DesktopSnapshot::App* app = findApp(snapshot, *snapshot.frontmost)) {
      painter.setFont(sized(font, 14, true));
      painter.drawText(qRect(appMenuRect()), Qt::AlignLeft | Qt::AlignVCenter, appName(*app));
    }
  }
  // Asks whether a state was ever set, not what it is: a paused Dowsel holds false and still gets
  // its ○.
  if (dowselActive) {
    painter.setFont(sized(font, 16));
    painter.drawText(qRect(dowselItemRect()), Qt::AlignCenter,
                     *dowselActive ? QStringLiteral("●") : QStringLiteral("○"));
  }
}

void drawDock(QPainter& painter, const DesktopSnapshot& snapshot, const QFont& font) {
  const auto apps = dockApps(snapshot);
  if (apps.empty()) return;
  painter.setPen(QPen(QColor(255, 255, 255, 120), 1));
  painter.setBrush(QColor(255, 255, 255, 90));
  painter.drawRoundedRect(qRect(dockRect(apps.size())), 16, 16);
  for (std::size_t i = 0; i < apps.size(); ++i) {
    const QRectF icon = qRect(dockIconRect(apps.size(), i));
    const QString name = appName(apps[i]);
    // The hue comes from the name's hash, so an app keeps its colour from one paint to the next.
    // The remainder keeps it within the 0 to 359 that fromHsv accepts: a hash of 1000 gives 280.
    QColor colour = QColor::fromHsv(static_cast<int>(qHash(name) % 360), 150, 190);
    if (apps[i].hung) colour = QColor(150, 150, 150);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRoundedRect(icon, 12, 12);
    painter.setPen(Qt::white);
    painter.setFont(sized(font, 26, true));
    painter.drawText(icon.adjusted(0, 0, 0, -8), Qt::AlignCenter, name.left(1));
    painter.setFont(sized(font, 9));
    // The label is inset by 2 on both sides, hence the 4 taken off the width it is shortened to.
    painter.drawText(icon.adjusted(2, 0, -2, -3), Qt::AlignHCenter | Qt::AlignBottom,
                     painter.fontMetrics().elidedText(name, Qt::ElideRight, static_cast<int>(icon.width()) - 4));
  }
}

}  // namespace

// Each key is tested on its own, so combinations add up: Ctrl with Shift gives command | shift. Qt
// modifiers other than these four are dropped.
platform::ModifierFlags modifierFlags(Qt::KeyboardModifiers modifiers) {
  namespace modifier = platform::modifier;
  platform::ModifierFlags flags = 0;
  if (modifiers & Qt::ShiftModifier) flags |= modifier::shift;
  if (modifiers & Qt::AltModifier) flags |= modifier::option;
  if (modifiers & Qt::ControlModifier) flags |= modifier::command;
  if (modifiers & Qt::MetaModifier) flags |= modifier::control;
  return flags;
}

DesktopView::DesktopView(Desktop& desktop, SampleApps& apps, QWidget* parent)
    : QWidget(parent), desktop_(desktop), apps_(apps), closeWindow_(QStringLiteral("Close Window")) {
  setObjectName("desktop");
  setMinimumSize(480, 270);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  closeWindow_.setObjectName("closeWindow");
  closeWindow_.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
  closeWindow_.setShortcutContext(Qt::WindowShortcut);
  connect(&closeWindow_, &QAction::triggered, this, &DesktopView::closeFrontWindow);
  // The shortcut works only while its action belongs to a widget; being added to the view makes
  // Ctrl+W work throughout the view's window.
  addAction(&closeWindow_);
  // Taken before the first paint, and the state that the first refresh() compares against.
  shown_ = desktop_.snapshot();
  desktop_.onChange([this] {
    // exchange sets the flag and returns its old value, so only the first change in a burst gets
    // past this line: three changes before the event loop runs queue one refresh.
    if (std::exchange(refreshQueued_, true)) return;
    QMetaObject::invokeMethod(
        this,
        [this] {
          // Cleared before refreshing, so that a change made during refresh(), for instance by a
          // slot of desktopChanged, queues a new call instead of being lost.
          refreshQueued_ = false;
          refresh();
        },
        Qt::QueuedConnection);
  });
}

// Replaces the callback that captured this, which the desktop could otherwise call on a destroyed
// view. The desktop must therefore outlive the view.
DesktopView::~DesktopView() { desktop_.onChange({}); }

void DesktopView::setDowselActive(bool active) {
  // An empty optional differs from false as well as from true, so the first call gets past this
  // test even with false, and the item appears.
  if (dowselActive_ == active) return;
  dowselActive_ = active;
  update();
}

// The smaller ratio wins, so the whole screen fits: a 960 × 600 widget gives min(960 / 1920, 600 /
// 1080) = 0.5.
double DesktopView::scale() const {
  return std::min(width() / Desktop::mainDisplay.width, height() / Desktop::mainDisplay.height);
}

// Splits the space left over evenly between both sides. At 960 × 600 the screen is drawn 960 ×
// 540, so its origin is (0, 30).
QPointF DesktopView::screenOrigin() const {
  const double s = scale();
  return {(width() - Desktop::mainDisplay.width * s) / 2, (height() - Desktop::mainDisplay.height * s) / 2};
}

QPointF DesktopView::toWidget(Point screen) const { return screenOrigin() + QPointF(screen.x, screen.y) * scale(); }

// The inverse of toWidget(): at 960 × 600 the widget's (480, 330) is the screen's (960, 600).
// Places in the bars around the screen give points outside it, such as (0, -60) for (0, 0), so
// callers check the range themselves.
Point DesktopView::toScreen(QPointF widget) const {
  const QPointF p = (widget - screenOrigin()) / scale();
  return {p.x(), p.y()};
}

QSize DesktopView::sizeHint() const { return {960, 540}; }

// Gives the item's bottom left corner in global coordinates, where a menu opened for it hangs
// directly below.
QPoint DesktopView::globalBelow(const Rect& item) const {
  return mapToGlobal(toWidget({item.origin.x, item.origin.y + item.size.height}).toPoint());
}

// An unchanged snapshot causes neither a repaint nor a signal, so extra calls cost only the
// comparison. shown_ is replaced before the signal, so slots already find the new state.
void DesktopView::refresh() {
  DesktopSnapshot now = desktop_.snapshot();
  if (now == shown_) return;
  shown_ = std::move(now);
  update();
  emit desktopChanged();
}

void DesktopView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(30, 30, 30));
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  // Move first, then scale: screenOrigin() is in widget pixels and would itself be shrunk in the
  // other order. From here on everything is drawn in screen points.
  painter.translate(screenOrigin());
  painter.scale(scale(), scale());
  // Keeps windows that reach past the screen's edge from being drawn over the dark bars.
  painter.setClipRect(qRect(screenRect()));

  QLinearGradient wallpaper(0, 0, 0, Desktop::mainDisplay.height);
  wallpaper.setColorAt(0, QColor(58, 96, 160));
  wallpaper.setColorAt(1, QColor(126, 166, 214));
  painter.fillRect(qRect(screenRect()), wallpaper);

  const DesktopSnapshot::Window* key = frontWindow(shown_);
  // The list runs from front to back, so it is walked backwards and the front window is painted
  // last. The key window is recognised by its address, which works because key points into this
  // same list.
  for (auto it = shown_.windows.rbegin(); it != shown_.windows.rend(); ++it) {
    const DesktopSnapshot::App* app = findApp(shown_, it->pid);
    drawWindow(painter, *it, &*it == key, app != nullptr && app->hung, font());
  }
  // Drawn after the windows, so the Dock and the menu bar lie on top of them.
  drawDock(painter, shown_, font());
  drawMenuBar(painter, shown_, dowselActive_, font());
}

void DesktopView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const Point at = toScreen(event->position());
  if (!screenRect().contains(at)) return;
  // A queued refresh may still be waiting. Without this the press would be tested against an
  // outdated picture of the windows.
  refresh();
  const Hit hit = hitTest(shown_, at, dowselActive_.has_value());
  if (hit.kind == Hit::Kind::dowselItem) {
    emit openDowselMenu(globalBelow(dowselItemRect()));
    return;
  }
  // The click is reported before any reaction, so whoever listens for it meets the desktop as it
  // was when the button went down.
  desktop_.click(at, modifierFlags(event->modifiers()));
  switch (hit.kind) {
    // The only press on a window that doesn't raise it: the request goes to the app, which may
    // answer later or not at all.
    case Hit::Kind::closeButton:
      apps_.closeButtonPressed(hit.windowID);
      break;
    case Hit::Kind::sheetButton:
      desktop_.raiseWindow(hit.windowID);
      apps_.sheetButtonPressed(hit.windowID, hit.sheetButton);
      break;
    case Hit::Kind::titleBar:
      desktop_.raiseWindow(hit.windowID);
      // shown_ is still the snapshot that was hit-tested, as changes of the desktop only queue a
      // refresh, so the window is found in it. The drag keeps copies, which later refreshes can't
      // invalidate.
      drag_ = Drag{hit.windowID, at, findWindow(shown_, hit.windowID)->frame.origin};
      break;
    case Hit::Kind::window:
      desktop_.raiseWindow(hit.windowID);
      break;
    case Hit::Kind::dockIcon:
      pressDock(hit.pid);
      break;
    case Hit::Kind::appMenu:
      openAppMenu(appMenuRect());
      break;
    case Hit::Kind::dowselItem:
    case Hit::Kind::menuBar:
    case Hit::Kind::dock:
    case Hit::Kind::nothing:
      break;
  }
  refresh();
}

void DesktopView::mouseMoveEvent(QMouseEvent* event) {
  if (!drag_) return;
  const std::optional<Rect> frame = desktop_.windowFrame(drag_->windowID);
  // The window can close in the middle of a drag, which then ends.
  if (!frame) {
    drag_.reset();
    return;
  }
  const Point at = toScreen(event->position());
  // Whole points, and the title bar never under the menu bar, as on a Mac.
  const Point origin{std::round(drag_->origin.x + at.x - drag_->pressedAt.x),
                     std::max(menuBarHeight, std::round(drag_->origin.y + at.y - drag_->pressedAt.y))};
  // Movements too small to change the rounded position don't reach the desktop.
  if (origin == frame->origin) return;
  desktop_.moveWindow(drag_->windowID, origin);
  refresh();
}

void DesktopView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) drag_.reset();
}

void DesktopView::closeFrontWindow() {
  refresh();
  if (const DesktopSnapshot::Window* window = frontWindow(shown_)) {
    // window points into shown_ and is no longer valid after the refresh that follows.
    desktop_.closeWindow(window->id);
    refresh();
  }
}

void DesktopView::openAppMenu(const Rect& item) {
  const DesktopSnapshot::App* app = findApp(shown_, *shown_.frontmost);
  if (app == nullptr) return;
  // Dowsel's own menus are the program's.
  if (app->pid == Desktop::ownPID) {
    emit openDowselMainMenu(globalBelow(item));
    return;
  }
  // popup() returns at once, so the menu has to outlive this function; it deletes itself when
  // closed. closeWindow_ is only lent to it and remains the view's.
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->addAction(&closeWindow_);
  // Copied because app points into shown_, which can be replaced while the menu is open. The Quit
  // action runs later and must not go through that pointer.
  const ProcessId pid = app->pid;
  menu->addAction(QStringLiteral("Quit %1").arg(appName(*app)), this, [this, pid] {
    desktop_.quitApplication(pid);
    refresh();
  });
  menu->popup(globalBelow(item));
}

// An activation from the Dock; Dowsel's own icon also reopens it, as a click on a running app's icon does.
void DesktopView::pressDock(ProcessId pid) {
  // Activation comes first, so reopen() runs with Dowsel already chosen as the frontmost app.
  desktop_.setFrontmost(pid);
  if (pid == Desktop::ownPID) desktop_.reopen();
}

}  // namespace dowsel::playground
