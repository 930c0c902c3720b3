/*
 * Checks the tray icon and its menu against the StatusItemController behind them, comparing the Qt
 * objects with the controller's rows and icon values. One fixture drives the item that the
 * launched delegate owns and finds its menu among Qt's top-level widgets. The other builds a
 * separate controller and view, so that a test can choose the bundles the images come from.
 * Settings and activity have to be in place before the menu is opened or the icon is built or
 * refreshed, as that is when they show.
 */
#include "ui/status_item.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/activity.h"
#include "core/config.h"
#include "platform/posix/host_bundles.h"
#include "shell/status_item_controller.h"
#include "ui_fixture.h"

namespace dowsel::simtest {
namespace {

class StatusItemTest : public UiTest {
 protected:
  // The menu-bar item's menu, opened: filled as the platform fills it.
  QMenu* openMenu() {
    QMenu* menu = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (widget->objectName() == QStringLiteral("statusMenu")) menu = qobject_cast<QMenu*>(widget);
    }
    EXPECT_NE(menu, nullptr);
    // Closing first makes this a new opening even when an earlier call left the menu up.
    menu->close();
    menu->popup(QPoint(0, 0));
    return menu;
  }

  StatusItemController& controller() { return *delegate->statusItem(); }

  // The row of the menu, or of a submenu, with this title.
  static QAction* action(QMenu* menu, const QString& title) {
    // Depth first in menu order: a row's own title is compared before its submenu is searched, so
    // the first match wins if a title occurs twice. Texts are compared raw, mnemonic marks
    // included.
    for (QAction* candidate : menu->actions()) {
      if (candidate->text() == title) return candidate;
      if (candidate->menu()) {
        if (QAction* inside = action(candidate->menu(), title)) return inside;
      }
    }
    return nullptr;
  }
};

// The menu's actions, row for row, as the controller built them.
void expectRows(const QMenu& menu, const std::vector<MenuRow>& rows) {
  const QList<QAction*> actions = menu.actions();
  // The counts must agree before the loop indexes both lists by one position. A fatal failure ends
  // only this call, so the calling test goes on.
  ASSERT_EQ(actions.size(), static_cast<qsizetype>(rows.size()));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const MenuRow& row = rows[i];
    const QAction& shown = *actions[static_cast<qsizetype>(i)];
    SCOPED_TRACE(row.separator ? std::string("separator") : row.title);
    EXPECT_EQ(shown.isSeparator(), row.separator);
    if (row.separator) continue;
    EXPECT_EQ(shown.text().toStdString(), row.title);
    EXPECT_EQ(shown.isChecked(), row.checked);
    EXPECT_EQ(shown.isEnabled(), row.enabled);
    // Only the presence of a shortcut is compared here; the keys themselves are checked by title
    // in the first test.
    EXPECT_EQ(shown.shortcut().isEmpty(), row.keyEquivalent.empty());
    // Both sides must agree on having a submenu before the recursion, which ends at rows whose
    // submenu is empty.
    ASSERT_EQ(shown.menu() != nullptr, !row.submenu.empty());
    if (shown.menu()) expectRows(*shown.menu(), row.submenu);
  }
}

TEST_F(StatusItemTest, EachOpeningShowsTheRowsBuiltForIt) {
  QMenu* menu = openMenu();
  expectRows(*menu, controller().menu());
  EXPECT_EQ(action(menu, QStringLiteral("Settings…"))->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
  EXPECT_EQ(action(menu, QStringLiteral("Quit Dowsel"))->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
  EXPECT_EQ(action(menu, QStringLiteral("Recent")), nullptr);

  // One recorded entry is enough to bring up the Recent row, but only at the next opening, so the
  // menu is opened again below.
  Activity::shared().record(
      {platform::bound().clock->now(), "Preview", "com.apple.Preview", "red dot", 0, "quitting", true});
  session.writeSettings({"live = false", "mode = red-dot"});
  menu = openMenu();
  expectRows(*menu, controller().menu());
  EXPECT_NE(action(menu, QStringLiteral("Recent")), nullptr);
  EXPECT_FALSE(action(menu, QStringLiteral("Dowsel is on"))->isChecked());
}

TEST_F(StatusItemTest, ChoosingARowRunsItsAction) {
  // The check runs after the row's action, so it reads the settings or the simulated desktop as
  // they are then.
  struct Case {
    QString title;
    std::function<bool()> done;
  };
  // The cases share one launched app, each acting on the state the earlier ones left. Quitting
  // comes last because it asks for the app's own termination.
  const std::vector<Case> cases = {
      {QStringLiteral("Dowsel is on"), [] { return !Config::load().live; }},
      {QStringLiteral("The red dot is clicked"), [] { return Config::load().mode == Config::Mode::redDot; }},
      {QStringLiteral("Start at login"), [this] { return desktop.loginItemRegistrations() == 1; }},
      {QStringLiteral("Settings…"), [this] { return delegate->mainWindow() != nullptr; }},
      {QStringLiteral("Quit Dowsel"), [this] { return desktop.ownTerminationRequested(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title.toStdString());
    QAction* row = action(openMenu(), c.title);
    ASSERT_NE(row, nullptr);
    row->trigger();
    // Work the action has queued must run before its effect is checked.
    settle();
    EXPECT_TRUE(c.done());
  }
}

// What Qt draws for a menu text: "&&" is an ampersand, "&" before another character marks it as the mnemonic and
// is not drawn.
QString drawnText(const QString& text) {
  QString drawn;
  for (qsizetype i = 0; i < text.size(); ++i) {
    // Stepping over the first ampersand lets the next character through: "Tom && Jerry" gives "Tom
    // & Jerry" and "&Quit" gives "Quit". One at the very end has no successor and is kept.
    if (text[i] == QLatin1Char('&') && i + 1 < text.size()) ++i;
    drawn += text[i];
  }
  return drawn;
}

// Names come from the apps: an ampersand in one is shown as it is, never taken for a mnemonic.
TEST_F(StatusItemTest, NamesInTheRowsAreShownAsTheyAre) {
  desktop.addApplication({.pid = 503, .bundleID = "com.example.tj", .name = "Tom & Jerry"});
  // The frontmost app supplies the "Never quit" row, the activity entry the "quit" row, so the
  // name is tested in both places.
  desktop.setFrontmost(503);
  Activity::shared().record(
      {platform::bound().clock->now(), "Tom & Jerry", "com.example.tj", "red dot", 0, "quitting", true});
  QStringList drawn;
  // Only top-level rows are walked, so both expected rows must stand there and not in a submenu.
  for (const QAction* row : openMenu()->actions()) {
    EXPECT_TRUE(QKeySequence::mnemonic(row->text()).isEmpty()) << row->text().toStdString();
    drawn << drawnText(row->text());
  }
  EXPECT_TRUE(drawn.contains(QStringLiteral("Never quit Tom & Jerry"))) << drawn.join('|').toStdString();
  EXPECT_TRUE(drawn.filter(QStringLiteral("  Tom & Jerry — quit")).size() == 1) << drawn.join('|').toStdString();
}

class StatusItemViewTest : public UiTest {
 protected:
  // A menu-bar item of its own, on these bundles.
  ui::StatusItem& item(platform::Bundles& bundles) {
    // Only the bundles pointer differs from the session's platform. The caller keeps ownership and
    // must keep the object alive while the item is in use.
    platform::Platform withBundles = session.platform();
    withBundles.bundles = &bundles;
    // The factory hands the view over to the controller and keeps a plain pointer. The controller
    // must call it while being constructed, since item() dereferences that pointer right
    // afterwards.
    Views views{{}, [this](StatusItemController& controller) -> std::unique_ptr<StatusItemView> {
                  auto view = std::make_unique<ui::StatusItem>(controller);
                  view_ = view.get();
                  return view;
                }};
    // A second call replaces the controller, so a reference from an earlier call must not be used
    // after it.
    controller_ = std::make_unique<StatusItemController>(withBundles, views);
    return *view_;
  }

  ui::StatusItem* view_ = nullptr;
  std::unique_ptr<StatusItemController> controller_;
};

TEST_F(StatusItemViewTest, TheBuiltImagesAreTemplatesAtBothDensities) {
  platform::posix::HostBundles bundles(DOWSEL_RESOURCE_DIR);
  for (const char* name : {"menubar-active", "menubar-paused"}) {
    SCOPED_TRACE(name);
    const std::optional<std::string> path = bundles.mainBundleResource(name, "png");
    ASSERT_TRUE(path);
    EXPECT_EQ(QImage(QString::fromStdString(*path)).size(), QSize(18, 18));
    EXPECT_EQ(QImage(QString::fromStdString(std::string(DOWSEL_RESOURCE_DIR "/") + name + "@2x.png")).size(),
              QSize(36, 36));
  }

  QSystemTrayIcon& tray = item(bundles).trayIcon();
  EXPECT_EQ(tray.toolTip().toStdString(), controller_->icon().toolTip);
  const QImage drawn = tray.icon().pixmap(QSize(18, 18)).toImage().convertToFormat(QImage::Format_ARGB32);
  const QImage image =
      QImage(QString::fromStdString(*controller_->icon().image)).convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      // Only opaque pixels are compared: at partial alpha, rounding can shift the exact colour.
      if (qAlpha(image.pixel(x, y)) == 255) {
        EXPECT_EQ(QColor(drawn.pixel(x, y)), QColor(0x1f, 0x7f, 0x8b)) << "the shape, in teal, at " << x << "," << y;
      }
    }
  }
  // At a device pixel ratio of 2, 18 logical pixels need 36 real ones.
  EXPECT_EQ(tray.icon().pixmap(QSize(18, 18), 2.0).size(), QSize(36, 36)) << "the @2x image on a dense screen";
}

// Over a black panel and a white one, the icon and the glyph each show a clear shape.
TEST_F(StatusItemViewTest, TheIconStandsOutOnDarkAndLightPanels) {
  platform::posix::HostBundles bundles(DOWSEL_RESOURCE_DIR);
  // Counts the pixels, out of 324, whose grey differs from the panel's by more than 96: at least
  // 97 on black, at most 158 on white. The teal 1f7f8b has grey 95, which is clear on white but
  // not on black, so there lighter pixels have to count.
  const auto standsOut = [](const QIcon& icon, Qt::GlobalColor panel) {
    QImage shown(18, 18, QImage::Format_ARGB32);
    shown.fill(panel);
    QPainter painter(&shown);
    painter.drawPixmap(0, 0, icon.pixmap(QSize(18, 18)));
    painter.end();
    const int background = qGray(QColor(panel).rgb());
    int clear = 0;
    for (int y = 0; y < 18; ++y) {
      for (int x = 0; x < 18; ++x) clear += std::abs(qGray(shown.pixel(x, y)) - background) > 96;
    }
    return clear;
  };
  for (const char* settings : {"live = true", "live = false"}) {
    session.writeSettings({settings, "arm = *"});
    // The cast gives both list elements one type, which the loop needs to deduce the list.
    for (platform::Bundles* from : {static_cast<platform::Bundles*>(&bundles), session.platform().bundles}) {
      const QIcon icon = item(*from).trayIcon().icon();
      SCOPED_TRACE(std::string(settings) + (from == &bundles ? ", image" : ", glyph"));
      EXPECT_GE(standsOut(icon, Qt::black), 10);
      EXPECT_GE(standsOut(icon, Qt::white), 10);
    }
  }
}

TEST_F(StatusItemViewTest, AnImageThatWillNotLoadGivesWayToTheGlyph) {
  QSystemTrayIcon& tray = item(*session.platform().bundles).trayIcon();
  ASSERT_TRUE(controller_->icon().image) << "the simulated bundle names a file that is not there";
  EXPECT_FALSE(tray.icon().isNull());
  EXPECT_EQ(tray.toolTip().toStdString(), controller_->icon().toolTip);

  session.writeSettings({"live = false"});
  // Copies of an icon share its cache key, so a changed key shows that a new icon was set, even
  // though both are glyphs.
  const qint64 before = tray.icon().cacheKey();
  controller_->refreshIcon();
  EXPECT_NE(tray.icon().cacheKey(), before);
  EXPECT_EQ(tray.toolTip(), QStringLiteral("Dowsel — paused"));
}

TEST_F(StatusItemViewTest, AClickOnTheIconOpensTheMenu) {
  ui::StatusItem& statusItem = item(*session.platform().bundles);
  // The signal is public, so the test emits the click itself and needs no panel to deliver it.
  emit statusItem.trayIcon().activated(QSystemTrayIcon::Trigger);
  EXPECT_TRUE(statusItem.menu().isVisible());
  expectRows(statusItem.menu(), controller_->menu());
}

}  // namespace
}  // namespace dowsel::simtest
