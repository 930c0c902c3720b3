// Renders each tab of the settings window and the menu-bar item's open menu into PNG files, on a simulated
// desktop where a few apps have run and Dowsel has decided about them, and the playground after a short
// session of its own: the pictures in docs/screenshots.
// Usage: QT_QPA_PLATFORM=offscreen dowsel-screenshots FOLDER [SANS-SERIF FAMILY]
// With a family, the pictures show it whatever the machine prefers.

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPixmap>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>

#include "core/config.h"
#include "core/log.h"
#include "fonts/font_config.h"
#include "platform/posix/temporary_folder.h"
#include "platform/sim/desktop.h"
#include "shell/app_delegate.h"
#include "ui/playground/log_view.h"
#include "ui/playground/playground.h"
#include "ui/status_menu.h"
#include "ui/views.h"

namespace {

using namespace dowsel;
namespace sim = platform::sim;

void seconds(sim::Desktop& desktop, double s) { desktop.advanceBy(platform::Duration::seconds(s)); }

sim::WindowSpec window(std::string id, platform::ProcessId pid, std::string title) {
  sim::WindowSpec opened;
  opened.id = std::move(id);
  opened.pid = pid;
  opened.title = std::move(title);
  return opened;
}

void writeSettings(const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(Config::path()).parent_path());
  std::ofstream(Config::path(), std::ios::binary | std::ios::trunc) << text;
}

// A morning's work: some closes that quit, one that does not, and an app the user protects.
void session(sim::Desktop& desktop) {
  writeSettings("live = true\nmode = last-window\narm = *\nexclude = com.apple.mail\nexclude = com.apple.Music\n");
  desktop.setLoginItemStatus(platform::LoginItem::Status::enabled);
  desktop.addBundle("/Applications/Music.app", "com.apple.Music");
  desktop.addApplication({.pid = 501, .bundleID = "com.apple.TextEdit", .name = "TextEdit"});
  desktop.addApplication({.pid = 502, .bundleID = "com.apple.mail", .name = "Mail"});
  desktop.addApplication({.pid = 503, .bundleID = "com.apple.finder", .name = "Finder"});
  desktop.addApplication({.pid = 504, .bundleID = "com.apple.Preview", .name = "Preview"});
  desktop.addApplication({.pid = 505, .bundleID = "com.apple.calculator", .name = "Calculator"});
  desktop.openWindow(window("letter", 501, "Letter"));
  desktop.openWindow(window("memo", 501, "Memo"));
  desktop.openWindow(window("inbox", 502, "Inbox"));
  desktop.openWindow(window("scan", 504, "Scan.pdf"));
  desktop.openWindow(window("sums", 505, "Calculator"));
  desktop.runDue();
}

void decisions(sim::Desktop& desktop) {
  seconds(desktop, 8);
  desktop.closeWindow("memo");
  seconds(desktop, 40);
  desktop.clickCloseButton("scan", 0);
  seconds(desktop, 0.1);
  desktop.closeWindow("scan");
  seconds(desktop, 70);
  desktop.clickCloseButton("inbox", 0);
  seconds(desktop, 0.1);
  desktop.closeWindow("inbox");
  seconds(desktop, 95);
  desktop.clickCloseButton("sums", 0);
  seconds(desktop, 0.1);
  desktop.closeWindow("sums");
  seconds(desktop, 30);
}

QWidget* settingsWindow() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->objectName() == QStringLiteral("settingsWindow")) return widget;
  }
  return nullptr;
}

bool save(const QPixmap& picture, const QDir& folder, const QString& name) {
  const QString path = folder.filePath(name + QStringLiteral(".png"));
  if (picture.save(path)) return true;
  std::fprintf(stderr, "dowsel-screenshots: cannot write %s\n", qPrintable(path));
  return false;
}

// The playground with its sample apps, after Dowsel has seen a window closed and an app quit.
bool playgroundPicture(const QDir& folder) {
  const platform::posix::TemporaryFolder home("dowsel-screenshots-playground");
  sim::Desktop desktop(home.path());
  playground::Playground window(desktop);
  playground::LogViewStream console(window.log(), *desktop.platform().standardError);
  platform::Platform bound = desktop.platform();
  bound.standardError = &console;
  platform::bind(bound);
  window.apps().launchAll();
  desktop.runDue();
  std::unique_ptr<AppDelegate> delegate = AppDelegate::install(bound, {});
  delegate->applicationDidFinishLaunching();
  seconds(desktop, 8);
  // The picture keeps to the decisions: the launch's lines name this run's temporary folders.
  Log::shared().flush();
  QApplication::processEvents();
  window.log().clear();
  for (const char* id : {"calculator-1", "preview-1"}) {
    const std::optional<platform::Rect> button = desktop.closeButtonFrame(id);
    if (!button) continue;
    desktop.click({button->origin.x + 7, button->origin.y + 8}, 0);
    window.apps().closeButtonPressed(id);
    seconds(desktop, 3);
  }
  Log::shared().flush();
  window.resize(1400, 760);
  window.show();
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  window.desktopView().refresh();
  QApplication::processEvents();
  const bool saved = save(window.grab(), folder, QStringLiteral("playground"));
  delegate.reset();
  Log::shared().flush();
  return saved;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: %s FOLDER [SANS-SERIF FAMILY]\n", argv[0]);
    return 2;
  }
  // Fontconfig reads its file once, when the application first asks for a font.
  const platform::posix::TemporaryFolder fonts("dowsel-screenshots-fonts");
  if (argc == 3) setenv("FONTCONFIG_FILE", fonts::writeFontConfig(fonts.path(), argv[2]).c_str(), 1);
  QApplication application(argc, argv);
  const QDir folder(QString::fromLocal8Bit(argv[1]));

  const platform::posix::TemporaryFolder home("dowsel-screenshots");
  sim::Desktop desktop(home.path());
  platform::bind(desktop.platform());
  session(desktop);
  std::unique_ptr<AppDelegate> delegate =
      AppDelegate::install(desktop.platform(), ui::makeViews(home / "Dowsel-state.ini"));
  delegate->applicationDidFinishLaunching();
  decisions(desktop);

  bool saved = true;
  for (const MainWindowController::Tab& tab : MainWindowController::tabs()) {
    delegate->showWindow(tab.identifier);
    desktop.runDue();
    QApplication::processEvents();
    saved = save(settingsWindow()->grab(), folder, QString::fromStdString(tab.identifier)) && saved;
  }

  // The same menu the tray icon opens (there is no tray to open it from here), with an app in front.
  desktop.setFrontmost(501);
  desktop.runDue();
  QMenu menu;
  ui::attachStatusMenu(menu, *delegate->statusItem());
  menu.popup(QPoint(0, 0));
  QApplication::processEvents();
  saved = save(menu.grab(), folder, QStringLiteral("menu")) && saved;
  menu.close();

  delegate.reset();
  Log::shared().flush();
  saved = playgroundPicture(folder) && saved;
  return saved ? 0 : 1;
}
