#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QTimer>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/qt/qt_desktop_services.h"

namespace dowsel::platform::qt {
namespace {

const Alert update{"Dowsel 1.5 is available", "You have 1.4 (build 140).", {"Download", "Not Now"}};

// Shows the alert; once it is up, `whileShown` runs with the box and may end it.
std::optional<std::size_t> show(const Alert& alert, const std::function<void(QMessageBox&)>& whileShown) {
  QTimer::singleShot(0, [whileShown] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr) << "no alert up";
    whileShown(*box);
  });
  return MessageBoxAlerts().runModal(alert);
}

QAbstractButton* buttonTitled(QMessageBox& box, const QString& title) {
  for (QAbstractButton* button : box.buttons()) {
    if (button->text() == title) return button;
  }
  return nullptr;
}

// The labels that show text (the icon's shows none).
std::vector<QLabel*> textLabels(QMessageBox& box) {
  std::vector<QLabel*> labels;
  for (QLabel* label : box.findChildren<QLabel*>()) {
    if (!label->text().isEmpty()) labels.push_back(label);
  }
  return labels;
}

TEST(MessageBoxAlertsTest, TheChosenButtonIsAnswered) {
  EXPECT_EQ(show(update, [](QMessageBox& box) { buttonTitled(box, "Not Now")->click(); }), 1u);
  EXPECT_EQ(show(update, [](QMessageBox& box) { buttonTitled(box, "Download")->click(); }), 0u);
  EXPECT_EQ(show({"Dowsel is up to date", "", {}}, [](QMessageBox& box) { box.buttons().front()->click(); }), 0u);
}

// SIGTERM and the end of the session end every event loop, the alert's too: that is no choice, least of all
// the first button's.
TEST(MessageBoxAlertsTest, AnAlertEndedFromOutsideHasNoAnswer) {
  EXPECT_EQ(show(update, [](QMessageBox&) { QApplication::exit(0); }), std::nullopt);
  // Until the application's own loop runs again, exit ends every loop at its start: run it once, for the
  // tests after this one.
  QTimer::singleShot(0, [] { QApplication::quit(); });
  QApplication::exec();
}

// A server's version such as this one must not become a link that opens a program.
TEST(MessageBoxAlertsTest, TextsThatLookLikeMarkupAreShownAsTheyAre) {
  const Alert markup{R"(Dowsel <a href="file:///usr/bin/xterm">9.9</a> is available)",
                     "<b>What’s new:</b><br><a href=\"x-custom:run\">more</a>",
                     {"Download", "Not Now"}};
  std::vector<std::pair<QString, Qt::TextFormat>> shown;
  show(markup, [&](QMessageBox& box) {
    for (QLabel* label : textLabels(box)) shown.emplace_back(label->text(), label->textFormat());
    box.buttons().front()->click();
  });
  EXPECT_EQ(shown, (std::vector<std::pair<QString, Qt::TextFormat>>{
                       {QString::fromStdString(markup.messageText), Qt::PlainText},
                       {QString::fromStdString(markup.informativeText), Qt::PlainText}}));
}

TEST(MessageBoxAlertsTest, LooksLikeAnAlert) {
  QPixmap icon(64, 64);
  icon.fill(Qt::blue);
  QApplication::setWindowIcon(icon);
  bool messageBold = false;
  bool informativeBold = true;
  bool hasIcon = false;
  Qt::WindowFlags flags;
  show(update, [&](QMessageBox& box) {
    for (QLabel* label : textLabels(box)) {
      if (label->text() == QString::fromStdString(update.messageText)) messageBold = label->font().bold();
      if (label->text() == QString::fromStdString(update.informativeText)) informativeBold = label->font().bold();
    }
    hasIcon = !box.iconPixmap().isNull();
    flags = box.windowFlags();
    box.buttons().front()->click();
  });
  QApplication::setWindowIcon(QIcon());
  EXPECT_TRUE(messageBold);
  EXPECT_FALSE(informativeBold);
  EXPECT_TRUE(hasIcon) << "the application's icon";
  // Without the customize hint the window manager decorates as it likes, minimise and maximise included.
  EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowCloseButtonHint));
}

}  // namespace
}  // namespace dowsel::platform::qt
