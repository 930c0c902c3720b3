#include "ui/playground/playground.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QPushButton>
#include <QSignalSpy>

#include "sim_session.h"

namespace dowsel::playground {
namespace {

class PlaygroundTest : public ::testing::Test {
 protected:
  template <class Widget>
  Widget& find(const char* name) {
    auto* widget = playground.findChild<Widget*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return *widget;
  }

  void choose(const char* app) {
    auto& apps = find<QComboBox>("app");
    apps.setCurrentIndex(apps.findText(app));
  }

  // "launch quit newWindow hung" for the enabled ones, then whether the box is ticked.
  std::string panel() {
    std::string text;
    for (const char* name : {"launch", "quit", "newWindow"}) {
      if (find<QPushButton>(name).isEnabled()) text += std::string(name) + " ";
    }
    if (find<QCheckBox>("hung").isEnabled()) text += "hung ";
    return text + (find<QCheckBox>("hung").isChecked() ? "ticked" : "unticked");
  }

  simtest::SimSession session;
  platform::sim::Desktop& desktop = session.desktop();
  Playground playground{desktop};
};

TEST_F(PlaygroundTest, ThePanelLaunchesHangsOpensAndQuitsTheChosenApp) {
  choose("Preview");
  EXPECT_EQ(panel(), "launch unticked");
  find<QPushButton>("launch").click();
  EXPECT_TRUE(desktop.isRunning(502));
  EXPECT_EQ(desktop.snapshot().windows.size(), 1u);
  EXPECT_EQ(panel(), "quit newWindow hung unticked");

  find<QCheckBox>("hung").click();
  EXPECT_TRUE(desktop.snapshot().apps.back().hung);
  EXPECT_EQ(panel(), "quit newWindow hung ticked");
  find<QPushButton>("newWindow").click();
  EXPECT_EQ(desktop.snapshot().windows.size(), 2u);

  choose("Mail");
  EXPECT_EQ(panel(), "launch unticked");
  choose("Preview");
  find<QPushButton>("quit").click();
  EXPECT_FALSE(desktop.isRunning(502));
  EXPECT_EQ(panel(), "launch unticked");
}

// Nothing but the change itself: the apps launched at start, the program's own policy as its settings window
// opens and closes, an app's own exit.
TEST_F(PlaygroundTest, TheViewAndThePanelFollowEveryChangeOfTheDesktopOnceBackInTheEventLoop) {
  QSignalSpy redrawn(&playground.desktopView(), &DesktopView::desktopChanged);
  choose("Calculator");
  playground.apps().launchAll();
  desktop.setHung(504, true);
  QCoreApplication::processEvents();
  EXPECT_EQ(panel(), "quit newWindow hung ticked");
  EXPECT_EQ(redrawn.count(), 1) << "many changes, one redraw";

  for (const auto policy : {platform::ActivationPolicy::regular, platform::ActivationPolicy::accessory}) {
    desktop.platform().application->setActivationPolicy(policy);
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(redrawn.count(), 3);
  desktop.quitApplication(504);
  QCoreApplication::processEvents();
  EXPECT_EQ(panel(), "launch unticked");
}

// The simulated screen fills its part of the window, at the window's first size and after a resize: no band of
// the view's own background shows round it.
TEST_F(PlaygroundTest, TheScreenFillsItsArea) {
  for (const QSize size : {playground.fittingSize(QSize(1600, 1000)), QSize(1500, 700), QSize(1000, 1000)}) {
    playground.resize(size);
    playground.show();
    QCoreApplication::processEvents();
    DesktopView& view = playground.desktopView();
    EXPECT_NEAR(view.width() * 9.0 / 16, view.height(), 1.0) << size.width() << "×" << size.height();
    EXPECT_TRUE(playground.rect().contains(playground.log().geometry())) << "the log below it, whole";
    const QImage drawn = view.grab().toImage();
    for (const QPoint corner : {QPoint(0, 0), QPoint(drawn.width() - 1, drawn.height() - 1)}) {
      EXPECT_NE(drawn.pixelColor(corner), QColor(30, 30, 30)) << size.width() << "×" << size.height();
    }
  }
}

}  // namespace
}  // namespace dowsel::playground
