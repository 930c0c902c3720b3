#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/temporary_folder.h"
#include "platform/sim/desktop.h"
#include "shell/app_delegate.h"
#include "seeded_choice.h"

namespace dowsel::simtest {

class SoakAlerts;

// A long random session of the program's shell from one seed, on a simulated desktop in virtual time: the
// menu-bar menu and the main menu chosen at random, the settings window opened, switched between tabs, used
// through its controls and closed, the settings file written by hand (broken and odd content included), update
// checks against a server that answers, fails or stalls, alerts answered or ended unanswered, apps whose windows
// close and that quit or not, and Dowsel itself quitting and starting again. The same seed makes the same
// session.
class ShellSoak {
 public:
  explicit ShellSoak(std::uint32_t seed);
  ~ShellSoak();
  ShellSoak(const ShellSoak&) = delete;
  ShellSoak& operator=(const ShellSoak&) = delete;

  // Makes one random thing happen and lets some time pass; says what it did.
  std::string step();
  // What must hold after every step: each line logged since the last check is well formed; the activity
  // list and the Activity tab stay within their bound and the tab shows the list; each decision follows the
  // settings file, whoever last wrote it; the Dock icon is there exactly while the settings window is open; a
  // settings file the program cannot read is never written over, and a link to the settings stays a link; a
  // control just used shows what the settings file holds; the icon follows the program's own changes; the
  // About tab's update button comes back once its check must have ended. Within steps, every alert shows
  // outside texts as data, and nothing opened is a local file or a script.
  void check();
  // Dowsel quits and the clock runs past everything it left queued; then the log file holds only well-formed
  // lines.
  void finish();

  // What the session did, for the record of a run.
  std::string summary() const;

 private:
  struct Slot {
    platform::ProcessId pid;
    std::optional<std::string> bundleID;
    std::string name;
    platform::ActivationPolicy policy;
  };
  // What a step did that its checks need to know.
  enum class Touched { nothing, settingsByHand, liveSwitch, modeControl, escapeControl, loginCheckbox, appBox };

  void startDowsel();
  Views views();

  std::string chooseMenuRow();
  std::string chooseMainMenuItem();
  std::string selectTab();
  std::string useWindow();
  std::string useGeneralTab(MainWindowController& window);
  std::string useAppsTab(MainWindowController& window);
  std::string pressButton(MainWindowController& window);
  std::string closeSettingsWindow();
  std::string reopen();
  std::string editSettingsByHand();
  std::string changeServer();
  std::string prepareAlertAnswer();
  std::string changeLoginItem();
  std::string changeOwnBundleInfo();
  std::string stepClock();
  std::string grantAccess();
  std::string deleteLog();
  std::string runSecondCopy();
  std::string quitAndRestart();
  std::string launchApp();
  std::string quitApp();
  std::string openWindow();
  std::string closeWindow();
  std::string clickRedDotAndClose();
  std::string changeFrontmost();
  std::string wait();

  std::string randomSettings();
  std::string oddSettings();
  std::string replyBody();
  void writeSettingsFile(const std::string& bytes);
  void clearSettingsPath();

  void checkLogLines();
  void checkDecisions();
  void checkWindow();
  void checkTouchedControl(const MainWindowController& window);

  double seconds() const;
  const Slot* runningSlot();
  std::optional<std::string> openWindowID();

  SeededChoice random_;
  platform::posix::TemporaryFolder home_;
  std::unique_ptr<platform::sim::Desktop> desktop_;
  std::unique_ptr<SoakAlerts> alerts_;
  platform::Platform platform_;  // the desktop's, with alerts_ in front of its alerts
  std::unique_ptr<AppDelegate> delegate_;
  std::vector<Slot> slots_;
  std::vector<std::string> open_;  // ids that may still be open
  int nextWindow_ = 0;

  std::mutex consoleMutex_;
  std::string console_;  // written by the log's thread; whole lines are taken by the checks
  std::vector<std::string> logged_;

  Touched touched_ = Touched::nothing;
  std::string touchedApp_;                     // the box's identifier, for Touched::appBox
  std::optional<std::string> unreadableFile_;  // before the step: what a file the program cannot read held
  bool linkedSettings_ = false;                // before the step: the settings file was a link
  std::uint64_t configPosts_ = 0;
  std::uint64_t configPostsChecked_ = 0;
  std::optional<platform::NotificationCenter::Token> configObserver_;
  std::uint64_t decisions_ = 0;
  std::uint64_t decisionsChecked_ = 0;
  std::optional<platform::NotificationCenter::Token> activityObserver_;
  std::size_t requestsSeen_ = 0;
  double lastRequestAt_ = -1e9;

  // For the summary.
  std::size_t steps_ = 0;
  std::size_t restarts_ = 0;
  std::size_t mostActivity_ = 0;
};

}  // namespace dowsel::simtest
