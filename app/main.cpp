// dowsel: Dowsel in the system tray, over a live simulated Mac desktop shown in the playground.

#include <QApplication>
#include <QIcon>
#include <QTimer>

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

#include "command_line.h"
#include "core/log.h"
#include "desktop_platform.h"
#include "platform/build_info.h"
#include "platform/posix/standard_error.h"
#include "platform/posix/temporary_folder.h"
#include "platform/qt/terminate_signals.h"
#include "shell/app_delegate.h"
#include "ui/images.h"
#include "ui/views.h"

namespace {

namespace fs = std::filesystem;
using namespace dowsel;

constexpr int exitUsage = 2;

std::string existing(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec) ? path.string() : std::string();
}

// What "Start at login" starts: the installed program when there is one, else this very one.
std::string programPath() {
  if (std::string installed = existing(DOWSEL_INSTALLED_PROGRAM); !installed.empty()) return installed;
  std::error_code ec;
  return fs::read_symlink("/proc/self/exe", ec).string();
}

// The menu-bar images: installed beside the program, or in the build tree.
std::string resourceFolder() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (std::string installed = existing(self.parent_path().parent_path() / "share/dowsel"); !installed.empty()) {
    return installed;
  }
  return DOWSEL_RESOURCE_DIR;
}

}  // namespace

int main(int argc, char** argv) {
  const app::Command command = app::parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (std::holds_alternative<app::ShowHelp>(command)) {
    std::cout << app::usage;
    return 0;
  }
  if (std::holds_alternative<app::ShowVersion>(command)) {
    std::cout << "dowsel " << platform::buildinfo::version << " (build " << platform::buildinfo::build << ")\n";
    return 0;
  }
  if (const auto* error = std::get_if<app::UsageError>(&command)) {
    std::cerr << "dowsel: " << error->message << "\n" << app::usage;
    return exitUsage;
  }

  QApplication application(argc, argv);
  QApplication::setApplicationName("Dowsel");
  // The program lives in the tray: closing its settings window never ends it.
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setWindowIcon(QIcon(ui::applicationIcon(256, 1)));

  platform::posix::StandardErrorStream standardError;
  const app::DesktopFolders folders{platform::posix::Environment::fromProcess(), programPath(), resourceFolder()};
  app::DesktopPlatform desktop(folders, standardError);
  platform::bind(desktop.platform());
  const platform::qt::TerminateSignals endingSignals(desktop.application());

  std::unique_ptr<AppDelegate> delegate = AppDelegate::install(
      desktop.platform(), ui::makeViews(platform::joinPath(desktop.platform().files->logsDirectory(), "Dowsel-state.ini")));
  QTimer::singleShot(0, [&delegate] { delegate->applicationDidFinishLaunching(); });
  const int status = QApplication::exec();
  delegate.reset();
  Log::shared().flush();
  return status;
}
