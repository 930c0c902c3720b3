#pragma once

#include <QWidget>
#include <string>
#include <vector>

#include "shell/main_window_controller.h"
#include "shell/views.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QTabWidget;
class QTableWidget;

namespace dowsel::ui {

class SegmentedControl;
class Switch;

// The settings window: the controller's five tabs, drawn from its values and handing every click to it.
// Its frame is kept across launches under "DowselMainWindow" in the state file (INI), never in the settings
// file.
class SettingsWindow final : public QWidget, public SettingsWindowView {
 public:
  // Builds every control once; the controller's first refresh() fills them.
  SettingsWindow(MainWindowController& controller, std::string stateFile);
  ~SettingsWindow() override;
  SettingsWindow(const SettingsWindow&) = delete;
  SettingsWindow& operator=(const SettingsWindow&) = delete;

  // Shown, raised and activated.
  void show() override;
  void redraw() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  struct CheckRow {
    QLabel* icon;
    QLabel* title;
    QLabel* detail;
  };
  enum class ButtonStyle { push, link };
  // A button is the controller's button at this place in the tab's list, whatever its title.
  struct TabButton {
    std::string tab;
    std::size_t index;
    QAbstractButton* widget;
  };

  QWidget* buildGeneral();
  QWidget* buildApps();
  QWidget* buildActivity();
  QWidget* buildHelp();
  QWidget* buildAbout();
  void redrawGeneral();
  void redrawApps();
  void redrawActivity();
  void redrawHelp();
  void redrawButtons();

  // A row of the tab's buttons `first` up to `last` (as the controller lists them); a click runs that button's
  // action, wired when the row is built.
  QHBoxLayout* buttonRow(const std::string& tab, std::size_t first, std::size_t last, int spacing, ButtonStyle style);
  void saveFrame() const;

  MainWindowController& controller_;
  const std::string stateFile_;
  QTabWidget* tabs_ = nullptr;

  Switch* liveSwitch_ = nullptr;
  QLabel* statusLabel_ = nullptr;
  SegmentedControl* modeControl_ = nullptr;
  QComboBox* escapeControl_ = nullptr;
  QCheckBox* loginItemBox_ = nullptr;
  QTableWidget* appsTable_ = nullptr;
  QTableWidget* activityTable_ = nullptr;
  std::vector<CheckRow> checkRows_;
  QLabel* versionLabel_ = nullptr;
  QLabel* systemLabel_ = nullptr;
  std::vector<TabButton> buttons_;
};

}  // namespace dowsel::ui
