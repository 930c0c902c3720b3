/*
 * Runs a seeded random session of a menu-bar program on a simulated desktop and tests rules that
 * must hold after an event. step() records the state of the settings file, lets one weighted event
 * play the user or the world around the program, then moves simulated time on. check() reads what
 * step() recorded and the counters raised by the notification observers, so it belongs between one
 * step and the next. The views and alerts given to the program test what they are asked to show.
 * finish() quits the program without starting it again, so it comes last.
 */
#include "shell_soak.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>
#include <utility>

#include "core/activity.h"
#include "core/config.h"
#include "core/log.h"
#include "log_lines.h"
#include "log_shape.h"
#include "shell/update_reply.h"

namespace dowsel::simtest {
namespace {

namespace fs = std::filesystem;
namespace sim = platform::sim;
using platform::ActivationPolicy;
using platform::Duration;

// Inclusive bound that check() puts on the shared activity list: 200 entries pass, 201 fail.
constexpr std::size_t activityLimit = 200;
// The update request gives up after 20 s; its outcome is on screen a moment later.
constexpr double longestCheck = 21;

// The settings window as a view would draw it: whatever the view picks by position must be there.
class SoakWindow final : public SettingsWindowView {
 public:
  // The controller is kept by reference, so it must outlive this view.
  explicit SoakWindow(const MainWindowController& controller) : controller_(controller) {}
  void show() override { drawn(); }
  void redraw() override { drawn(); }

 private:
  // Both show() and redraw() end here, so the ranges are tested at each draw. With two mode
  // labels, segments 0 and 1 pass while -1 and 2 fail. EXPECT is used throughout, so one bad value
  // does not hide the others.
  void drawn() const {
    const MainWindowController::General& general = controller_.general();
    EXPECT_TRUE(general.modeSegment >= 0 &&
                general.modeSegment < static_cast<int>(MainWindowController::modeLabels().size()))
        << "mode segment " << general.modeSegment;
    EXPECT_TRUE(general.escapeItem >= 0 &&
                general.escapeItem < static_cast<int>(MainWindowController::escapeItems().size()))
        << "escape item " << general.escapeItem;
    const auto& tabs = MainWindowController::tabs();
    // selectTab() now and then passes a name that was not drawn from this list; whatever select()
    // makes of it, the selected tab must still be one a view can find here.
    EXPECT_TRUE(std::any_of(tabs.begin(), tabs.end(),
                            [&](const auto& tab) { return tab.identifier == controller_.selectedTab(); }))
        << "selected tab " << controller_.selectedTab();
  }

  const MainWindowController& controller_;
};

// Draws nothing: check() reads the icon's state from the status item's controller instead of from
// its view.
class SoakStatusItem final : public StatusItemView {
 public:
  void redrawIcon() override {}
};

// What the program may open with the workspace: its site, mail to support, the system's Accessibility settings,
// a download over the web. Never a local file or a script.
bool isOpenable(const std::string& address) {
  return address.starts_with("https://") || address.starts_with("http://") || address.starts_with("mailto:") ||
         address.starts_with("x-apple.systempreferences:");
}

// Armed means live plus at least one app that can be acted on: live with armAll false and an empty
// armed list gives false. Exclusions do not count, so an app both armed and excluded still makes
// this true.
bool isArmed(const Config& config) { return config.live && (config.armAll || !config.armed.empty()); }

// Reads in binary, so line endings and odd bytes are compared as they are on disk. A file that
// cannot be opened gives an empty string, the same as an empty file; settingsState() therefore
// rules out a missing file before it calls this.
std::string bytesOf(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

// What is where the settings go, to tell whether anything wrote over it.
std::string settingsState() {
  const fs::path path = Config::path();
  // The error_code overloads keep a broken path from throwing. A link to itself, for one, makes
  // exists() return false and is described as a link followed by "nothing".
  std::error_code ec;
  // Tested first because nothing can exist below a folder whose place is taken by a file.
  if (fs::is_regular_file(path.parent_path(), ec))
    return "a file in the folder's place: " + bytesOf(path.parent_path());
  std::string state;
  // is_symlink() looks at the link itself, while the calls below follow it. A link whose target is
  // gone thus reads "a link to …, then nothing", and a link replaced by a plain file gives a
  // different string even when the bytes are equal.
  if (fs::is_symlink(path, ec)) state = "a link to " + fs::read_symlink(path, ec).string() + ", then ";
  if (fs::is_directory(path, ec)) return state + "a folder";
  if (!fs::exists(path, ec)) return state + "nothing";
  return state + "bytes: " + bytesOf(path);
}

// The enabled rows that do something, submenus included, except quitting.
void collectRows(const std::vector<MenuRow>& rows, std::vector<const MenuRow*>& into) {
  // The collected pointers point into the menu's own rows, so they hold only until the menu is
  // rebuilt.
  for (const MenuRow& row : rows) {
    // The Quit row is left to quitAndRestart(), which starts the program again afterwards; chosen
    // here, it would leave later steps with a program that has asked to end.
    if (!row.separator && row.enabled && row.action && row.title != "Quit Dowsel") into.push_back(&row);
    // Descends whether or not the row itself was taken, so a row that merely opens a submenu still
    // contributes its children.
    collectRows(row.submenu, into);
  }
}

// Bundle identifiers for hand edits and the Apps tab: the soak's apps, a built-in one, and some no settings
// line can hold.
const std::array<const char*, 11> identifiers = {"*",
                                                 "com.apple.finder",
                                                 "com.soak.alpha",
                                                 "com.soak.bravo",
                                                 "com.soak.charlie",
                                                 "com.soak.odd#hash",
                                                 "com.soak.lines",
                                                 "com.soak.helper",
                                                 "com.soak.gone",
                                                 " com.soak.spaced ",
                                                 "com.soak.\xFF"};

// Lines a hand edit may slip in: broken, odd, from another program, or settings of the update server.
const std::array<std::string, 22> oddLines = {
    "mode = sideways",
    "live = maybe",
    "LIVE = TRUE",
    "Mode = RED-DOT",
    "arm",
    "= com.soak.alpha",
    "escape = control",
    "exclude = com.soak.alpha # the mail app",
    "\xEF\xBB\xBFlive = false",  // a byte order mark
    "arm = com.soak.alpha\r",
    "live = false\xE2\x80\xA8mode = red-dot",  // a line separator inside a line
    "exclude = com.soak.\xC3",                 // cut short: not UTF-8
    std::string("arm = com\0.soak.bravo", 21),
    "\t exclude\u00A0=\u3000com.soak.bravo ",
    "api = https://dowsel.app/",
    "api = http://localhost:8080",
    "api = http://localhost.example.org",
    "api = ftp://dowsel.app",
    "api = https://",
    "api = https://exa mple.com",
    "api = https://dowsel.app/\x1B[2J",
    "[general]",
};

// Transfer errors that changeServer() hands to the desktop. Empty text, line breaks, terminal
// escapes, broken UTF-8, a direction override and great length are the cases that
// checkOutsideTexts() and the log line checks look out for.
const std::array<const char*, 8> failures = {
    "The Internet connection appears to be offline.",
    "A server with the specified hostname could not be found.",
    "",
    "line one\nline two",
    "\x1B[31mred\x1B[0m and a bell\a",
    "not UTF-8: \xFF\xFE",
    "tab\there and \xE2\x80\xAE reversed",
    "a very long description that goes on and on and on and on and on and on and on and on and on and on and on "
    "and on and on and on and on and on and on and on and on and on and on and on and on and on and on and on and "
    "on and on and on and on and on and on and on and on and on and on and on and on and on and on and on and on",
};

}  // namespace

// The alerts the program shows, looked at before the desktop answers them. Where texts from outside (the update
// server's, a transfer error's) go in, each is data on one line that cannot reorder what is around it: the
// message is one line, the informative text whole lines, and nothing runs beyond what a screen can show. The
// buttons are one of the program's own sets.
class SoakAlerts final : public platform::Alerts {
 public:
  // Stands between the program and the desktop's alerts: an alert is checked, then passed on, and
  // the desktop's answer is returned unchanged.
  explicit SoakAlerts(platform::Alerts& desktop) : desktop_(desktop) {}

  std::optional<std::size_t> runModal(const platform::Alert& alert) override {
    // Counted before the checks and the desktop's answer, so an alert that ends unanswered is
    // included in the summary.
    ++shown;
    // That alert shows the system's own description of its failure, not text from outside.
    if (alert.messageText != "Couldn’t change the login setting") checkOutsideTexts(alert);
    // Compared as whole vectors, so order matters: {"Not Now", "Download"} would fail. The empty
    // set stands for an alert that names no buttons. prepareAlertAnswer() draws its answers from
    // these same titles, so a new button has to be added in both places.
    static const std::vector<std::vector<std::string>> buttonSets = {
        {}, {"Download", "Not Now"}, {"OK", "Open Changelog"}};
    EXPECT_NE(std::find(buttonSets.begin(), buttonSets.end(), alert.buttons), buttonSets.end())
        << "the buttons of " << alert.messageText;
    return desktop_.runModal(alert);
  }

  std::size_t shown = 0;

 private:
  static void checkOutsideTexts(const platform::Alert& alert) {
    EXPECT_TRUE(isOneLine(alert.messageText)) << "alert message " << alert.messageText;
    std::string_view rest = alert.informativeText;
    // Walks the text line by line. For "a\nb" the first pass takes "a" and drops two bytes; the
    // second finds no line feed, takes "b" and empties rest, which ends the loop. Empty text is
    // not looped over, and a final line feed adds no extra empty line.
    for (auto end = rest.find('\n'); !rest.empty(); end = rest.find('\n')) {
      const std::string_view line = rest.substr(0, end);
      EXPECT_TRUE(isOneLine(line)) << "a line of an alert's informative text: " << line;
      rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
    // Searching for bytes is enough: in valid UTF-8 the encoding of one character cannot begin in
    // the middle of another.
    for (const char* mark : reorderingMarks) {
      EXPECT_EQ(alert.messageText.find(mark), std::string::npos) << "alert message " << alert.messageText;
      EXPECT_EQ(alert.informativeText.find(mark), std::string::npos) << "alert text " << alert.informativeText;
    }
    // Both limits count bytes, not characters, so a curly quotation mark uses up three.
    EXPECT_LE(alert.messageText.size(), 200u) << alert.messageText;
    EXPECT_LE(alert.informativeText.size(), 3000u) << alert.informativeText;
  }

  // U+061C, U+200E, U+200F, U+202A–U+202E, U+2066–U+2069.
  static constexpr std::array<const char*, 12> reorderingMarks = {
      "\xD8\x9C",     "\xE2\x80\x8E", "\xE2\x80\x8F", "\xE2\x80\xAA", "\xE2\x80\xAB", "\xE2\x80\xAC",
      "\xE2\x80\xAD", "\xE2\x80\xAE", "\xE2\x81\xA6", "\xE2\x81\xA7", "\xE2\x81\xA8", "\xE2\x81\xA9"};

  // The desktop's own implementation, which must still exist whenever an alert is run.
  platform::Alerts& desktop_;
};

// The random choices in this file are drawn from random_, so a seed repeats a run as long as the
// standard library's distributions stay the same. Process identifiers are fixed per slot, so an
// app launched again comes back under its old one. The slots include an app without a bundle
// identifier, names with an escape or a line feed, and one accessory app.
ShellSoak::ShellSoak(std::uint32_t seed)
    : random_(seed),
      home_("dowsel-shell-soak"),
      desktop_(std::make_unique<sim::Desktop>(home_.path())),
      alerts_(std::make_unique<SoakAlerts>(*desktop_->platform().alerts)),
      platform_(desktop_->platform()),
      slots_({
          {600, "com.apple.finder", "Finder", ActivationPolicy::regular},
          {601, "com.soak.alpha", "Alpha", ActivationPolicy::regular},
          {602, "com.soak.bravo", "Bravo “Pro” — Résumé", ActivationPolicy::regular},
          {603, "com.soak.charlie", "Char\x1Blie", ActivationPolicy::regular},
          {604, "com.soak.odd#hash", "Hash", ActivationPolicy::regular},
          {605, std::nullopt, "Bare", ActivationPolicy::regular},
          {606, "com.soak.lines", "Two\nLines", ActivationPolicy::regular},
          {607, "com.soak.helper", "Helper", ActivationPolicy::accessory},
      }) {
  platform::bind(desktop_->platform());
  // Bytes are stored as they arrive, perhaps ending in the middle of a line; checkLogLines() takes
  // out the finished lines. The mutex lets the sink run on another thread than the checks.
  desktop_->setConsoleSink([this](std::string_view bytes) {
    std::lock_guard lock(consoleMutex_);
    console_.append(bytes);
  });
  // The observers only count. check() compares the counts with those it saw last, and so learns
  // whether something happened since then without being called in the middle of it. They are in
  // place before the program starts, so posts during launch count too.
  configObserver_ =
      desktop_->platform().notificationCenter->addObserver(dowselConfigChanged, [this] { ++configPosts_; });
  activityObserver_ = desktop_->platform().notificationCenter->addObserver(Activity::changed, [this] { ++decisions_; });
  // Must come before startDowsel(), which hands platform_ to the delegate; otherwise its alerts
  // would go to the desktop without being checked.
  platform_.alerts = alerts_.get();
  desktop_->setTraceSink([this](const std::string& line) {
    if (line.starts_with("opened ")) {
      EXPECT_TRUE(isOpenable(line.substr(7))) << "the program " << line;
    }
  });

  // What the Apps tab can pick in useAppsTab(). Gone is installed but has no slot, so it does not
  // run; Nameless has no bundle identifier, and Break has one with a line feed in it.
  desktop_->addBundle("/Applications/Alpha.app", "com.soak.alpha");
  desktop_->addBundle("/Applications/Bravo.app", "com.soak.bravo");
  desktop_->addBundle("/Applications/Gone.app", "com.soak.gone");
  desktop_->addBundle("/Applications/Esc\x1B.app", "com.soak.escaped");
  desktop_->addBundle("/Applications/Nameless.app", std::nullopt);
  desktop_->addBundle("/Applications/Hash.app", "com.soak.odd#hash");
  desktop_->addBundle("/Applications/Break.app", "com.soak.line\nbreak");

  if (random_.chance(0.7)) writeSettingsFile(randomSettings());  // else the first run writes the template
  // In about one run of five the program starts without Accessibility access and has to wait for
  // grantAccess().
  desktop_->setTrusted(random_.chance(0.8));
  // Launched before the program starts, so it meets apps that are already running. With eight
  // slots and four launches, launchApp() has an idle slot each time.
  for (int i = 0; i < 4; ++i) launchApp();
  desktop_->runDue();
  startDowsel();
}

// The order matters. The delegate goes first because it works on the desktop; the trace sink and
// the observers capture this object and are taken away before it dies; the log is flushed while
// the desktop and its console sink still exist. After finish() the delegate is already gone, and
// resetting it again does nothing.
ShellSoak::~ShellSoak() {
  delegate_.reset();
  desktop_->setTraceSink({});
  if (configObserver_) desktop_->platform().notificationCenter->removeObserver(*configObserver_);
  if (activityObserver_) desktop_->platform().notificationCenter->removeObserver(*activityObserver_);
  Log::shared().flush();
  desktop_.reset();
}

// Serves the first start and each restart. Running what is due at the end lets work queued during
// launch finish before the next event looks at the program.
void ShellSoak::startDowsel() {
  delegate_ = AppDelegate::install(platform_, views());
  delegate_->applicationDidFinishLaunching();
  desktop_->runDue();
}

// The window view gets the controller it has to check; the status item view ignores its
// controller, since it draws nothing.
Views ShellSoak::views() {
  return Views{
      [](MainWindowController& controller) -> std::unique_ptr<SettingsWindowView> {
        return std::make_unique<SoakWindow>(controller);
      },
      [](StatusItemController&) -> std::unique_ptr<StatusItemView> { return std::make_unique<SoakStatusItem>(); }};
}

// Performs one event and returns a description of it for the record. An event that finds nothing
// to act on passes to another, such as closeWindow() to openWindow() and that to wait(). These
// hand-overs form no cycle and must stay that way, or a step might not end.
std::string ShellSoak::step() {
  // An event and its relative weight. The weights need not add up to 100: here they sum to 104.1,
  // so useWindow() with 16 comes up in about 15% of steps and quitAndRestart() with 0.5 in about
  // one of 208.
  struct Choice {
    std::string (ShellSoak::*event)();
    double weight;
  };
  static const std::array<Choice, 23> choices = {{
      {&ShellSoak::chooseMenuRow, 12},
      {&ShellSoak::chooseMainMenuItem, 5},
      {&ShellSoak::selectTab, 8},
      {&ShellSoak::useWindow, 16},
      {&ShellSoak::closeSettingsWindow, 4},
      {&ShellSoak::reopen, 1},
      {&ShellSoak::editSettingsByHand, 8},
      {&ShellSoak::changeServer, 4},
      {&ShellSoak::prepareAlertAnswer, 4},
      {&ShellSoak::changeLoginItem, 2},
      {&ShellSoak::changeOwnBundleInfo, 1},
      {&ShellSoak::stepClock, 1},
      {&ShellSoak::grantAccess, 1},
      {&ShellSoak::deleteLog, 0.3},
      {&ShellSoak::runSecondCopy, 0.3},
      {&ShellSoak::quitAndRestart, 0.5},
      {&ShellSoak::launchApp, 4},
      {&ShellSoak::quitApp, 1},
      {&ShellSoak::openWindow, 10},
      {&ShellSoak::closeWindow, 7},
      {&ShellSoak::clickRedDotAndClose, 7},
      {&ShellSoak::changeFrontmost, 4},
      {&ShellSoak::wait, 3},
  }};
  // Parallel to choices: the index drawn from the distribution is used directly to look up the
  // event.
  std::array<double, choices.size()> weights{};
  std::transform(choices.begin(), choices.end(), weights.begin(), [](const Choice& c) { return c.weight; });
  std::discrete_distribution<std::size_t> which(weights.begin(), weights.end());

  // Cleared before the event, so that a control used in an earlier step is not checked again. The
  // event that finally runs sets it, even when it was reached through another.
  touched_ = Touched::nothing;
  // Taken before the event, because check() needs to know what the program found. A readable file
  // leaves this empty, as the program is then free to rewrite it.
  unreadableFile_ = Config::loadIfReadable() ? std::nullopt : std::optional<std::string>(settingsState());
  linkedSettings_ = fs::is_symlink(Config::path());
  ++steps_;
  std::string done = (this->*choices[which(random_.engine())].event)();
  // The soak's alert answers are guesses: one the next alert does not have is no fault of the program's.
  desktop_->takeProblem();
  // Mostly the pace of a user at work, now and then a pause.
  desktop_->advanceBy(Duration::seconds(random_.chance(0.8) ? random_.between(0.01, 0.5) : random_.between(0.5, 5)));
  return done;
}

// --- The menus and the settings window -------------------------------------------------------------------------

std::string ShellSoak::chooseMenuRow() {
  // The rows are brought up to date first, so the choice is made among what the menu would show
  // now, not what it showed at an earlier opening.
  StatusItemController& item = *delegate_->statusItem();
  item.menuNeedsUpdate();
  std::vector<const MenuRow*> rows;
  collectRows(item.menu(), rows);
  // Recent activity rows are recognised solely by the three spaces their titles begin with. If
  // that indent changes, the count drops to 0 and the limit below no longer tests anything.
  const std::size_t recent = static_cast<std::size_t>(std::count_if(
      item.menu().begin(), item.menu().end(), [](const MenuRow& row) { return row.title.starts_with("   "); }));
  EXPECT_LE(recent, 5u) << "recent activity rows in the menu";
  if (rows.empty()) return wait();
  const MenuRow& row = *random_.oneOf(rows);
  // Copied, like the action below, because row may no longer be there when the description is put
  // together.
  const std::string title = row.title;
  const std::function<void()> action = row.action;  // the rows may be rebuilt while it runs
  action();
  return "menu: " + title;
}

std::string ShellSoak::chooseMainMenuItem() {
  std::vector<MainMenu::Item> items;
  for (const MainMenu::Menu& menu : delegate_->mainMenu().menus) {
    // Separators have nothing to perform, and "terminate:" is left to quitAndRestart(), which
    // brings the program back.
    std::copy_if(menu.items.begin(), menu.items.end(), std::back_inserter(items),
                 [](const MainMenu::Item& item) { return !item.isSeparator() && item.action != "terminate:"; });
  }
  if (items.empty()) return wait();
  const MainMenu::Item item = random_.oneOf(items);
  // While the settings window is open the menu bar is its; otherwise the delegate answers directly.
  if (MainWindowController* window = delegate_->mainWindow()) {
    window->chooseMainMenuItem(item);
  } else {
    delegate_->perform(item);
  }
  return "main menu: " + item.title;
}

std::string ShellSoak::selectTab() {
  MainWindowController* window = delegate_->mainWindow();
  if (!window) return chooseMenuRow();
  const auto& tabs = MainWindowController::tabs();
  // One time in twenty a fixed name is passed instead of one from the list. SoakWindow checks at
  // its next draw that the selected tab is a listed one.
  const std::string tab = random_.chance(0.95) ? random_.oneOf(tabs).identifier : std::string("preferences");
  window->select(tab);
  return "tab " + tab;
}

std::string ShellSoak::useWindow() {
  // Opens the window if it is closed. Otherwise the General tab's own controls get 80% of the
  // turns there and the Apps tab's 60%; the remaining turns, and those on other tabs, go to the
  // buttons.
  MainWindowController* window = delegate_->mainWindow();
  if (!window) {
    delegate_->showSettings();
    return "settings window opened";
  }
  if (window->selectedTab() == "general" && random_.chance(0.8)) return useGeneralTab(*window);
  if (window->selectedTab() == "apps" && random_.chance(0.6)) return useAppsTab(*window);
  return pressButton(*window);
}

// Each case notes the control in touched_ so that checkTouchedControl() can compare it with the
// settings after the step. The new value is drawn without regard to the present one, so a control
// is often set to what it already shows.
std::string ShellSoak::useGeneralTab(MainWindowController& window) {
  switch (random_.pick(4)) {
    case 0: {
      const bool on = random_.chance(0.5);
      touched_ = Touched::liveSwitch;
      window.toggleLive(on);
      return std::string("live switch ") + (on ? "on" : "off");
    }
    case 1: {
      // Indexes are drawn from the length of the list itself, so a label added later is tried
      // without a change here.
      const int segment = random_.pick(static_cast<int>(MainWindowController::modeLabels().size()));
      touched_ = Touched::modeControl;
      window.changeQuitMode(segment);
      return "mode segment " + std::to_string(segment);
    }
    case 2: {
      const int item = random_.pick(static_cast<int>(MainWindowController::escapeItems().size()));
      touched_ = Touched::escapeControl;
      window.changeEscape(item);
      return "escape item " + std::to_string(item);
    }
    default: {
      const bool ticked = random_.chance(0.5);
      touched_ = Touched::loginCheckbox;
      window.toggleLoginItem(ticked);
      return std::string("login checkbox ") + (ticked ? "ticked" : "unticked");
    }
  }
}

std::string ShellSoak::useAppsTab(MainWindowController& window) {
  if (random_.chance(0.3)) {
    static const std::array<const char*, 7> paths = {
        "/Applications/Alpha.app",    "/Applications/Bravo.app", "/Applications/Gone.app", "/Applications/Esc\x1B.app",
        "/Applications/Nameless.app", "/Applications/Hash.app",  "/Applications/Break.app"};
    // Left empty in one case of five, which stands for a panel closed without a choice. Otherwise
    // one to three paths are drawn, repeats possible, with a path that was never added as a bundle
    // thrown in now and then.
    std::optional<std::vector<std::string>> chosen;
    if (random_.chance(0.8)) {
      chosen.emplace();
      for (int n = 1 + random_.pick(3); n > 0; --n) chosen->push_back(random_.oneOf(paths));
      if (random_.chance(0.1)) chosen->push_back("/Applications/Not There.app");
    }
    // Set before addApp(), so the choice is ready when the panel is opened.
    desktop_->setOpenPanelChoice(chosen);
    window.addApp();
    return "Add App… choosing " + std::to_string(chosen ? chosen->size() : 0) + " apps";
  }
  // A view only offers the rows it shows, and only their enabled boxes.
  std::vector<const AppRow*> boxes;
  for (const AppRow& row : window.appRows()) {
    if (row.boxEnabled()) boxes.push_back(&row);
  }
  // Without an enabled box the turn goes to the tab's buttons, so touched_ stays at nothing and no
  // row is compared.
  if (boxes.empty()) return pressButton(window);
  const AppRow& row = *random_.oneOf(boxes);
  // Always the opposite of what the box shows, as a click would do.
  const bool ticked = !row.ticked();
  touched_ = Touched::appBox;
  // Kept as a copy of the identifier, because check() looks the row up again in a list that may
  // have been rebuilt by then.
  touchedApp_ = row.bundleID;
  window.toggleExclusion(row.bundleID, ticked);
  return "never-quit box of " + touchedApp_ + (ticked ? " ticked" : " unticked");
}

// The chosen button is held by value, so its action stays alive even if pressing it rebuilds the
// tab or closes the window.
std::string ShellSoak::pressButton(MainWindowController& window) {
  std::vector<MainWindowController::Button> enabled;
  for (MainWindowController::Button& button : window.buttons(window.selectedTab())) {
    if (button.enabled) enabled.push_back(std::move(button));
  }
  // Cannot loop: selectTab() falls back to the menu only when no window is open, and here one is.
  if (enabled.empty()) return selectTab();
  const MainWindowController::Button button = random_.oneOf(enabled);
  button.action();
  return "button " + button.title;
}

std::string ShellSoak::closeSettingsWindow() {
  MainWindowController* window = delegate_->mainWindow();
  if (!window) return chooseMenuRow();
  // Calls the controller's close handler directly, since SoakWindow has no real window that could
  // close.
  window->windowWillClose();
  return "settings window closed";
}

std::string ShellSoak::reopen() {
  desktop_->reopen();
  return "reopened from the file manager";
}

// --- What the user and the world do around the program ---------------------------------------------------------

std::string ShellSoak::editSettingsByHand() {
  // Marks the change as the user's own, so check() skips its tests for an overwritten file, a
  // replaced link and the menu-bar icon in this step.
  touched_ = Touched::settingsByHand;
  const fs::path path = Config::path();
  // Lies outside the settings folder and is not removed by clearSettingsPath(), so its contents
  // carry over from one edit to the next.
  const fs::path dotfile = fs::path(home_.path()) / "dotfiles" / "dowsel.txt";
  clearSettingsPath();
  std::error_code ec;
  // A single draw from 0 to 99 against rising limits: 4% removed, 3% a folder, 2% a file in the
  // folder's place, 6% a link, 5% random bytes, 20% odd lines, and the remaining 60% ordinary
  // settings. Moving one limit changes the share of the case after it as well.
  const int kind = random_.pick(100);
  if (kind < 4) return "settings file removed";
  if (kind < 7) {
    fs::create_directories(path, ec);
    return "a folder where the settings file goes";
  }
  if (kind < 9) {
    std::ofstream(Config::directory(), std::ios::binary) << randomSettings();
    return "a file where the settings folder goes";
  }
  if (kind < 15) {
    // As a dotfile manager keeps it: the settings are a link to a file elsewhere, or to where one was.
    fs::create_directories(dotfile.parent_path(), ec);
    fs::create_directories(path.parent_path(), ec);
    fs::create_symlink(random_.chance(0.8) ? dotfile : path.parent_path() / "nowhere.txt", path, ec);
    // Resolving such a link never ends in a file, so opening it fails with an error instead of a
    // simple "not found".
    if (random_.chance(0.05)) {
      fs::remove(path, ec);
      fs::create_symlink(path, path, ec);
      return "the settings file a link to itself";
    }
    // In one case of ten nothing is written: the link then leads to the file an earlier edit left
    // there, or nowhere if there is none.
    if (random_.chance(0.9)) std::ofstream(dotfile, std::ios::binary | std::ios::trunc) << randomSettings();
    return "the settings file a link to " + fs::read_symlink(path, ec).string();
  }
  if (kind < 20) {
    std::string bytes;
    // Between 0 and 399 bytes of any value, so an empty file and embedded null bytes are both
    // possible.
    for (int n = random_.pick(400); n > 0; --n) bytes.push_back(static_cast<char>(random_.pick(256)));
    writeSettingsFile(bytes);
    return "settings file of " + std::to_string(bytes.size()) + " random bytes";
  }
  if (kind < 40) {
    writeSettingsFile(oddSettings());
    return "odd settings by hand";
  }
  writeSettingsFile(randomSettings());
  return "settings by hand";
}

// Whatever a hand edit left where the settings go: a file, a folder, a link, a file in the folder's place.
void ShellSoak::clearSettingsPath() {
  std::error_code ec;
  // Removes a file that stands where the folder belongs. A real folder is kept with whatever else
  // it holds, and a missing one is no error.
  if (!fs::is_directory(Config::directory(), ec)) fs::remove(Config::directory(), ec);
  // remove_all() takes a file, a folder with its contents or a link alike; of a link it removes
  // just the link and not the target.
  fs::remove_all(Config::path(), ec);
}

// Each part is drawn on its own, so the text ranges from empty to a full file. Two draws are
// nested for the live line: 72% true, 18% false and 10% no line at all.
std::string ShellSoak::randomSettings() {
  std::string text = random_.chance(0.5) ? "# edited by hand\n" : "";
  if (random_.chance(0.9)) text += random_.chance(0.8) ? "live = true\n" : "live = false\n";
  if (random_.chance(0.8)) text += random_.chance(0.5) ? "mode = last-window\n" : "mode = red-dot\n";
  if (random_.chance(0.7)) text += std::string("escape = ") + random_.oneOf(std::array{"shift", "option", "none"}) + "\n";
  // Most people keep the template's arming of every app.
  if (random_.chance(0.6)) text += "arm = *\n";
  // Zero to two lines each, drawn with repeats, so the same app may be armed twice, or both armed
  // and excluded.
  for (int n = random_.pick(3); n > 0; --n) text += std::string("arm = ") + random_.oneOf(identifiers) + "\n";
  for (int n = random_.pick(3); n > 0; --n) text += std::string("exclude = ") + random_.oneOf(identifiers) + "\n";
  // The test for empty text matters: pop_back() on an empty string is undefined.
  if (!text.empty() && random_.chance(0.2)) text.pop_back();  // no line feed at the end
  return text;
}

// Odd lines follow ordinary ones, so the effect of a bad line on good neighbours is tried too.
// Where randomSettings() dropped its last line feed, the first odd line runs on from the one
// before: "arm = *" and "live = maybe" become "arm = *live = maybe".
std::string ShellSoak::oddSettings() {
  std::string text = randomSettings();
  for (int n = 1 + random_.pick(4); n > 0; --n) {
    text += random_.oneOf(oddLines);
    text += random_.chance(0.2) ? "\r\n" : "\n";
  }
  // One line with an identifier of 1000 to 20999 x's after the prefix, far longer than a real one.
  if (random_.chance(0.1))
    text += "exclude = com.soak." + std::string(static_cast<std::size_t>(1000 + random_.pick(20000)), 'x') + "\n";
  return text;
}

void ShellSoak::writeSettingsFile(const std::string& bytes) {
  const fs::path path = Config::path();
  std::error_code ec;
  // Without this, opening the path would write through a leftover link into its target, or fail on
  // a folder of the same name.
  clearSettingsPath();
  fs::create_directories(path.parent_path(), ec);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << bytes;
  // Flushing first brings a failed write to light here and not unseen in the destructor. The
  // assertion leaves this function only; the step that called it goes on.
  ASSERT_TRUE(file.flush()) << "could not write " << path << " over " << settingsState();
}

std::string ShellSoak::changeServer() {
  // The longest delay, 30 s, outlasts the 20 s after which an update request gives up; the others
  // answer in time.
  const double after = random_.oneOf(std::array{0.0, 0.05, 0.4, 3.0, 30.0});
  if (random_.chance(0.3)) {
    const std::string description = random_.oneOf(failures);
    desktop_->setServerFailure(description, Duration::seconds(after));
    return "the server fails after " + std::to_string(after) + " s";
  }
  // The body is drawn independently of the status, so an error status may carry a perfect reply
  // and 200 a broken one.
  const int status = random_.chance(0.8) ? 200 : random_.oneOf(std::array{204, 301, 404, 500, 503, 999});
  desktop_->setServerReply(status, replyBody(), Duration::seconds(after));
  return "the server answers " + std::to_string(status) + " after " + std::to_string(after) + " s";
}

// A reply as the update server might send it, right or wrong in every part.
std::string ShellSoak::replyBody() {
  if (random_.chance(0.02)) {
    // At the most the transport reads, and one byte beyond.
    const std::string reply = R"({"version": "9.9", "build": 999999999, "url": "https://dowsel.app/download"})";
    // The padding is blanks, which JSON allows after the object, so the reply stays valid and size
    // alone separates the two cases. The subtraction relies on the reply being shorter than the
    // maximum.
    return reply + std::string(maximumReplyBytes - reply.size() + (random_.chance(0.5) ? 1 : 0), ' ');
  }
  if (random_.chance(0.1)) {
    // Replies that are wrong as a whole: empty, not an object, cut short, not JSON, or followed by
    // stray text. The 5000 nested brackets are well formed and put the parser's handling of depth
    // to the test.
    static const std::array<std::string, 9> broken = {"",
                                                      "null",
                                                      "[]",
                                                      "{",
                                                      "{\"version\":",
                                                      "<html>Bad gateway</html>",
                                                      std::string(300, '['),
                                                      std::string(5000, '[') + std::string(5000, ']'),
                                                      "{\"version\":\"1\",\"build\":1,\"url\":\"https://x\"}garbage"};
    return random_.oneOf(broken);
  }
  static const std::array<const char*, 8> versions = {
      "\"9.9\"",
      "\"\"",
      "\"1.0 \\u001B[31mred\"",
      "\"two\\nlines\"",
      "\"\\ud800\"",
      "\"\\u202Eevil\"",
      "9.9",
      "\"a version far too long to show in any alert, however wide the screen or small the type, and then some more\""};
  // 9223372036854775807 is the largest signed 64-bit integer and the next value is one too many.
  // 2.0 and 1e3 are whole numbers written in ways an integer parser may not take.
  static const std::array<const char*, 9> builds = {
      "1", "0", "-1", "999999999", "9223372036854775807", "9223372036854775808", "\"5\"", "2.0", "1e3"};
  static const std::array<const char*, 7> urls = {"\"https://dowsel.app/download\"",  "\"http://dowsel.app/d\"",
                                                  "\"file:///etc/passwd\"",           "\"javascript:alert(1)\"",
                                                  "\"https://exa mple.com\"",         "\"\"",
                                                  "\"https://dowsel.app/\\u0000\\n\""};
  static const std::array<const char*, 8> notes = {
      "[]",
      "[\"Faster.\", \"Fewer bugs.\"]",
      "[\"\\u001B[2J\", \"line\\nbreak\", \"\\u2028\", \"tab\\there\"]",
      "[1, \"mixed\"]",
      "\"not a list\"",
      "[\"a\",\"b\",\"c\",\"d\",\"e\",\"f\",\"g\",\"h\",\"i\",\"j\",\"k\",\"l\"]",
      "[\"a note far longer than any alert should show: lorem ipsum dolor sit amet, consectetur adipiscing elit, "
      "sed do eiusmod tempor incididunt ut labore et dolore magna aliqua, ut enim ad minim veniam, quis nostrud\"]",
      "null"};
  // One reply in twenty starts with a UTF-8 byte order mark, which is not part of JSON itself.
  std::string body = random_.chance(0.05) ? "\xEF\xBB\xBF{" : "{";
  std::vector<std::string> members;
  if (random_.chance(0.95)) members.push_back(std::string("\"version\": ") + random_.oneOf(versions));
  if (random_.chance(0.95)) members.push_back(std::string("\"build\": ") + random_.oneOf(builds));
  if (random_.chance(0.95)) members.push_back(std::string("\"url\": ") + random_.oneOf(urls));
  if (random_.chance(0.7)) members.push_back(std::string("\"notes\": ") + random_.oneOf(notes));
  if (random_.chance(0.1)) members.push_back(std::string("\"build\": ") + random_.oneOf(builds));  // a duplicate: the last counts
  // With a duplicate build among the members, shuffling decides which of the two comes last, and
  // it keeps the parser from relying on an order.
  std::shuffle(members.begin(), members.end(), random_.engine());
  // The first member gets no comma; with no members at all the result is "{}".
  for (std::size_t i = 0; i < members.size(); ++i) body += (i == 0 ? "" : ", ") + members[i];
  return body + "}";
}

std::string ShellSoak::prepareAlertAnswer() {
  if (random_.chance(0.2)) {
    desktop_->endNextAlertUnanswered();
    return "the next alert ends unanswered";
  }
  // An empty answer means the first button. A title is drawn without knowing the next alert, so it
  // may name a button that alert lacks; step() discards the problem this causes.
  const std::optional<std::string> answer =
      random_.chance(0.2) ? std::nullopt
                  : std::optional<std::string>(random_.oneOf(std::array{"Download", "Not Now", "OK", "Open Changelog"}));
  desktop_->setAlertAnswer(answer);
  return "the next alert is answered " + answer.value_or("by its first button");
}

// Plays the system's side: the status can change without the program's doing, and a registration
// can fail with a text that spans lines or is not UTF-8.
std::string ShellSoak::changeLoginItem() {
  using Status = platform::LoginItem::Status;
  if (random_.chance(0.5)) {
    desktop_->setLoginItemStatus(
        random_.oneOf(std::array{Status::notRegistered, Status::enabled, Status::requiresApproval, Status::notFound}));
    return "login item status changed";
  }
  static const std::array<std::optional<std::string>, 4> descriptions = {std::nullopt, "Operation not permitted",
                                                                         "two\nlines \x1B[0m", "\xFF\xFE not UTF-8"};
  desktop_->setLoginItemFailure(random_.oneOf(descriptions));
  return "login item failure changed";
}

std::string ShellSoak::changeOwnBundleInfo() {
  static const std::array<std::optional<std::string>, 5> versions = {"1.2", std::nullopt, "", "2.0 “β” — test",
                                                                     "a version longer than anyone would give one"};
  // Missing, negative and non-numeric builds, and one of twenty digits that does not fit in 64
  // bits. 999999999 is also among the builds in replyBody(), so the server may offer exactly the
  // build that is running.
  static const std::array<std::optional<std::string>, 7> builds = {
      "34", "0", std::nullopt, "abc", "-5", "99999999999999999999", "999999999"};
  desktop_->setOwnBundleInfo("CFBundleShortVersionString", random_.oneOf(versions));
  desktop_->setOwnBundleInfo("CFBundleVersion", random_.oneOf(builds));
  return "own bundle information changed";
}

std::string ShellSoak::stepClock() {
  // Up to two days (172800 s) in either direction, so time stamps can run backwards between two
  // log lines.
  const double by = random_.between(-2 * 86400, 2 * 86400);
  desktop_->stepTimeOfDay(Duration::seconds(by));
  return "the time of day jumps by " + std::to_string(by) + " s";
}

std::string ShellSoak::grantAccess() {
  // Access is only ever granted: nothing in the soak takes it away again, so after the first time
  // this changes nothing.
  desktop_->setTrusted(true);
  return "Accessibility access granted";
}

std::string ShellSoak::deleteLog() {
  Log::shared().flush();  // lines logged before belong to the old file
  std::error_code ec;
  // remove_all() rather than remove(), because an earlier call may have left a folder here.
  fs::remove_all(Log::path(), ec);
  if (random_.chance(0.7)) return "log file deleted";
  fs::create_directory(Log::path(), ec);
  return "a folder where the log file goes";
}

std::string ShellSoak::runSecondCopy() {
  // The second copy gets the platform handed to it by the desktop, not platform_, so its alerts do
  // not pass through SoakAlerts, and its delegate is not stored: delegate_ remains the first
  // copy's.
  desktop_->runSecondCopy(
      [](const platform::Platform& platform) { AppDelegate::install(platform, {})->applicationDidFinishLaunching(); });
  return "a second copy started";
}

// Quits in one of two ways, the status menu's row or the main menu's command; both must lead to
// the same request to terminate.
std::string ShellSoak::quitAndRestart() {
  if (random_.chance(0.5)) {
    StatusItemController& item = *delegate_->statusItem();
    item.menuNeedsUpdate();
    const auto quit = std::find_if(item.menu().begin(), item.menu().end(),
                                   [](const MenuRow& row) { return row.title == "Quit Dowsel"; });
    EXPECT_NE(quit, item.menu().end()) << "the menu has no Quit Dowsel";
    // Guards against calling through end(). If the row is missing, the termination check below
    // fails as well and the restart still goes ahead.
    if (quit != item.menu().end()) quit->action();
  } else {
    delegate_->perform({"Quit Dowsel", "terminate:", "q", MainMenu::Target::firstResponder});
  }
  EXPECT_TRUE(desktop_->ownTerminationRequested());
  // The process ends: whatever it left queued stays on the desktop, and the next launch starts afresh.
  delegate_.reset();
  // Up to two seconds without the program, in which replies and app exits it was waiting for may
  // arrive with no delegate to receive them.
  desktop_->advanceBy(Duration::seconds(random_.between(0, 2)));
  ++restarts_;
  startDowsel();
  return "Dowsel quit and started again";
}

std::string ShellSoak::launchApp() {
  std::vector<const Slot*> idle;
  for (const Slot& slot : slots_) {
    if (!desktop_->isRunning(slot.pid)) idle.push_back(&slot);
  }
  // All slots in use: the turn goes to a new window instead.
  if (idle.empty()) return openWindow();
  const Slot& slot = *random_.oneOf(idle);
  sim::AppSpec app;
  app.pid = slot.pid;
  app.bundleID = slot.bundleID;
  app.name = slot.name;
  app.policy = slot.policy;
  app.quitAfter = Duration::seconds(random_.between(0.05, 3));
  // "honours" is listed twice, so half of the apps quit when asked, a quarter decline and a
  // quarter refuse. quitAfter is drawn per launch, so the same app may behave differently next
  // time.
  app.quit = random_.oneOf(std::array{sim::QuitResponse::honours, sim::QuitResponse::honours, sim::QuitResponse::declines,
                              sim::QuitResponse::refuses});
  desktop_->addApplication(app);
  desktop_->runDue();
  std::string done = "launch " + slot.name;
  // Up to two windows, each for an app drawn from those running, which need not be the one just
  // launched.
  for (int n = random_.pick(3); n > 0; --n) done += "; " + openWindow();
  return done;
}

// The app ends without the program having asked it to, so its process identifier and windows can
// vanish in the middle of something.
std::string ShellSoak::quitApp() {
  const Slot* slot = runningSlot();
  if (!slot) return launchApp();
  desktop_->quitApplication(slot->pid);
  return slot->name + " quits by itself";
}

std::string ShellSoak::openWindow() {
  const Slot* slot = runningSlot();
  // An accessory app gets no window; drawing one turns the step into a wait.
  if (!slot || slot->policy != ActivationPolicy::regular) return wait();
  sim::WindowSpec window;
  // The number only goes up, so an identifier is never used twice and a stale one in open_ cannot
  // refer to a newer window.
  window.id = "w" + std::to_string(nextWindow_++);
  window.pid = slot->pid;
  window.title = random_.oneOf(std::array{"Untitled", "", "Report “final”", "Inbox\x1B — 3 unread"});
  window.frame = platform::Rect{{random_.between(0, 1400), random_.between(0, 800)}, {random_.between(200, 900), random_.between(150, 700)}};
  desktop_->openWindow(window);
  desktop_->runDue();
  open_.push_back(window.id);
  return "open " + window.id + " for " + slot->name;
}

std::string ShellSoak::closeWindow() {
  const std::optional<std::string> id = openWindowID();
  if (!id) return openWindow();
  desktop_->closeWindow(*id);
  return "close " + *id;
}

std::string ShellSoak::clickRedDotAndClose() {
  // The identifier is a copy, so it stays usable after the window has gone.
  const std::optional<std::string> id = openWindowID();
  if (!id) return openWindow();
  // No modifier in 70% of clicks, Shift and Option in 15% each, which gives the escape setting
  // something to act on.
  const platform::ModifierFlags modifiers =
      random_.chance(0.7) ? 0 : random_.oneOf(std::array{platform::modifier::shift, platform::modifier::option});
  desktop_->clickCloseButton(*id, modifiers);
  // The click and the closing are separate events with up to 0.3 s between them, so the program
  // may see the window still open after the click.
  desktop_->advanceBy(Duration::seconds(random_.between(0, 0.3)));
  // The window may have gone with its app in the meantime.
  if (desktop_->hasWindow(*id)) desktop_->closeWindow(*id);
  return "red dot of " + *id + " with modifiers " + std::to_string(modifiers);
}

std::string ShellSoak::changeFrontmost() {
  // Nothing is frontmost in one case of ten, and also when no app is running.
  const Slot* slot = random_.chance(0.9) ? runningSlot() : nullptr;
  desktop_->setFrontmost(slot ? std::optional<platform::ProcessId>(slot->pid) : std::nullopt);
  return "frontmost " + (slot ? slot->name : std::string("none"));
}

std::string ShellSoak::wait() {
  // Long enough, at up to 30 s, for slow replies and request time-outs to fall due within a single
  // step.
  const double pause = random_.between(1, 30);
  desktop_->advanceBy(Duration::seconds(pause));
  return "wait " + std::to_string(pause) + " s";
}

// --- Checks ------------------------------------------------------------------------------------------------------

void ShellSoak::check() {
  // Work already due runs first, so the checks see the settled result of the step and not a state
  // halfway through.
  desktop_->runDue();
  checkLogLines();

  const std::size_t entries = Activity::shared().entries().size();
  mostActivity_ = std::max(mostActivity_, entries);
  EXPECT_LE(entries, activityLimit) << "activity entries";
  checkDecisions();

  if (touched_ != Touched::settingsByHand) {
    // Compares links, file type and bytes in one string, so replacing the file counts as well as
    // changing it.
    if (unreadableFile_) {
      EXPECT_EQ(settingsState(), *unreadableFile_) << "a settings file the program cannot read was written over";
    }
    if (linkedSettings_) {
      EXPECT_TRUE(fs::is_symlink(Config::path())) << "the link to the settings was replaced";
    }
  }

  // Settings are read afresh from disk, so the icon is held against what was really saved. Without
  // a post since the last check there is nothing to compare.
  if (configPosts_ != configPostsChecked_ && touched_ != Touched::settingsByHand) {
    EXPECT_EQ(delegate_->statusItem()->icon().active, isArmed(Config::load()))
        << "the menu-bar icon after the program changed the settings";
  }
  // Updated even when the comparison was skipped; otherwise posts from a hand edit would be blamed
  // on the next step.
  configPostsChecked_ = configPosts_;

  if (desktop_->requests().size() != requestsSeen_) {
    // The time noted is that of this check, slightly after the request itself, so the waiting time
    // measured in checkWindow() errs towards patience.
    requestsSeen_ = desktop_->requests().size();
    lastRequestAt_ = seconds();
  }
  checkWindow();
}

// The settings change only at the start of a step, so every decision taken since the last check saw the file as
// it is now: whatever the program's own controls or a hand edit put there decides.
void ShellSoak::checkDecisions() {
  const std::vector<Activity::Entry>& entries = Activity::shared().entries();
  // New entries are taken from the front of the list. With 12 decisions counted and 10 already
  // checked, entries 0 and 1 are looked at. The size caps this in case more were taken than the
  // list still holds.
  const std::size_t fresh = std::min<std::size_t>(decisions_ - decisionsChecked_, entries.size());
  decisionsChecked_ = decisions_;
  const Config config = Config::load();
  for (std::size_t i = 0; i < fresh; ++i) {
    const Activity::Entry& entry = entries[i];
    // A quit needs all three at once: the program live, the app permitted by the settings, and an
    // identifier that is not on the built-in list of apps never to quit.
    if (entry.quit) {
      EXPECT_TRUE(config.live && config.mayQuit(entry.bundleID) && !neverQuitBundleIDs().contains(entry.bundleID))
          << entry.app << " was quit under settings that keep it: " << config.summary();
    }
    // The outcomes here and below are matched by their exact wording. If a text changes in the
    // program, its check silently stops applying.
    if (entry.outcome == "paused — would have quit") {
      EXPECT_FALSE(config.live) << entry.app << " was kept as paused under " << config.summary();
    }
    if (entry.outcome == "excluded — kept running") {
      EXPECT_TRUE(config.live && config.excluded.contains(entry.bundleID))
          << entry.app << " was kept as excluded under " << config.summary();
    }
    if (entry.outcome == "not armed") {
      EXPECT_TRUE(config.live && !config.excluded.contains(entry.bundleID) && !config.mayQuit(entry.bundleID))
          << entry.app << " was kept as not armed under " << config.summary();
    }
  }
}

void ShellSoak::checkLogLines() {
  // Lines still waiting in the log must reach the console first, or they would be checked one step
  // late.
  Log::shared().flush();
  std::string whole;
  {
    std::lock_guard lock(consoleMutex_);
    // Takes whole lines only: of "a\nb\nc" the first two are checked and "c" waits for its line
    // feed. The lock is held just for this, not while the lines are examined.
    const std::size_t end = console_.rfind('\n');
    if (end == std::string::npos) return;
    whole = console_.substr(0, end + 1);
    console_.erase(0, end + 1);
  }
  std::vector<std::string> lines = splitLines(whole);
  // Compared with an empty list instead of testing for emptiness, so a failure prints the
  // offending lines.
  EXPECT_EQ(malformedLogLines(lines), std::vector<std::string>{}) << "log lines";
  // The lines are moved, so nothing may read them from lines after this.
  logged_.insert(logged_.end(), std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
}

void ShellSoak::checkWindow() {
  MainWindowController* window = delegate_->mainWindow();
  const sim::DesktopSnapshot desktop = desktop_->snapshot();
  const auto own = std::find_if(desktop.apps.begin(), desktop.apps.end(),
                                [](const sim::DesktopSnapshot::App& app) { return app.pid == sim::Desktop::ownPID; });
  // Leaves this function if the program itself is not among the apps; own could not be used below.
  ASSERT_NE(own, desktop.apps.end());
  // Checked in both directions: a regular app, with a Dock icon, exactly while the window is open.
  EXPECT_EQ(own->policy == ActivationPolicy::regular, window != nullptr)
      << "the Dock icon while the settings window is " << (window ? "open" : "closed");
  if (!window) return;

  EXPECT_EQ(window->activityRows().size(), Activity::shared().entries().size()) << "rows of the Activity tab";
  // Within 21 s of the last request a disabled command may simply mean that a check is under way,
  // so nothing is tested until then.
  if (seconds() - lastRequestAt_ > longestCheck) {
    EXPECT_TRUE(window->checkForUpdatesEnabled()) << "Check for Updates… stays disabled with no check under way";
  }
  checkTouchedControl(*window);
}

// A control the user just used shows what the settings now hold: the change, or what a refused change left.
void ShellSoak::checkTouchedControl(const MainWindowController& window) {
  const Config config = Config::load();
  const MainWindowController::General& general = window.general();
  const platform::LoginItem::Status login = desktop_->platform().loginItem->status();
  switch (touched_) {
    case Touched::liveSwitch:
      EXPECT_EQ(general.liveSwitch, config.live) << "the live switch";
      break;
    case Touched::modeControl:
      // Segment 1 is the red-dot mode and 0 the other one, so this depends on the order of
      // modeLabels().
      EXPECT_EQ(general.modeSegment, config.mode == Config::Mode::redDot ? 1 : 0) << "the mode control";
      break;
    case Touched::escapeControl:
      // Positions follow escapeItems(): Shift 0, Option 1, and 2 for any other value.
      EXPECT_EQ(general.escapeItem, config.escape == Config::Escape::shift    ? 0
                                    : config.escape == Config::Escape::option ? 1
                                                                              : 2)
          << "the escape pop-up";
      break;
    case Touched::loginCheckbox:
      // An item waiting for the user's approval has been registered, so it counts as ticked. The
      // status comes from the desktop and not from the settings file.
      EXPECT_EQ(general.loginItemTicked,
                login == platform::LoginItem::Status::enabled || login == platform::LoginItem::Status::requiresApproval)
          << "the login checkbox";
      break;
    case Touched::appBox: {
      const auto row = std::find_if(window.appRows().begin(), window.appRows().end(),
                                    [this](const AppRow& r) { return r.bundleID == touchedApp_; });
      // The row may have gone from the list, and an unreadable file holds no exclusions to compare
      // with, so both cases are passed over.
      if (row != window.appRows().end() && Config::loadIfReadable()) {
        EXPECT_EQ(row->excluded, config.excluded.contains(touchedApp_)) << "the never-quit box of " << touchedApp_;
      }
      break;
    }
    case Touched::nothing:
    case Touched::settingsByHand:
      break;
  }
}

// Closes the window and quits through the main menu, without a restart. Afterwards there is no
// delegate, so step() and check() must not be called again.
void ShellSoak::finish() {
  if (MainWindowController* window = delegate_->mainWindow()) window->windowWillClose();
  delegate_->perform({"Quit Dowsel", "terminate:", "q", MainMenu::Target::firstResponder});
  delegate_.reset();
  desktop_->advanceBy(Duration::seconds(120));  // past every request, quit and verification left behind
  // Covers what was logged while quitting and during the two minutes after it. It also flushes the
  // log, so the file read next is complete.
  checkLogLines();

  EXPECT_EQ(malformedLogLines(splitLines(bytesOf(Log::path()))), std::vector<std::string>{}) << "lines of the log file";
}

// Log lines count those taken up by checkLogLines(), so a last line without its line feed is left
// out.
std::string ShellSoak::summary() const {
  return std::to_string(steps_) + " steps, " + std::to_string(logged_.size()) + " log lines, " +
         std::to_string(desktop_->requests().size()) + " update requests, " + std::to_string(alerts_->shown) +
         " alerts, " + std::to_string(restarts_) + " restarts, at most " + std::to_string(mostActivity_) +
         " activity entries";
}

// --- Helpers -----------------------------------------------------------------------------------------------------

double ShellSoak::seconds() const { return desktop_->now().sinceEpoch().inSeconds(); }

// Returns a pointer into slots_, or null when no app is running, which callers must test for.
// Whether an app runs is asked of the desktop each time, since apps also quit without the soak's
// doing.
const ShellSoak::Slot* ShellSoak::runningSlot() {
  std::vector<const Slot*> running;
  for (const Slot& slot : slots_) {
    if (desktop_->isRunning(slot.pid)) running.push_back(&slot);
  }
  if (running.empty()) return nullptr;
  return random_.oneOf(running);
}

std::optional<std::string> ShellSoak::openWindowID() {
  // The one place where closed windows leave open_: they may have been closed by the soak or have
  // gone with their app, so the list is cleaned just before a choice is made from it.
  std::erase_if(open_, [this](const std::string& id) { return !desktop_->hasWindow(id); });
  if (open_.empty()) return std::nullopt;
  return random_.oneOf(open_);
}

}  // namespace dowsel::simtest
