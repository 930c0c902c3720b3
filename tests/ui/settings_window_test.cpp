/*
 * Drives the Qt settings window with clicks and keys and compares what it shows with the
 * controller behind it, the settings file and the simulated desktop's record. The fixture opens
 * the General tab before each test; a test that needs another tab calls open() again, which also
 * sets the window pointer that the widget lookups start from. Widgets are found by object name, so
 * renaming one in the window breaks its test here. Where a change reaches the window from outside
 * its widgets, the tests call refresh() or settle() before they look.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QSettings>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <algorithm>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/activity.h"
#include "core/config.h"
#include "core/log.h"
#include "platform/qt/qt_desktop_services.h"
#include "ui/images.h"
#include "ui_fixture.h"

namespace dowsel::simtest {
namespace {

using ::testing::Contains;

class SettingsWindowTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // A fatal failure inside SetUp makes GoogleTest skip the test body, so the tests can use the
    // window without checking it first.
    open("general");
  }

  void open(const std::string& tab) {
    window = showSettingsWindow(tab);
    ASSERT_NE(window, nullptr);
  }

  // The delegate has no main window while the settings window is closed, so this may be called
  // only with the window open. It asks the delegate each time, so a window opened again is
  // followed too.
  MainWindowController& controller() { return *delegate->mainWindow(); }

  // The ASSERT macros cannot be used in a function that returns a value, so a missing widget is
  // recorded as a failure under its name and null goes back to the caller.
  template <class Widget>
  Widget* child(const QString& name) {
    auto* found = window->findChild<Widget*>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
  }

  // The tab's button with this title.
  QAbstractButton* button(const std::string& tab, const std::string& title) {
    const auto& tabs = MainWindowController::tabs();
    // The page's number is the tab's place in the controller's list, which is 1 for "apps". This
    // holds only while the window adds its pages in that order, which the first test checks
    // through the labels.
    const auto index = std::find_if(tabs.begin(), tabs.end(), [&](const auto& t) { return t.identifier == tab; });
    QWidget* page = child<QTabWidget>(QStringLiteral("tabs"))->widget(static_cast<int>(index - tabs.begin()));
    // Only this tab's page is searched, so a button with the same title on another tab is not
    // taken by mistake.
    for (auto* candidate : page->findChildren<QAbstractButton*>()) {
      if (candidate->text().toStdString() == title) return candidate;
    }
    ADD_FAILURE() << "no button " << title << " on " << tab;
    return nullptr;
  }

  QTableWidget* activityTable() { return child<QTableWidget>(QStringLiteral("activityTable")); }
  QTableWidget* appsTable() { return child<QTableWidget>(QStringLiteral("appsTable")); }

  // Taken from the table's own palette, so the expected colours follow whatever style the tests
  // run under.
  static QColor colourOf(const QTableWidget* table, QPalette::ColorRole role) { return table->palette().color(role); }

  // Not owned here. After a close it must not be used until open() has set it again.
  QWidget* window = nullptr;
};

// The time comes from the bound platform's clock. The quit flag decides how the Activity table
// draws the row: true gives the normal text colour, false the placeholder colour.
Activity::Entry entry(std::string app, std::string outcome, bool quit) {
  return {platform::bound().clock->now(), std::move(app), "com.example." + app, "red dot", 0, std::move(outcome), quit};
}

TEST_F(SettingsWindowTest, TheTabsAreTheControllersAndFollowItsSelection) {
  auto* tabs = child<QTabWidget>(QStringLiteral("tabs"));
  ASSERT_EQ(tabs->count(), static_cast<int>(MainWindowController::tabs().size()));
  for (int i = 0; i < tabs->count(); ++i) {
    EXPECT_EQ(tabs->tabText(i).toStdString(), MainWindowController::tabs()[static_cast<std::size_t>(i)].label);
  }

  // Both directions are tested: a real click on the tab bar must reach the controller, and a
  // selection made in the controller must move the tab widget.
  QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(3).center());
  EXPECT_EQ(controller().selectedTab(), "help");
  controller().select("apps");
  EXPECT_EQ(tabs->currentIndex(), 1);
}

// Each control, used as a user would, changes the settings file (or the login item) through the controller.
TEST_F(SettingsWindowTest, TheGeneralControlsReachTheController) {
  struct Case {
    const char* name;
    std::function<void()> use;
    std::function<void()> check;
  };
  // The cases share one window and one settings file and run in this order, so the changes add up:
  // Dowsel is already paused when the mode is changed. Each check therefore looks only at the
  // value its own control writes. The widgets are looked up when a case runs, not when the list is
  // built.
  const std::vector<Case> cases = {
      {"the switch", [&] { QTest::mouseClick(child<QWidget>(QStringLiteral("liveSwitch")), Qt::LeftButton); },
       [&] {
         EXPECT_FALSE(Config::load().live);
         EXPECT_EQ(child<QLabel>(QStringLiteral("statusLabel"))->text(), QStringLiteral("Dowsel is paused"));
       }},
      {"the second segment",
       [&] {
         QTest::mouseClick(child<QWidget>(QStringLiteral("modeControl"))->findChild<QWidget*>("segment1"),
                           Qt::LeftButton);
       },
       [&] { EXPECT_EQ(Config::load().mode, Config::Mode::redDot); }},
      {"the pop-up's last item",
       [&] {
         auto* popUp = child<QComboBox>(QStringLiteral("escapeControl"));
         popUp->setFocus();
         // End moves a closed combo box to its last item, so the choice is made without opening
         // the pop-up list. "none" has to stay the last item for this to hold.
         QTest::keyClick(popUp, Qt::Key_End);
       },
       [&] { EXPECT_EQ(Config::load().escape, Config::Escape::none); }},
      {"the login checkbox",
       [&] { QTest::mouseClick(child<QCheckBox>(QStringLiteral("loginItemBox")), Qt::LeftButton); },
       [&] {
         EXPECT_EQ(desktop.loginItemRegistrations(), 1);
         EXPECT_TRUE(child<QCheckBox>(QStringLiteral("loginItemBox"))->isChecked()) << "the real status, redrawn";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.use();
    c.check();
  }
}

TEST_F(SettingsWindowTest, ARefreshShowsAHandEditOfTheFile) {
  session.writeSettings({"live = false", "mode = red-dot", "escape = option"});
  desktop.setLoginItemStatus(platform::LoginItem::Status::requiresApproval);
  // Neither the file nor the login item was changed through the window, so the controller has to
  // read both again before the widgets are compared.
  controller().refresh();
  EXPECT_FALSE(child<QCheckBox>(QStringLiteral("liveSwitch"))->isChecked());
  EXPECT_EQ(child<QLabel>(QStringLiteral("statusLabel"))->text(), QStringLiteral("Dowsel is paused"));
  // Both segments are checked, since the old one must be released when the new one is pressed.
  EXPECT_TRUE(child<QWidget>(QStringLiteral("modeControl"))->findChild<QAbstractButton*>("segment1")->isChecked());
  EXPECT_FALSE(child<QWidget>(QStringLiteral("modeControl"))->findChild<QAbstractButton*>("segment0")->isChecked());
  EXPECT_EQ(child<QComboBox>(QStringLiteral("escapeControl"))->currentText(), QStringLiteral("Hold Option"));
  auto* box = child<QCheckBox>(QStringLiteral("loginItemBox"));
  // A login item that still waits for approval counts as on: the box is ticked, and its text is
  // the title the controller gives for that state.
  EXPECT_TRUE(box->isChecked());
  EXPECT_EQ(box->text().toStdString(), controller().general().loginItemTitle);
}

TEST_F(SettingsWindowTest, ADecisionRecordedWhileOpenBecomesTheTopRow) {
  open("activity");
  // The first entry is given time to reach the table before the second is recorded. That makes the
  // second an update to a table that already has a row, and not part of its first filling.
  Activity::shared().record(entry("Preview", "quitting", true));
  settle();
  ASSERT_EQ(activityTable()->rowCount(), 1);
  Activity::shared().record(entry("Mail", "excluded — kept running", false));
  settle();

  ASSERT_EQ(activityTable()->rowCount(), 2);
  const auto cell = [this](int row, int column) { return activityTable()->item(row, column); };
  const MainWindowController::ActivityRow& top = controller().activityRows().front();
  EXPECT_EQ(cell(0, 0)->text().toStdString(), top.time);
  EXPECT_EQ(cell(0, 1)->text(), QStringLiteral("Mail"));
  EXPECT_EQ(cell(0, 2)->text(), QStringLiteral("red dot"));
  EXPECT_EQ(cell(0, 3)->text(), QStringLiteral("excluded — kept running"));
  EXPECT_EQ(cell(1, 1)->text(), QStringLiteral("Preview"));
  // The colour covers the whole row: the app kept running is greyed in all four columns, the one
  // that quit is in the normal text colour.
  for (int column = 0; column < 4; ++column) {
    EXPECT_EQ(cell(0, column)->foreground().color(), colourOf(activityTable(), QPalette::PlaceholderText));
    EXPECT_EQ(cell(1, column)->foreground().color(), colourOf(activityTable(), QPalette::WindowText));
  }
}

// What a user sees of three things that no value shows: the selected mode's segment in the selection colour,
// the Apps table's columns across its whole width, no focus box in the Activity table.
TEST_F(SettingsWindowTest, TheSelectedSegmentStandsOut) {
  // The control is drawn into an image because the checked state alone does not tell whether a
  // user can see the difference.
  const QImage drawn = child<QWidget>(QStringLiteral("modeControl"))->grab().toImage();
  const auto* selected = child<QAbstractButton>(QStringLiteral("segment0"));
  const auto* other = child<QAbstractButton>(QStringLiteral("segment1"));
  ASSERT_TRUE(selected->isChecked());
  // Inside each segment's border, left of its text.
  const auto fill = [&](const QAbstractButton* segment) {
    return drawn.pixelColor(segment->geometry().left() + 4, segment->geometry().center().y());
  };
  // The style shades the fill; its hue and saturation stay.
  const QColor highlight = selected->palette().color(QPalette::Highlight);
  // Hue runs from 0 to 359 and saturation from 0 to 255. With a highlight of hue 210 and
  // saturation 200, the selected fill must have a hue from 200 to 220 and a saturation above 100,
  // while the other segment must stay below 40, which is close to grey.
  EXPECT_NEAR(fill(selected).hsvHue(), highlight.hsvHue(), 10) << fill(selected).name().toStdString();
  EXPECT_GT(fill(selected).hsvSaturation(), highlight.hsvSaturation() / 2) << fill(selected).name().toStdString();
  EXPECT_LT(fill(other).hsvSaturation(), 40) << fill(other).name().toStdString();
}

TEST_F(SettingsWindowTest, TheAppsColumnsFillTheTable) {
  open("apps");
  QHeaderView* header = appsTable()->horizontalHeader();
  // The second column keeps a fixed width of 90 and the first takes the rest: a viewport 400 wide
  // leaves 310 for the names. A sum that is too small would show as a gap, one that is too large
  // as a scroll bar.
  EXPECT_EQ(header->sectionSize(0) + header->sectionSize(1), appsTable()->viewport()->width());
  EXPECT_EQ(header->sectionSize(1), 90);
}

TEST_F(SettingsWindowTest, TheActivityTableDrawsNoFocusBox) {
  open("activity");
  Activity::shared().record(entry("Preview", "quitting", true));
  settle();
  const QModelIndex cell = activityTable()->model()->index(0, 1);
  // Paints the cell through the table's own delegate, outside the table, so that the state passed
  // in is the only thing that differs between two drawings.
  const auto drawn = [&](QStyle::State state) {
    QImage image(170, 24, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels; without the fill, two equal drawings could compare
    // as different.
    image.fill(Qt::white);
    QStyleOptionViewItem option;
    option.initFrom(activityTable());
    option.rect = image.rect();
    option.state = QStyle::State_Enabled | QStyle::State_Active | state;
    QPainter painter(&image);
    activityTable()->itemDelegateForIndex(cell)->paint(&painter, option, cell);
    return image;
  };
  EXPECT_EQ(drawn(QStyle::State_HasFocus), drawn(QStyle::State_None));
}

TEST_F(SettingsWindowTest, TheAppsTableShowsTheControllersRows) {
  open("apps");
  const std::vector<AppRow>& rows = controller().appRows();
  // The counts are asserted before the loop because it indexes the rows and uses the table's items
  // without checking them.
  ASSERT_EQ(rows.size(), 3u) << "TextEdit and the Finder running, Music protected";
  ASSERT_EQ(appsTable()->rowCount(), 3);
  for (int i = 0; i < 3; ++i) {
    const AppRow& row = rows[static_cast<std::size_t>(i)];
    SCOPED_TRACE(row.bundleID);
    const QTableWidgetItem* name = appsTable()->item(i, 0);
    EXPECT_EQ(name->text().toStdString(), row.name);
    EXPECT_EQ(name->toolTip().toStdString(), row.bundleID);
    EXPECT_EQ(name->foreground().color(),
              colourOf(appsTable(), row.running ? QPalette::WindowText : QPalette::PlaceholderText));
    // The cell's widget is a container with the checkbox inside it, so the box is looked for among
    // its children.
    const auto* box = appsTable()->cellWidget(i, 1)->findChild<QCheckBox*>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->isChecked(), row.ticked());
    EXPECT_EQ(box->isEnabled(), row.boxEnabled());
    EXPECT_EQ(box->toolTip().toStdString(), row.toolTip());
  }
  EXPECT_EQ(appsTable()->item(2, 0)->text(), QStringLiteral("Music")) << "the one not running, last";
}

TEST_F(SettingsWindowTest, TickingABoxProtectsItsApp) {
  open("apps");
  // The box is looked up by name for every use, so the test does not depend on the rows or their
  // widgets surviving a click.
  const auto boxOf = [this](const std::string& name) -> QCheckBox* {
    for (int i = 0; i < appsTable()->rowCount(); ++i) {
      if (appsTable()->item(i, 0)->text().toStdString() == name) {
        return appsTable()->cellWidget(i, 1)->findChild<QCheckBox*>();
      }
    }
    return nullptr;
  };
  // TextEdit starts unprotected and Music protected, so the two clicks cover both directions: the
  // first adds an identifier to the excluded apps, the second removes one.
  QTest::mouseClick(boxOf("TextEdit"), Qt::LeftButton);
  EXPECT_TRUE(Config::load().excluded.contains("com.apple.TextEdit"));
  EXPECT_TRUE(boxOf("TextEdit")->isChecked());

  QTest::mouseClick(boxOf("Music"), Qt::LeftButton);
  EXPECT_FALSE(Config::load().excluded.contains("com.apple.Music"));
  // This lookup also needs Music to be listed still, although the app is neither running nor
  // protected any more.
  EXPECT_FALSE(boxOf("Music")->isChecked());
}

// Each button runs the controller's action of its title; the simulated desktop shows what it did.
TEST_F(SettingsWindowTest, TheButtonsRunTheControllersActions) {
  struct Case {
    std::string tab;
    std::string title;
    std::string done;
  };
  const std::vector<Case> cases = {
      {"apps", "Add App…", "open panel: Choose an app Dowsel should never quit"},
      {"help", "Show Log", "revealed " + Log::path()},
      {"help", "Copy Diagnostics", "clipboard set"},
      {"help", "Help Online", "opened https://dowsel.app/help"},
      {"about", "Terms", "opened https://dowsel.app/terms"},
      {"about", "Show Settings File", "revealed " + Config::path()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    open(c.tab);
    // Cleared after the tab is open, so that neither the opening nor an earlier case can supply
    // the expected line. Other lines may come with it, hence Contains and not an exact match.
    trace.clear();
    QTest::mouseClick(button(c.tab, c.title), Qt::LeftButton);
    settle();
    EXPECT_THAT(trace, Contains(c.done));
  }
}

TEST_F(SettingsWindowTest, CheckForUpdatesIsDisabledWhileACheckRuns) {
  open("about");
  QAbstractButton* check = button("about", "Check for Updates…");
  QTest::mouseClick(check, Qt::LeftButton);
  // Looked at straight after the click, before any virtual time has passed, so the check cannot
  // have ended yet.
  EXPECT_FALSE(check->isEnabled());
  desktop.advanceBy(platform::Duration::seconds(1));  // the server cannot be reached; the alert is answered
  // Lets Qt handle what the end of the check may have posted before the button is looked at again.
  QCoreApplication::processEvents();
  EXPECT_TRUE(check->isEnabled());
}

TEST_F(SettingsWindowTest, TheHelpChecksShowTheControllersChecks) {
  open("help");
  // Run twice, before and after the settings change, so that the second check's row is compared
  // both when it holds and when it fails.
  const auto expectChecks = [this] {
    const std::vector<MainWindowController::Check>& checks = controller().checks();
    ASSERT_EQ(checks.size(), 3u);
    for (int i = 0; i < 3; ++i) {
      const MainWindowController::Check& check = checks[static_cast<std::size_t>(i)];
      const QString row = QStringLiteral("checkRow%1").arg(i);
      EXPECT_EQ(child<QLabel>(row + "Title")->text().toStdString(), check.title);
      EXPECT_EQ(child<QLabel>(row + "Detail")->text().toStdString(), check.detail);
      const QLabel* icon = child<QLabel>(row + "Icon");
      // The expected mark is drawn at the label's own pixel ratio; at another ratio the two images
      // would differ in size and never match.
      EXPECT_EQ(icon->pixmap().toImage(), ui::checkMark(check.holds, icon->devicePixelRatioF()).toImage());
    }
  };
  expectChecks();
  // Makes sure that the check holds at first, so that its failure further down is known to come
  // from "live = false".
  EXPECT_TRUE(controller().checks()[1].holds);
  session.writeSettings({"live = false"});
  controller().refresh();
  EXPECT_FALSE(controller().checks()[1].holds);
  expectChecks();
}

TEST_F(SettingsWindowTest, TheAboutTabShowsTheControllersLines) {
  // General is the selected tab here: the About page must exist with its labels filled in before
  // anyone selects it.
  EXPECT_EQ(child<QLabel>(QStringLiteral("versionLabel"))->text().toStdString(), controller().about().versionLine);
  EXPECT_EQ(child<QLabel>(QStringLiteral("systemLabel"))->text().toStdString(), controller().about().systemLine);
}

TEST_F(SettingsWindowTest, ClosingTellsTheControllerAndTheNextWindowHasTheFrame) {
  window->setGeometry(40, 30, 500, 420);
  // Read back and not taken from the numbers above, since the window's minimum size may alter what
  // was asked for.
  const QRect frame = window->geometry();
  window->close();
  settle();
  EXPECT_EQ(delegate->mainWindow(), nullptr);
  // The frame belongs in the separate state file. The settings file is the one users edit by hand,
  // so the key must not turn up there; a settings file that does not exist reads as empty text and
  // passes too.
  EXPECT_TRUE(QSettings(QString::fromStdString(stateFile()), QSettings::IniFormat).contains("DowselMainWindow"));
  std::ostringstream settings;
  settings << std::ifstream(Config::path()).rdbuf();
  EXPECT_EQ(settings.str().find("DowselMainWindow"), std::string::npos);

  // Sets the pointer to the window opened now, so the comparison is with a restored frame and not
  // with the old widget's.
  open("general");
  EXPECT_EQ(window->geometry(), frame);
}

// The frame is no secret, but the file sits beside the log, which holds window titles: it is as private.
TEST_F(SettingsWindowTest, TheStateFileIsTheUsersAlone) {
  // Closing the window is what saves the frame, so the state file is looked for only afterwards.
  window->close();
  settle();
  struct stat info {};
  ASSERT_EQ(::stat(stateFile().c_str(), &info), 0);
  // The mask drops the file type: a regular file's 0100600 becomes 0600, which is reading and
  // writing for the owner alone. The comparison is exact, so any extra bit for the group or others
  // fails.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// The main menu is where a Mac user finds About, Settings… and Quit; here it is the window's own menu bar.
TEST_F(SettingsWindowTest, TheWindowsMenuBarIsTheMainMenuAndRunsTheDelegatesItems) {
  auto* bar = child<QMenuBar>(QStringLiteral("mainMenu"));
  ASSERT_NE(bar, nullptr);
  const MainMenu& expected = delegate->mainMenu();
  const QList<QAction*> menus = bar->actions();
  // Sizes are asserted at both levels before anything is indexed; after that, titles and
  // separators are compared one by one in the delegate's order.
  ASSERT_EQ(menus.size(), static_cast<qsizetype>(expected.menus.size()));
  EXPECT_EQ(menus[0]->text(), QStringLiteral("Dowsel"));
  EXPECT_EQ(menus[1]->text(), QStringLiteral("Edit"));
  for (std::size_t m = 0; m < expected.menus.size(); ++m) {
    const QList<QAction*> items = menus[static_cast<qsizetype>(m)]->menu()->actions();
    ASSERT_EQ(items.size(), static_cast<qsizetype>(expected.menus[m].items.size()));
    for (std::size_t i = 0; i < expected.menus[m].items.size(); ++i) {
      const MainMenu::Item& item = expected.menus[m].items[i];
      SCOPED_TRACE(item.title);
      EXPECT_EQ(items[static_cast<qsizetype>(i)]->isSeparator(), item.isSeparator());
      EXPECT_EQ(items[static_cast<qsizetype>(i)]->text().toStdString(), item.title);
    }
  }
  // The title has to match in full, including the single character "…" where there is one.
  const auto item = [&](int menu, const char* title) -> QAction* {
    for (QAction* candidate : menus[menu]->menu()->actions()) {
      if (candidate->text() == QString::fromUtf8(title)) return candidate;
    }
    ADD_FAILURE() << title;
    return nullptr;
  };
  // Qt::CTRL means the Command key on a Mac and the Control key elsewhere, so the same expectation
  // serves both.
  EXPECT_EQ(item(0, "Settings…")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
  EXPECT_EQ(item(0, "Hide Dowsel")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_H));
  EXPECT_EQ(item(0, "Quit Dowsel")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
  EXPECT_EQ(item(1, "Undo")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
  EXPECT_EQ(item(1, "Redo")->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));

  item(0, "About Dowsel")->trigger();
  settle();
  EXPECT_EQ(controller().selectedTab(), "about");
  item(1, "Copy")->trigger();  // nothing here takes text: nothing happens
  // Comes last because it asks the program to end. The simulated desktop only notes the request,
  // so the test can go on and look at it.
  item(0, "Quit Dowsel")->trigger();
  settle();
  EXPECT_TRUE(desktop.ownTerminationRequested());
}

// The Add App… panel is a sheet of the window asked for, whichever window is active; without one it is
// application-modal.
TEST_F(SettingsWindowTest, TheOpenPanelIsASheetOfTheWindowItIsGiven) {
  platform::qt::FileDialogOpenPanel panel(desktop.homeDirectory());
  std::vector<std::optional<std::vector<std::string>>> ends;
  const auto end = [&ends](std::optional<std::vector<std::string>> chosen) { ends.push_back(std::move(chosen)); };
  platform::OpenPanelRequest request;
  request.title = "Choose";
  QWidget elsewhere;
  elsewhere.show();
  // Another window is made active on purpose: a panel that attached itself to the active window,
  // and not to the one it was given, would be caught by the checks below.
  QApplication::setActiveWindow(&elsewhere);

  // The settings window is both a QWidget and a platform::Window, so the cast goes across from one
  // base to the other. Were it to give null, the panel would have no parent and the search for the
  // sheet would fail.
  panel.begin(request, dynamic_cast<platform::Window*>(window), end);
  auto* sheet = window->findChild<QFileDialog*>();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
  EXPECT_EQ(elsewhere.findChild<QFileDialog*>(), nullptr);
  sheet->reject();

  panel.begin(request, nullptr, end);
  QFileDialog* modal = nullptr;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    // The rejected sheet may still exist as an object, so only a dialog that is visible counts.
    if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible()) modal = dialog;
  }
  ASSERT_NE(modal, nullptr);
  EXPECT_EQ(modal->parentWidget(), nullptr);
  EXPECT_EQ(modal->windowModality(), Qt::ApplicationModal);
  modal->reject();
  // Each cancelled panel reports exactly one end without a choice, and it has done so by now
  // without a call to settle().
  EXPECT_EQ(ends, (std::vector<std::optional<std::vector<std::string>>>{std::nullopt, std::nullopt}));
}

}  // namespace
}  // namespace dowsel::simtest
