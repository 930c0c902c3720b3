/*
 * Opens a FileDialogOpenPanel on a temporary folder with one entry and measures the Qt dialog that
 * appears. The test finds the dialog among the application's top-level windows, waits until its
 * list is filled, then compares the widths of the columns and of the folder box with what their
 * contents need. Nobody answers the dialog, so the test rejects it at the end.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QStyleOptionViewItem>
#include <QTreeView>
#include <fstream>

#include "event_loop.h"
#include "platform/posix/temporary_folder.h"
#include "platform/qt/qt_desktop_services.h"

namespace dowsel::platform::qt {
namespace {

// Add App… on a desktop without /Applications: the panel opens on the folder of bundles, shows where it is,
// and no column of the list is cut.
TEST(FileDialogOpenPanel, ShowsItsFolderAndEveryColumnWhole) {
  const posix::TemporaryFolder folder("dowsel-open-panel-test");
  std::ofstream(folder / "Calculator.app").flush();
  FileDialogOpenPanel panel(folder.path());
  OpenPanelRequest request;
  request.title = "Choose an app Dowsel should never quit";
  request.prompt = "Never Quit";
  request.message = "Pick one or more apps that should keep running when you close their last window.";
  request.allowedContentTypes = {"com.apple.application-bundle"};
  request.directory = "/Applications";
  panel.begin(request, nullptr, [](const std::optional<std::vector<std::string>>&) {});

  QFileDialog* dialog = nullptr;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* found = qobject_cast<QFileDialog*>(widget); found && found->isVisible()) dialog = found;
  }
  ASSERT_NE(dialog, nullptr);
  auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
  ASSERT_NE(view, nullptr);
  // Qt's file model reads a folder in the background, so the single row turns up only while events
  // run. Measuring before that would leave no cell to ask for a size.
  ASSERT_TRUE(qttest::runEventsUntil([view] { return view->model()->rowCount(view->rootIndex()) == 1; }));
  QApplication::processEvents();

  QHeaderView* header = view->header();
  QStyleOptionViewItem option;
  option.initFrom(view);
  for (int column = 0; column < header->count(); ++column) {
    if (header->isSectionHidden(column)) continue;
    const QModelIndex cell = view->model()->index(0, column, view->rootIndex());
    // The one row is the whole content, so its size hint is the width the column must have.
    EXPECT_GE(header->sectionSize(column), view->itemDelegateForIndex(cell)->sizeHint(option, cell).width())
        << "column " << column << ": " << cell.data().toString().toStdString();
    EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column)) << "column " << column;
  }
  auto* lookIn = dialog->findChild<QComboBox*>(QStringLiteral("lookInCombo"));
  ASSERT_NE(lookIn, nullptr);
  EXPECT_EQ(lookIn->currentText().toStdString(), folder.path());
  // With a path 200 pixels wide, the box must be at least 241.
  EXPECT_GT(lookIn->width(), lookIn->fontMetrics().horizontalAdvance(lookIn->currentText()) + 40)
      << "its icon, the path and the arrow";
  dialog->reject();
}

}  // namespace
}  // namespace dowsel::platform::qt
