#include "playground.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QVBoxLayout>

namespace dowsel::playground {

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

  auto* side = new QWidget;
  auto* sideLayout = new QVBoxLayout(side);
  sideLayout->setContentsMargins(0, 0, 0, 0);
  sideLayout->addWidget(panel);
  sideLayout->addWidget(log_, 1);

  auto* splitter = new QSplitter;
  splitter->addWidget(view_);
  splitter->addWidget(side);
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 2);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(splitter);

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
  connect(hung_, &QCheckBox::clicked, this, [this](bool hung) {
    desktop_.setHung(chosen(), hung);
    view_->refresh();
  });
  connect(app_, &QComboBox::currentIndexChanged, this, &Playground::refreshPanel);
  // Every change, the panel's own included, reaches the panel through the view.
  connect(view_, &DesktopView::desktopChanged, this, &Playground::refreshPanel);
  refreshPanel();
}

ProcessId Playground::chosen() const { return app_->currentData().value<ProcessId>(); }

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
