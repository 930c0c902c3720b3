#include "platform/qt/qt_desktop_services.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeView>
#include <QUrl>

namespace dowsel::platform::qt {
namespace {

QString text(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

std::optional<std::size_t> MessageBoxAlerts::runModal(const Alert& alert) {
  QMessageBox box(QApplication::activeWindow());
  // A title bar with no buttons, as an alert has: QMessageBox ignores its close button anyway when no button
  // is the escape.
  box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  box.setWindowTitle("Dowsel");
  box.setIconPixmap(QApplication::windowIcon().pixmap(64));
  box.setText(text(alert.messageText));
  box.setInformativeText(text(alert.informativeText));
  // Left to itself, Qt takes a text that looks like HTML for rich text, and its links open.
  for (QLabel* label : box.findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
  // The message's label, by the name QMessageBox gives it.
  if (auto* message = box.findChild<QLabel*>("qt_msgbox_label")) {
    QFont bold = message->font();
    bold.setBold(true);
    message->setFont(bold);
  }
  std::vector<QPushButton*> buttons;
  if (alert.buttons.empty()) {
    buttons.push_back(box.addButton(QMessageBox::Ok));
  } else {
    for (const std::string& title : alert.buttons)
      buttons.push_back(box.addButton(text(title), QMessageBox::AcceptRole));
  }
  box.setDefaultButton(buttons.front());
  box.exec();
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    if (box.clickedButton() == buttons[i]) return i;
  }
  return std::nullopt;  // the loop was ended from outside (a signal, the session ending): no choice
}

void FileDialogOpenPanel::begin(const OpenPanelRequest& request, Window* sheetOf,
                                std::function<void(std::optional<std::vector<std::string>>)> completion) {
  const QString folder = QFileInfo(text(request.directory)).isDir() ? text(request.directory) : text(fallbackFolder_);
  auto* dialog = new QFileDialog(dynamic_cast<QWidget*>(sheetOf), text(request.title), folder);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // Qt's own dialog: the platform's one could not carry the message above the files.
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setFileMode(request.allowsMultipleSelection ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  dialog->setLabelText(QFileDialog::Accept, text(request.prompt));
  // Applications are bundles whose names end in ".app"; on this desktop they are plain files.
  if (!request.allowedContentTypes.empty()) dialog->setNameFilter("Applications (*.app)");
  if (!request.message.empty()) {
    // Below everything, across the dialog's whole width (Qt's own dialog is laid out on a grid): in the first
    // column alone, it would widen that column of labels and squeeze "Look in" and the file name beside it.
    auto* message = new QLabel(text(request.message), dialog);
    message->setWordWrap(true);
    if (auto* grid = qobject_cast<QGridLayout*>(dialog->layout())) {
      grid->addWidget(message, grid->rowCount(), 0, 1, grid->columnCount());
    }
  }
  // Wide enough for the columns beside the names; the folder is in the side bar, to come back to.
  dialog->resize(760, 460);
  dialog->setSidebarUrls({QUrl::fromLocalFile(folder), QUrl::fromLocalFile(QDir::homePath())});
  if (auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"))) {
    // Each column as wide as what it shows, the names taking the rest.
    QHeaderView* header = view->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
  }
  QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, completion = std::move(completion)](int result) {
    if (result != QDialog::Accepted) return completion(std::nullopt);
    std::vector<std::string> paths;
    for (const QString& path : dialog->selectedFiles()) paths.push_back(path.toStdString());
    completion(std::move(paths));
  });
  // open() makes it window-modal, which over no window would block nothing.
  if (dialog->parentWidget()) {
    dialog->open();
  } else {
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
  }
}

void ClipboardPasteboard::clearContents() { QApplication::clipboard()->clear(); }

void ClipboardPasteboard::setString(const std::string& s) { QApplication::clipboard()->setText(text(s)); }

std::optional<std::string> ClipboardPasteboard::string() const {
  const QString contents = QApplication::clipboard()->text();
  if (contents.isNull()) return std::nullopt;
  return contents.toStdString();
}

}  // namespace dowsel::platform::qt
