/*
 * Builds the launched program that each UI test starts from and finds its windows by object name.
 * Launching and showing a window both end in settle(), so a test sees their queued work done.
 */
#include "ui_fixture.h"

#include <QApplication>
#include <QCoreApplication>

#include "ui/views.h"

namespace dowsel::simtest {

void UiTest::SetUp() {
  session.writeSettings({"arm = *", "exclude = com.apple.Music"});
  desktop.addBundle("/Applications/Music.app", "com.apple.Music");
  desktop.addApplication({.pid = 501, .bundleID = "com.apple.TextEdit", .name = "TextEdit"});
  desktop.addApplication({.pid = 502, .bundleID = "com.apple.finder", .name = "Finder"});
  // Set before the delegate exists, so that what the launch itself does can reach `trace`.
  desktop.setTraceSink([this](const std::string& line) { trace.push_back(line); });
  delegate = AppDelegate::install(session.platform(), ui::makeViews(stateFile()));
  delegate->applicationDidFinishLaunching();
  settle();
}

// One pass, desktop first: Qt events posted by the desktop's work are handled in this call, but
// desktop work queued by a Qt handler waits for the next.
void UiTest::settle() {
  desktop.runDue();
  QCoreApplication::processEvents();
}

QWidget* UiTest::topLevel(const QString& name) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    // A hidden window still exists among the top-level widgets, so the name alone is not enough.
    if (widget->objectName() == name && widget->isVisible()) return widget;
  }
  return nullptr;
}

QWidget* UiTest::showSettingsWindow(const std::string& tab) {
  delegate->showWindow(tab);
  settle();
  return topLevel(QStringLiteral("settingsWindow"));
}

std::string UiTest::stateFile() const { return desktop.homeDirectory() + "/Dowsel-state.ini"; }

}  // namespace dowsel::simtest
