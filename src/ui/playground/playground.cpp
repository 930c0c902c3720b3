/*
 * Lays out the playground window and connects its panel to the simulated desktop. A button acts on
 * the app chosen in the combo box and then refreshes the view; if the desktop looks different, the
 * view's desktopChanged signal brings the panel up to date. The panel keeps no state of its own
 * about running apps but reads a new snapshot each time. View, log and panel column are placed by
 * hand in resizeEvent(), because the view has to keep the screen's proportions.
 */
#include "playground.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMargins>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace dowsel::playground {
namespace {

constexpr int margin = 10;
constexpr int spacing = 8;
constexpr int panelWidth = 320;  // the panel's three buttons side by side
constexpr int logHeight = 200;   // at the window's first size
constexpr int logMinimum = 100;
const platform::Size display = platform::sim::Desktop::mainDisplay;

}  // namespace

// The view is given a reference to apps_, so apps_ must stay declared before view_: members are
// initialised in the order of their declaration. The widgets start without a parent and get one
// below, through setParent() or a layout.
Playground::Playground(platform::sim::Desktop& desktop, QWidget* parent)
    : QWidget(parent),
      desktop_(desktop),
      apps_(desktop),
      view_(new DesktopView(desktop, apps_)),
      log_(new LogView),
      app_(new QComboBox),
      launch_(new QPushButton(QStringLiteral("Launch"))),
      quit_(new QPushButton(QStringLiteral("Quit"))),
      newWindow_(new QPushButton(QStringLiteral("New Window"))),
      hung_(new QCheckBox(QStringLiteral("Not responding"))) {
  setWindowTitle(QStringLiteral("Dowsel Playground"));
  app_->setObjectName("app");
  launch_->setObjectName("launch");
  quit_->setObjectName("quit");
  newWindow_->setObjectName("newWindow");
  hung_->setObjectName("hung");
  for (const SampleApp& sample : apps_.catalogue()) {
    // The process id travels as the item's data, which is what chosen() reads back; the position
    // in the list carries no meaning.
    app_->addItem(QString::fromStdString(*sample.process.name), sample.process.pid);
  }

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(launch_);
  buttons->addWidget(quit_);
  buttons->addWidget(newWindow_);
  auto* keys =
      new QLabel(QStringLiteral("Held with a press: Shift, Alt = Option, Ctrl = Command, Meta = Control.\n"
                                "Ctrl+W closes the front window."));
  keys->setWordWrap(true);
  auto* panelLayout = new QVBoxLayout;
  panelLayout->addWidget(app_);
  panelLayout->addLayout(buttons);
  panelLayout->addWidget(hung_);
  panelLayout->addWidget(keys);
  auto* panel = new QGroupBox(QStringLiteral("Apps"));
  panel->setLayout(panelLayout);

  panelColumn_ = new QWidget(this);
  auto* column = new QVBoxLayout(panelColumn_);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(panel);
  // Takes up the height left over, so the group box stays at the top of the column.
  column->addStretch();
  view_->setParent(this);
  log_->setParent(this);
  // No layout covers these three, so the minimum is added up by hand: 20 + 480 + 8 + 320 = 828
  // wide and 20 + 270 + 8 + 100 = 398 high.
  setMinimumSize(2 * margin + view_->minimumWidth() + spacing + panelWidth,
                 2 * margin + view_->minimumHeight() + spacing + logMinimum);

  connect(launch_, &QPushButton::clicked, this, [this] {
    apps_.launch(chosen());
    view_->refresh();
  });
  connect(quit_, &QPushButton::clicked, this, [this] {
    desktop_.quitApplication(chosen());
    view_->refresh();
  });
  connect(newWindow_, &QPushButton::clicked, this, [this] {
    apps_.openWindow(chosen());
    view_->refresh();
  });
  // Uses clicked, not toggled: setChecked() in refreshPanel() emits toggled but not clicked, so
  // updating the box never writes back to the desktop.
  connect(hung_, &QCheckBox::clicked, this, [this](bool hung) {
    desktop_.setHung(chosen(), hung);
    view_->refresh();
  });
  // Choosing another app leaves the desktop as it is, so no desktopChanged would come; the panel
  // has to be updated directly.
  connect(app_, &QComboBox::currentIndexChanged, this, &Playground::refreshPanel);
  // Every change, the panel's own included, reaches the panel through the view.
  connect(view_, &DesktopView::desktopChanged, this, &Playground::refreshPanel);
  refreshPanel();
}

// For 1920 × 1080 available: height 918, view height 918 - 20 - 8 - 200 = 690, view width 1226,
// total width 20 + 1226 + 8 + 320 = 1574, below the limit of 1824. The minimum size wins at the
// end, even over a smaller available area.
QSize Playground::fittingSize(const QSize& available) const {
  const int height = available.height() * 85 / 100;
  const int viewHeight = height - 2 * margin - spacing - logHeight;
  const int width =
      std::min(available.width() * 95 / 100,
               2 * margin + static_cast<int>(viewHeight * display.width / display.height) + spacing + panelWidth);
  return QSize(width, height).expandedTo(minimumSize());
}

void Playground::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const QRect room = rect().marginsRemoved(QMargins(margin, margin, margin, margin));
  // As wide as the panel leaves, as tall as the log leaves; the other way round, whichever is less.
  const int byWidth = room.width() - spacing - panelWidth;
  // The width at which the view would leave the log exactly its minimum height. At 1574 × 918 this
  // is 1404 against a byWidth of 1226, so the width decides; the view becomes 1226 × 690 and the
  // log gets 898 - 690 - 8 = 200.
  const int byHeight = static_cast<int>((room.height() - spacing - logMinimum) * display.width / display.height);
  const int viewWidth = std::max(view_->minimumWidth(), std::min(byWidth, byHeight));
  const int viewHeight = static_cast<int>(std::lround(viewWidth * display.height / display.width));
  view_->setGeometry(room.left(), room.top(), viewWidth, viewHeight);
  log_->setGeometry(room.left(), room.top() + viewHeight + spacing, viewWidth, room.height() - viewHeight - spacing);
  panelColumn_->setGeometry(room.left() + viewWidth + spacing, room.top(), room.width() - viewWidth - spacing,
                            room.height());
}

ProcessId Playground::chosen() const { return app_->currentData().value<ProcessId>(); }

// An app missing from the snapshot isn't running: then only Launch is enabled, and the check box
// is cleared so it doesn't show the previous app's state.
void Playground::refreshPanel() {
  const DesktopSnapshot snapshot = desktop_.snapshot();
  const DesktopSnapshot::App* app = findApp(snapshot, chosen());
  launch_->setEnabled(app == nullptr);
  quit_->setEnabled(app != nullptr);
  newWindow_->setEnabled(app != nullptr);
  hung_->setEnabled(app != nullptr);
  hung_->setChecked(app != nullptr && app->hung);
}

}  // namespace dowsel::playground
