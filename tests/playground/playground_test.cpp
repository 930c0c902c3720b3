#include "ui/playground/playground.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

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

TEST_F(PlaygroundTest, ThePanelFollowsChangesMadeElsewhere) {
  choose("Calculator");
  playground.apps().launchAll();
  playground.desktopView().refresh();
  EXPECT_EQ(panel(), "quit newWindow hung unticked");
  desktop.setHung(504, true);
  playground.desktopView().refresh();
  EXPECT_EQ(panel(), "quit newWindow hung ticked");
}

}  // namespace
}  // namespace dowsel::playground
