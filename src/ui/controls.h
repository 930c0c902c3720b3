#pragma once

#include <QButtonGroup>
#include <QCheckBox>
#include <QStringList>
#include <QWidget>

namespace dowsel::ui {

// The master switch: a QCheckBox drawn as a switch (a track with a knob), so that it keeps a checkbox's
// keyboard handling and its clicked(bool).
class Switch final : public QCheckBox {
 public:
  explicit Switch(QWidget* parent = nullptr);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool hitButton(const QPoint& pos) const override;
};

// A segmented control: a row of push buttons ("segment0", "segment1", …) of which one is selected at a time,
// drawn in the selection colour.
class SegmentedControl final : public QWidget {
  Q_OBJECT

 public:
  explicit SegmentedControl(const QStringList& labels, QWidget* parent = nullptr);
  void setSelected(int segment);

 signals:
  // The user chose this segment (setSelected does not announce).
  void segmentClicked(int segment);

 private:
  QButtonGroup group_;
};

}  // namespace dowsel::ui
