// The settings window's Apps tab: which applications are never quit.

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ui/layout.h"
#include "ui/settings_window.h"

namespace dowsel::ui {

// Makes the table empty; redrawApps() fills it and so must come later. The page is returned
// without scrollable(), because the table scrolls its own rows while the text and buttons stay in
// place.
QWidget* SettingsWindow::buildApps() {
  auto* page = new QWidget;
  // No insets at the sides: the text, the table and the buttons each bring their own 16.
  Stack layout(page, 8, QMargins(0, 0, 0, 12));

  auto* top = new QVBoxLayout;
  top->setSpacing(10);
  top->setContentsMargins(16, 16, 16, 16);
  top->addWidget(heading(QStringLiteral("Apps Dowsel will never quit")));
  top->addWidget(note(QStringLiteral(
      "Tick an app to keep it running when you close its last window. Useful for anything that still does its job "
      "with no window open — mail syncing, music playing, messages arriving.")));
  layout.add(top);

  appsTable_ = new QTableWidget(0, 2);
  appsTable_->setObjectName(QStringLiteral("appsTable"));
  appsTable_->setHorizontalHeaderLabels({QStringLiteral("Application"), QStringLiteral("Never quit")});
  appsTable_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // The names take what the box column's 90 leave, so the columns always fill the table.
  appsTable_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  // Fixed keeps the user from dragging the column's edge; resizeSection() still sets its width
  // from code.
  appsTable_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
  appsTable_->horizontalHeader()->resizeSection(1, 90);
  appsTable_->verticalHeader()->hide();
  appsTable_->verticalHeader()->setDefaultSectionSize(26);
  appsTable_->setAlternatingRowColors(true);
  appsTable_->setSelectionMode(QAbstractItemView::NoSelection);
  appsTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  appsTable_->setMinimumHeight(340);
  auto* table = new QHBoxLayout;
  table->setContentsMargins(16, 0, 16, 0);
  table->addWidget(appsTable_);
  // The only item with a stretch, so the table takes all the height left over, beyond its minimum
  // of 340.
  layout.add(table, {}, 1);

  auto* bottom = buttonRow("apps", 0, controller_.buttons("apps").size(), 10, ButtonStyle::push);
  bottom->setContentsMargins(16, 0, 16, 0);
  bottom->addWidget(note(QStringLiteral("Protect an app that isn’t running — the list above only shows open apps.")),
                    1);
  layout.add(bottom);
  return page;
}

// Rebuilt whole, even from inside a click on one of its boxes: the table deletes the cell widgets it lets go
// of only once back in the event loop.
void SettingsWindow::redrawApps() {
  const std::vector<AppRow>& rows = controller_.appRows();
  appsTable_->setRowCount(0);
  appsTable_->setRowCount(static_cast<int>(rows.size()));
  for (int i = 0; i < appsTable_->rowCount(); ++i) {
    const AppRow& row = rows[static_cast<std::size_t>(i)];
    auto* name = new QTableWidgetItem(text(row.name));
    // Enabled but neither selectable nor editable. Without this flag the name would be drawn
    // greyed, and the colour below could not tell running apps from the others.
    name->setFlags(Qt::ItemIsEnabled);
    name->setFont(systemFont(12));
    name->setForeground(appsTable_->palette().color(colourRole(row.running ? Tone::primary : Tone::secondary)));
    name->setToolTip(text(row.bundleID));
    appsTable_->setItem(i, 0, name);

    auto* cell = new QWidget;
    auto* centred = new QHBoxLayout(cell);
    centred->setContentsMargins(0, 0, 0, 0);
    auto* box = new QCheckBox;
    box->setObjectName(QStringLiteral("neverQuitBox"));
    // Sets the box without calling the controller: clicked, unlike toggled, is sent only for a
    // click.
    box->setChecked(row.ticked());
    box->setEnabled(row.boxEnabled());
    box->setToolTip(text(row.toolTip()));
    // The lambda holds a copy of the bundle ID, since row refers into the controller's list, which
    // may have changed by the time of the click.
    connect(box, &QCheckBox::clicked, this,
            [this, bundleID = row.bundleID](bool ticked) { controller_.toggleExclusion(bundleID, ticked); });
    centred->addWidget(box, 0, Qt::AlignCenter);
    appsTable_->setCellWidget(i, 1, cell);
  }
}

}  // namespace dowsel::ui
