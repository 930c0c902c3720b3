// The settings window's Activity, Help and About tabs.

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScrollArea>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <utility>

#include "ui/images.h"
#include "ui/layout.h"
#include "ui/settings_window.h"

namespace dowsel::ui {
namespace {

// Activity columns and their widths. The last takes what the window leaves (nearly its 170 at the first size), as a
// table view's last column does, so that nothing scrolls sideways.
const QStringList activityColumns = {QStringLiteral("Time"), QStringLiteral("Application"), QStringLiteral("Closed by"),
                                     QStringLiteral("Result")};
const std::vector<int> activityWidths = {70, 170, 150};

// Each pair is a question and its answer, shown on the Help tab in this order.
const std::vector<std::pair<QString, QString>> questions = {
    {QStringLiteral("Nothing quits when I close a window"),
     QStringLiteral("The usual cause is Accessibility, which macOS grants to nothing by default.")},
    {QStringLiteral("It worked, then stopped after an update"),
     QStringLiteral("macOS ties that permission to the app’s signature, so a new build can look like different "
                    "software. Remove Dowsel from the Accessibility list with the – button, then add it back with +.")},
    {QStringLiteral("An app I want left alone keeps quitting"),
     QStringLiteral("Add it on the Apps tab, or click the menu bar dot while that app is in front and choose "
                    "“Never quit”.")},
    {QStringLiteral("An app takes several seconds to disappear"),
     QStringLiteral("That’s the app closing itself down. Mail takes about ten seconds even when you quit it by hand.")},
    {QStringLiteral("I want to close one window without quitting"),
     QStringLiteral("Hold Shift while you click the red dot.")},
};

// A row is chosen whole, as a table view's is: the current cell draws no focus box of its own.
class WithoutFocusBox final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  // The base class fills in the state from the view, so the focus flag can be cleared only after
  // that call. The selected state is left alone, and the chosen row still shows its highlight.
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    option->state &= ~QStyle::State_HasFocus;
  }
};

// Qt 6.4 cannot ask the system font for digits of one width; a fixed-pitch font keeps the times in line.
QFont timeFont() {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  // Takes its size from the font of the other columns, so that the times differ in family but not
  // in size.
  font.setPointSizeF(systemFont(11).pointSizeF());
  return font;
}

}  // namespace

// Makes the table with its columns and no rows; redrawActivity fills it and needs activityTable_
// to be set first.
QWidget* SettingsWindow::buildActivity() {
  activityTable_ = new QTableWidget(0, static_cast<int>(activityColumns.size()));
  activityTable_->setObjectName(QStringLiteral("activityTable"));
  activityTable_->setFrameShape(QFrame::NoFrame);
  activityTable_->setHorizontalHeaderLabels(activityColumns);
  // Runs over the three listed widths, 0 to 2, and leaves column 3 to the stretch set below.
  for (std::size_t column = 0; column < activityWidths.size(); ++column) {
    activityTable_->horizontalHeader()->resizeSection(static_cast<int>(column), activityWidths[column]);
  }
  activityTable_->horizontalHeader()->setStretchLastSection(true);
  activityTable_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  activityTable_->verticalHeader()->hide();
  // The row height comes from the vertical header even while that header is hidden.
  activityTable_->verticalHeader()->setDefaultSectionSize(24);
  activityTable_->setAlternatingRowColors(true);
  activityTable_->setSelectionBehavior(QAbstractItemView::SelectRows);
  // setItemDelegate does not take ownership; the table as parent is what deletes the delegate.
  activityTable_->setItemDelegate(new WithoutFocusBox(activityTable_));
  // Table items are editable by default, so without this a double click would open a cell for
  // typing.
  activityTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  return activityTable_;
}

// Writes every cell anew from the controller's rows. The row count is set first because an item
// can only be placed in a row that exists; lowering the count also deletes the items of the rows
// dropped.
void SettingsWindow::redrawActivity() {
  const std::vector<MainWindowController::ActivityRow>& rows = controller_.activityRows();
  activityTable_->setRowCount(static_cast<int>(rows.size()));
  const QFont font = systemFont(11);
  const QFont time = timeFont();
  for (int i = 0; i < activityTable_->rowCount(); ++i) {
    const MainWindowController::ActivityRow& row = rows[static_cast<std::size_t>(i)];
    // The colour is resolved from the palette here and stored in the items, so a later palette
    // change reaches them at the next redraw.
    const QColor colour = activityTable_->palette().color(colourRole(row.primary ? Tone::primary : Tone::secondary));
    // The order must match activityColumns, since the index doubles as the column number. Pointers
    // avoid copying the four texts.
    const std::array<const std::string*, 4> cells = {&row.time, &row.app, &row.cause, &row.outcome};
    for (std::size_t column = 0; column < cells.size(); ++column) {
      auto* item = new QTableWidgetItem(text(*cells[column]));
      item->setFont(column == 0 ? time : font);
      item->setForeground(colour);
      // The table takes ownership of the item and deletes the one it replaces.
      activityTable_->setItem(i, static_cast<int>(column), item);
    }
  }
}

// Lays out the tab once, with the check rows still blank; redrawHelp puts in their marks and texts
// later without rebuilding anything. Its buttons come from one list of the controller's, split
// over two rows.
QWidget* SettingsWindow::buildHelp() {
  auto* page = new QWidget;
  // Closer than the stack's 10 points, narrower insets above and below, and the footnote beside the buttons it
  // speaks of, so that the tab fits the window's first size whole, with every check red.
  Stack layout(page, 10, QMargins(20, 10, 20, 10));
  layout.add(label(QStringLiteral("Is Dowsel working?"), 17, QFont::DemiBold, Tone::primary), {}, 8);

  for (int i = 0; i < 3; ++i) {  // the controller's three checks
    // Gives the three widgets of a row related object names, such as "checkRow0Icon",
    // "checkRow0Title" and "checkRow0Detail".
    const QString name = QStringLiteral("checkRow%1").arg(i);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    auto* icon = new QLabel;
    icon->setObjectName(name + QStringLiteral("Icon"));
    // The fixed size holds the icon's place before it has a pixmap, so the texts do not move when
    // the mark is drawn.
    icon->setFixedSize(18, 18);
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    QLabel* title = label(QString(), 13, QFont::Medium, Tone::primary);
    title->setObjectName(name + QStringLiteral("Title"));
    texts->addWidget(title);
    QLabel* detail = label(QString(), 11, QFont::Normal, Tone::secondary);
    detail->setObjectName(name + QStringLiteral("Detail"));
    texts->addLayout(withPreferredWidth(detail, 400, Qt::AlignLeft));
    row->addLayout(texts, 1);
    // Rows 0 and 1 pass 4 and row 2 passes 8, which sets the group apart from the buttons below
    // it.
    layout.add(row, i < 2 ? 4 : 8);
    // The position in checkRows_ is the link to the data: redrawHelp fills entry i from the
    // controller's check i.
    checkRows_.push_back({icon, title, detail});
  }

  // The first three buttons act on the checks; the others reach support.
  const std::size_t buttons = controller_.buttons("help").size();
  QHBoxLayout* actions = buttonRow("help", 0, 3, 10, ButtonStyle::push);
  actions->addStretch();
  layout.add(actions, 6);
  layout.addSeparator(6);

  layout.add(heading(QStringLiteral("If something still isn’t right")), {}, 6);
  for (std::size_t i = 0; i < questions.size(); ++i) {
    auto* pair = new QVBoxLayout;
    pair->setSpacing(1);
    pair->addWidget(label(questions[i].first, 12, QFont::Medium, Tone::primary));
    pair->addLayout(
        withPreferredWidth(label(questions[i].second, 11, QFont::Normal, Tone::secondary), 470, Qt::AlignLeft));
    // The last question passes 6 instead of 4. Comparing with the list's size keeps this right
    // when a question is added or removed.
    layout.add(pair, i + 1 < questions.size() ? 4 : 6);
  }
  layout.addSeparator(6);

  QHBoxLayout* contact = buttonRow("help", 3, buttons, 10, ButtonStyle::push);
  QLabel* footnote = note(QStringLiteral(
      "Copy Diagnostics puts everything needed to look into a problem on the clipboard. Paste it into your email."));
  // The stretch factor gives the footnote all the width the buttons leave, so that it can wrap
  // beside them.
  contact->addWidget(footnote, 1);
  contact->setAlignment(footnote, Qt::AlignVCenter);
  layout.add(contact);
  layout.addStretch();
  return scrollable(page);
}

// Updates the widgets made by buildHelp in place.
void SettingsWindow::redrawHelp() {
  const std::vector<MainWindowController::Check>& checks = controller_.checks();
  // Stops at the shorter of the two lists, so a differing number of checks cannot index past
  // either one; before buildHelp has run there are no rows and nothing happens.
  for (std::size_t i = 0; i < std::min(checks.size(), checkRows_.size()); ++i) {
    // The mark is made again at each redraw, at the pixel ratio the window has at that time.
    checkRows_[i].icon->setPixmap(checkMark(checks[i].holds, devicePixelRatioF()));
    checkRows_[i].title->setText(text(checks[i].title));
    checkRows_[i].detail->setText(text(checks[i].detail));
  }
}

// Builds the tab from fixed texts and the controller's buttons. The version and system labels stay
// empty here and are kept in members, so that their texts can be set afterwards.
QWidget* SettingsWindow::buildAbout() {
  auto* page = new QWidget;
  // Labels span the stack with their text centred; rows centre what they hold.
  Stack layout(page, 6, QMargins(20, 32, 20, 24));
  // Equal stretches before the first button and after the last share the spare width and hold the
  // group in the middle. The row is returned so that the call can be nested in layout.add.
  const auto centredButtons = [](QHBoxLayout* row) {
    row->insertStretch(0);
    row->addStretch();
    return row;
  };
  const auto centred = [](QLabel* label) {
    label->setAlignment(Qt::AlignHCenter);
    return label;
  };

  auto* icon = new QLabel;
  icon->setFixedSize(128, 128);
  icon->setPixmap(applicationIcon(128, devicePixelRatioF()));
  // The label has a fixed width of 128, so it is the label itself that must be centred in the
  // page, not just its content.
  layout.add(icon, Qt::AlignHCenter);
  layout.add(centred(label(QStringLiteral("Dowsel"), 30, QFont::DemiBold, Tone::primary)));
  versionLabel_ = centred(label(QString(), 12, QFont::Normal, Tone::secondary));
  versionLabel_->setObjectName(QStringLiteral("versionLabel"));
  layout.add(versionLabel_, {}, 16);
  QLabel* blurb = centred(
      label(QStringLiteral("Quits an app when you close its last window, so nothing sits in the Dock doing nothing."),
            12, QFont::Normal, Tone::secondary));
  layout.add(withPreferredWidth(blurb, 380, Qt::AlignHCenter), 22);

  // The first three buttons are the site's links.
  const std::size_t buttons = controller_.buttons("about").size();
  layout.add(centredButtons(buttonRow("about", 0, 3, 14, ButtonStyle::link)), 20);
  layout.add(centredButtons(buttonRow("about", 3, buttons, 10, ButtonStyle::push)), 24);
  systemLabel_ = centred(label(QString(), 11, QFont::Normal, Tone::secondary));
  systemLabel_->setObjectName(QStringLiteral("systemLabel"));
  layout.add(systemLabel_, {}, 18);
  QLabel* footnote = centred(label(
      QStringLiteral("Requires Accessibility access. Not sandboxed, so it cannot be sold through the Mac App Store."),
      10, QFont::Normal, Tone::secondary));
  layout.add(withPreferredWidth(footnote, 400, Qt::AlignHCenter));
  layout.addStretch();
  return scrollable(page);
}

}  // namespace dowsel::ui
