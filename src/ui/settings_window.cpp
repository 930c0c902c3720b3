// The settings window's frame and its General tab.

#include "ui/settings_window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <map>
#include <utility>

#include "ui/controls.h"
#include "ui/images.h"
#include "ui/layout.h"
#include "ui/main_menu.h"

namespace dowsel::ui {
namespace {

const QString frameKey = QStringLiteral("DowselMainWindow");

}  // namespace

SettingsWindow::SettingsWindow(MainWindowController& controller, std::string stateFile)
    : controller_(controller), stateFile_(std::move(stateFile)) {
  setObjectName(QStringLiteral("settingsWindow"));
  setWindowTitle(QStringLiteral("Dowsel"));
  auto* content = new QVBoxLayout(this);
  content->setContentsMargins(12, 12, 12, 12);
  // Where a Linux user looks for the program's main menu: on its window, while the window is open, which is
  // when a Mac shows it in the menu bar.
  auto* menuBar = new QMenuBar;
  menuBar->setObjectName(QStringLiteral("mainMenu"));
  fillMainMenu(*menuBar, controller_.mainMenu(),
               [&controller](const MainMenu::Item& item) { controller.chooseMainMenuItem(item); });
  content->setMenuBar(menuBar);
  tabs_ = new QTabWidget;
  tabs_->setObjectName(QStringLiteral("tabs"));
  content->addWidget(tabs_);

  const std::map<std::string, QWidget* (SettingsWindow::*)()> builders = {{"general", &SettingsWindow::buildGeneral},
                                                                          {"apps", &SettingsWindow::buildApps},
                                                                          {"activity", &SettingsWindow::buildActivity},
                                                                          {"help", &SettingsWindow::buildHelp},
                                                                          {"about", &SettingsWindow::buildAbout}};
  for (const MainWindowController::Tab& tab : MainWindowController::tabs()) {
    tabs_->addTab((this->*builders.at(tab.identifier))(), text(tab.label));
  }
  // Only a change the controller does not know of yet goes to it: redraw() selecting its tab comes back here.
  connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
    const std::string& tab = MainWindowController::tabs().at(static_cast<std::size_t>(index)).identifier;
    if (tab != controller_.selectedTab()) controller_.select(tab);
  });

  // The content is 580 × 560 below the menu bar, which a Mac shows at the top of the screen instead.
  resize(580, 560 + menuBar->sizeHint().height());
  if (!restoreGeometry(QSettings(text(stateFile_), QSettings::IniFormat).value(frameKey).toByteArray())) {
    move(screen()->availableGeometry().center() - rect().center());
  }
}

// Quitting with the window open saves here; closing it saves at once, before a new window could read it.
SettingsWindow::~SettingsWindow() { saveFrame(); }

// The state file is the user's alone, like the log beside it. Made private before anything is in it; the
// settings object's rewrite keeps the permissions of the file it replaces.
void SettingsWindow::saveFrame() const {
  const QString file = text(stateFile_);
  constexpr QFileDevice::Permissions privateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
  if (QFile state(file); !state.exists()) state.open(QIODevice::WriteOnly | QIODevice::NewOnly, privateFile);
  {
    QSettings state(file, QSettings::IniFormat);
    state.setValue(frameKey, saveGeometry());
  }
  QFile::setPermissions(file, privateFile);
}

void SettingsWindow::show() {
  QWidget::show();
  raise();
  activateWindow();
}

void SettingsWindow::closeEvent(QCloseEvent* event) {
  saveFrame();
  event->accept();
  controller_.windowWillClose();
}

void SettingsWindow::redraw() {
  const auto& tabs = MainWindowController::tabs();
  const auto selected = std::find_if(tabs.begin(), tabs.end(), [this](const MainWindowController::Tab& tab) {
    return tab.identifier == controller_.selectedTab();
  });
  tabs_->setCurrentIndex(static_cast<int>(selected - tabs.begin()));
  redrawGeneral();
  redrawApps();
  redrawActivity();
  redrawHelp();
  versionLabel_->setText(text(controller_.about().versionLine));
  systemLabel_->setText(text(controller_.about().systemLine));
  redrawButtons();
}

namespace {

// A note sits close under the control it explains, and a control under its heading, so that the tab fits the
// window's first size whole: with the stack's 14 points everywhere it would need a scroll bar.
constexpr int underHeading = 8;
constexpr int aboveNote = 4;
constexpr int aroundSeparator = 12;

}  // namespace

QWidget* SettingsWindow::buildGeneral() {
  auto* page = new QWidget;
  Stack layout(page, 14, QMargins(20, 20, 20, 20));

  auto* header = new QHBoxLayout;
  header->setSpacing(18);
  auto* icon = new QLabel;
  icon->setFixedSize(104, 104);
  icon->setPixmap(applicationIcon(104, devicePixelRatioF()));
  header->addWidget(icon, 0, Qt::AlignVCenter);
  auto* names = new QVBoxLayout;
  names->setSpacing(1);
  names->addWidget(label(QStringLiteral("Dowsel"), 34, QFont::DemiBold, Tone::primary));
  names->addWidget(
      label(QStringLiteral("Quits an app when you close its last window."), 12, QFont::Normal, Tone::secondary));
  header->addLayout(names, 1);
  header->setAlignment(names, Qt::AlignVCenter);
  layout.add(header, aroundSeparator);
  layout.addSeparator(aroundSeparator);

  auto* switchRow = new QHBoxLayout;
  switchRow->setSpacing(10);
  liveSwitch_ = new Switch;
  liveSwitch_->setObjectName(QStringLiteral("liveSwitch"));
  connect(liveSwitch_, &QCheckBox::clicked, this, [this](bool on) { controller_.toggleLive(on); });
  switchRow->addWidget(liveSwitch_);
  statusLabel_ = label(QString(), 15, QFont::DemiBold, Tone::primary);
  statusLabel_->setObjectName(QStringLiteral("statusLabel"));
  switchRow->addWidget(statusLabel_, 1);
  layout.add(switchRow, aboveNote);
  layout.add(note(QStringLiteral(
                 "While Dowsel is off, nothing is ever quit. It keeps watching and recording, so the Activity tab "
                 "still shows what it would have done.")),
             {}, aroundSeparator);
  layout.addSeparator(aroundSeparator);

  layout.add(heading(QStringLiteral("Quit an app when")), {}, underHeading);
  QStringList modes;
  for (const std::string& mode : MainWindowController::modeLabels()) modes << text(mode);
  modeControl_ = new SegmentedControl(modes);
  modeControl_->setObjectName(QStringLiteral("modeControl"));
  connect(modeControl_, &SegmentedControl::segmentClicked, this,
          [this](int segment) { controller_.changeQuitMode(segment); });
  layout.add(modeControl_, Qt::AlignLeft, aboveNote);
  layout.add(note(QStringLiteral("“Red dot” quits the app even when other windows are open, and leaves ⌘W closing "
                                 "windows without quitting.")),
             {}, aroundSeparator);
  layout.addSeparator(aroundSeparator);

  layout.add(heading(QStringLiteral("Close a window without quitting")), {}, underHeading);
  escapeControl_ = new QComboBox;
  escapeControl_->setObjectName(QStringLiteral("escapeControl"));
  for (const std::string& item : MainWindowController::escapeItems()) escapeControl_->addItem(text(item));
  connect(escapeControl_, &QComboBox::activated, this, [this](int item) { controller_.changeEscape(item); });
  layout.add(escapeControl_, Qt::AlignLeft, aboveNote);
  layout.add(note(QStringLiteral(
                 "Option is offered but not recommended: macOS already uses ⌥-click on the red dot to close every "
                 "window of an app, which would leave it running with nothing on screen.")),
             {}, aroundSeparator);
  layout.addSeparator(aroundSeparator);

  loginItemBox_ = new QCheckBox;
  loginItemBox_->setObjectName(QStringLiteral("loginItemBox"));
  connect(loginItemBox_, &QCheckBox::clicked, this, [this](bool ticked) { controller_.toggleLoginItem(ticked); });
  layout.add(loginItemBox_, Qt::AlignLeft, aboveNote);
  layout.add(
      note(QStringLiteral("Without this, Dowsel has to be opened from the Applications folder after every restart.")));
  layout.addStretch();
  return scrollable(page);
}

void SettingsWindow::redrawGeneral() {
  const MainWindowController::General& general = controller_.general();
  liveSwitch_->setChecked(general.liveSwitch);
  statusLabel_->setText(text(general.statusLabel));
  modeControl_->setSelected(general.modeSegment);
  escapeControl_->setCurrentIndex(general.escapeItem);
  loginItemBox_->setChecked(general.loginItemTicked);
  loginItemBox_->setText(text(general.loginItemTitle));
}

QHBoxLayout* SettingsWindow::buttonRow(const std::string& tab, std::size_t first, std::size_t last, int spacing,
                                       ButtonStyle style) {
  const std::vector<MainWindowController::Button> buttons = controller_.buttons(tab);
  auto* row = new QHBoxLayout;
  row->setSpacing(spacing);
  for (std::size_t i = first; i < last; ++i) {
    const MainWindowController::Button& shown = buttons.at(i);
    QAbstractButton* button = nullptr;
    if (style == ButtonStyle::link) {
      // A tool button: a push button would be at least as wide as the style's smallest push button.
      auto* link = new QToolButton;
      link->setAutoRaise(true);
      link->setCursor(Qt::PointingHandCursor);
      QPalette palette = link->palette();
      palette.setColor(QPalette::ButtonText, palette.color(QPalette::Link));
      link->setPalette(palette);
      button = link;
    } else {
      button = new QPushButton;
    }
    button->setText(titleText(shown.title));
    button->setObjectName(text(tab) + QStringLiteral("Button%1").arg(i));
    connect(button, &QAbstractButton::clicked, this, [action = shown.action] { action(); });
    buttons_.push_back({tab, i, button});
    row->addWidget(button);
  }
  return row;
}

void SettingsWindow::redrawButtons() {
  std::map<std::string, std::vector<MainWindowController::Button>> tabs;
  for (const TabButton& button : buttons_) {
    auto listed = tabs.try_emplace(button.tab).first;
    if (listed->second.empty()) listed->second = controller_.buttons(button.tab);
    button.widget->setEnabled(listed->second.at(button.index).enabled);
  }
}

}  // namespace dowsel::ui
