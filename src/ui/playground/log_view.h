#pragma once

#include <QObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <memory>
#include <string>
#include <string_view>

#include "platform/console.h"

namespace dowsel::playground {

// The tail of the log, live beside the desktop: the last lines the program wrote to its standard error, and
// what a played script shows.
class LogView final : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit LogView(QWidget* parent = nullptr);

  // Bytes of output, on the GUI thread; a line shows once its line feed has come.
  void append(std::string_view bytes);
  // The same from the GUI thread, after everything already handed over from other threads (the log's lines
  // before a script's show output).
  void post(std::string bytes);

 private:
  std::string partial_;  // after the last line feed
};

// The program's standard error as the log writes it: to `next` (the real standard error) as it comes, and to
// the view, handed over to the GUI thread with a queued call since the log writes on a thread of its own.
// Make it on the GUI thread and let it go there once the log writes no more; what arrives once the view is gone
// goes to `next` only.
class LogViewStream final : public platform::ConsoleStream {
 public:
  LogViewStream(LogView& view, platform::ConsoleStream& next);
  ~LogViewStream() override;

  void write(std::string_view bytes) override;

 private:
  QPointer<LogView> view_;  // read on the GUI thread only
  platform::ConsoleStream& next_;
  // Lives on the GUI thread; calls queued to it are dropped with it.
  std::unique_ptr<QObject> receiver_;
};

}  // namespace dowsel::playground
