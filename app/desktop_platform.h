#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "platform/posix/autostart_login_item.h"
#include "platform/posix/host_bundles.h"
#include "platform/posix/host_clock.h"
#include "platform/posix/host_process_info.h"
#include "platform/posix/posix_files.h"
#include "platform/qt/desktop_workspace.h"
#include "platform/qt/network_session.h"
#include "platform/qt/qt_application.h"
#include "platform/qt/qt_desktop_services.h"
#include "platform/qt/real_time_driver.h"
#include "platform/qt/single_instance.h"
#include "platform/sim/desktop.h"

namespace dowsel::app {

// Where the desktop program keeps what is its own on this machine, and how it runs.
struct DesktopFolders {
  platform::posix::Environment environment;  // the user's home and XDG folders: settings, log, login item
  std::string programPath;                   // what the login item starts
  std::string resourceFolder;                // the menu-bar images
  std::string applicationsFolder;            // where the simulated desktop's application bundles lie
  // A played script is a world of its own: its alerts, open panel, clipboard, update server, links, time of
  // day and the program's own bundle information are the simulated desktop's, answered and shown as the script
  // says, and there is no other copy to hand over to.
  bool playsScript = false;
  double speed = 1;  // of the simulated desktop's clock against real time
};

// Everything the desktop program binds: the host's files, time of day, standard error and login item, Qt's event
// loop and services, and — since Linux has no Accessibility API for this job — the simulated desktop for
// applications, windows, accessibility and mouse events, running in real time.
class DesktopPlatform {
 public:
  explicit DesktopPlatform(const DesktopFolders& folders);
  ~DesktopPlatform();
  DesktopPlatform(const DesktopPlatform&) = delete;
  DesktopPlatform& operator=(const DesktopPlatform&) = delete;

  const platform::Platform& platform() const { return platform_; }
  // Where the log's lines go besides the file; set before the platform is bound.
  void setStandardError(platform::ConsoleStream& console) { platform_.standardError = &console; }
  platform::sim::Desktop& desktop() { return desktop_; }
  // The end, in an order that leaves no callback without its target: the driver stops (nothing more runs from
  // the queue), the transfers in flight are cancelled (what their completions queue never runs), what the
  // platform still holds of the program is let go, and the platform is unbound (the log writes out what it
  // holds, to a console that must still stand). Call it once the program's own objects are gone and before
  // what the platform's services refer to goes; destroying does it too, where it has not run.
  void shutDown();
  platform::qt::QtApplication& application() { return application_; }
  platform::qt::RealTimeDriver& driver() { return *driver_; }
  // A later copy asked this one to come forward; calls of it before then do nothing.
  void onReopen(std::function<void()> reopen) { reopen_ = std::move(reopen); }
  // Why this copy must not run, in words: it cannot make sure it is the user's only copy.
  const std::optional<std::string>& startProblem() const { return startProblem_; }
  // The user's other copies; none while a script plays.
  const platform::qt::SingleInstance* instance() const { return instance_.get(); }

 private:
  // The program's own process is the simulated desktop's (so the engine leaves it alone); the system it
  // reports is the real one.
  class Process final : public platform::ProcessInfo {
   public:
    explicit Process(const platform::ProcessInfo& simulated) : simulated_(simulated) {}
    platform::ProcessId processIdentifier() const override { return simulated_.processIdentifier(); }
    std::optional<std::string> mainBundleIdentifier() const override { return simulated_.mainBundleIdentifier(); }
    platform::OperatingSystem operatingSystem() const override { return host_.operatingSystem(); }

   private:
    const platform::ProcessInfo& simulated_;
    platform::posix::HostProcessInfo host_;
  };

  // One clock for the engine and the main queue: the simulated desktop's, which follows real time, so that every
  // duration the program measures is one the queue runs by. With nothing played, its time of day is the host's;
  // a played script keeps the desktop's whole clock, whose day is the script's own (clock-step moves it).
  class Clock final : public platform::Clock {
   public:
    Clock(const platform::Clock& simulated, const platform::Clock& host) : simulated_(simulated), host_(host) {}
    platform::TimePoint now() const override { return host_.now(); }
    platform::Instant uptime() const override { return simulated_.uptime(); }
    std::string timeOfDay(platform::TimePoint t) const override { return host_.timeOfDay(t); }

   private:
    const platform::Clock& simulated_;
    const platform::Clock& host_;
  };

  // The program's own bundle is the real one; the applications on disk are the simulated desktop's.
  class Bundles final : public platform::Bundles {
   public:
    Bundles(std::string resourceFolder, const platform::Bundles& simulated)
        : own_(std::move(resourceFolder)), simulated_(simulated) {}
    std::optional<std::string> mainBundleInfo(const std::string& key) const override {
      return own_.mainBundleInfo(key);
    }
    std::optional<std::string> mainBundleResource(const std::string& name, const std::string& ext) const override {
      return own_.mainBundleResource(name, ext);
    }
    std::optional<std::string> bundleIdentifierAt(const std::string& path) const override {
      return simulated_.bundleIdentifierAt(path);
    }
    std::string displayNameAt(const std::string& path) const override { return simulated_.displayNameAt(path); }
    std::optional<std::string> applicationPathFor(const std::string& bundleID) const override {
      return simulated_.applicationPathFor(bundleID);
    }

   private:
    platform::posix::HostBundles own_;
    const platform::Bundles& simulated_;
  };

  platform::sim::Desktop desktop_;
  platform::posix::HostClock hostClock_;  // the real time the desktop follows
  Clock clock_;
  platform::posix::PosixFileSystem files_;
  platform::posix::AutostartLoginItem loginItem_;
  Process process_;
  Bundles bundles_;
  platform::qt::QtApplication application_;
  platform::qt::DesktopWorkspace workspace_;
  std::function<void()> reopen_;
  std::optional<std::string> startProblem_;
  std::unique_ptr<platform::qt::SingleInstance> instance_;
  std::unique_ptr<platform::qt::InstanceAwareWorkspace> instanceAwareWorkspace_;
  platform::qt::NetworkSession network_;
  platform::qt::MessageBoxAlerts alerts_;
  platform::qt::FileDialogOpenPanel openPanel_;
  platform::qt::ClipboardPasteboard pasteboard_;
  platform::Platform platform_;
  std::unique_ptr<platform::qt::RealTimeDriver> driver_;
  bool shutDown_ = false;
};

}  // namespace dowsel::app
