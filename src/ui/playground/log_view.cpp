#include "log_view.h"

#include <QFontDatabase>
#include <QMetaObject>
#include <utility>

namespace dowsel::playground {
namespace {
constexpr int keptLines = 5000;  // a tail, not the whole log: the file has it all
}  // namespace

LogView::LogView(QWidget* parent) : QPlainTextEdit(parent) {
  setObjectName("log");
  setReadOnly(true);
  // A long line wraps: the pane shows each line whole, never cut at its right edge.
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setMaximumBlockCount(keptLines);
  setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
}

void LogView::append(std::string_view bytes) {
  partial_.append(bytes);
  const auto lastLF = partial_.rfind('\n');
  if (lastLF == std::string::npos) return;
  // A plain text edit keeps following the end while it shows the end.
  appendPlainText(QString::fromUtf8(partial_.data(), static_cast<qsizetype>(lastLF)));
  partial_.erase(0, lastLF + 1);
}

void LogView::post(std::string bytes) {
  QMetaObject::invokeMethod(
      this, [this, bytes = std::move(bytes)] { append(bytes); }, Qt::QueuedConnection);
}

LogViewStream::LogViewStream(LogView& view, platform::ConsoleStream& next)
    : view_(&view), next_(next), receiver_(std::make_unique<QObject>()) {}

LogViewStream::~LogViewStream() = default;

void LogViewStream::write(std::string_view bytes) {
  next_.write(bytes);
  QMetaObject::invokeMethod(
      receiver_.get(),
      [this, text = std::string(bytes)] {
        if (view_) view_->append(text);
      },
      Qt::QueuedConnection);
}

}  // namespace dowsel::playground
