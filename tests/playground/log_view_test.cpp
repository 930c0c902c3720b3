/*
 * Tests the log pane and the stream that feeds it. The stream writes to the next stream at once,
 * on the calling thread, and leaves the text for the view to take up in the GUI thread's event
 * loop, so tests run processEvents() before they look at the view. The view itself holds back an
 * unfinished line.
 */
#include "ui/playground/log_view.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QScrollBar>
#include <memory>
#include <string>
#include <thread>

namespace dowsel::playground {
namespace {

// The real standard error, as far as the view's stream can tell.
class Captured final : public platform::ConsoleStream {
 public:
  void write(std::string_view bytes) override { text.append(bytes); }
  std::string text;
};

std::string shown(const LogView& view) { return view.toPlainText().toStdString(); }

TEST(LogView, WholeLinesShowOnceTheirLineFeedHasCome) {
  LogView view;
  const struct {
    const char* bytes;
    const char* shows;
  } steps[] = {
      {"09:00:00.000 Dow", ""},
      {"sel\n  log file: ~/x\n09:00:", "09:00:00.000 Dowsel\n  log file: ~/x"},
      {"01.000 “Notes” →\n", "09:00:00.000 Dowsel\n  log file: ~/x\n09:00:01.000 “Notes” →"},
      {"\n", "09:00:00.000 Dowsel\n  log file: ~/x\n09:00:01.000 “Notes” →\n"},
  };
  for (const auto& step : steps) {
    // The tail "09:00:" of the second step stays hidden until the third completes it.
    view.append(step.bytes);
    EXPECT_EQ(shown(view), step.shows) << step.bytes;
  }
}

TEST(LogView, ALongLineWrapsInsteadOfRunningOffTheRightEdge) {
  LogView view;
  view.resize(300, 200);
  view.show();
  view.append(std::string(200, 'x') + " " + std::string(100, 'y') + "\n");
  QCoreApplication::processEvents();
  // A maximum of 0 means there is nothing to scroll to sideways.
  EXPECT_EQ(view.horizontalScrollBar()->maximum(), 0);
}

TEST(LogView, TheStreamPassesEverythingOnAndHandsItToTheViewOnTheGuiThread) {
  LogView view;
  Captured next;
  LogViewStream stream(view, next);
  std::thread log([&] {
    stream.write("09:00:00.000 one\n");
    stream.write("09:00:00.100 two\n");
  });
  // Joining first makes it safe to read next.text, which the other thread wrote.
  log.join();
  EXPECT_EQ(next.text, "09:00:00.000 one\n09:00:00.100 two\n");
  EXPECT_EQ(shown(view), "") << "not from the log's thread";
  view.post("activity: 0 entries\n");
  QCoreApplication::processEvents();
  EXPECT_EQ(shown(view), "09:00:00.000 one\n09:00:00.100 two\nactivity: 0 entries")
      << "what the GUI thread posts after the log's lines comes after them";
}

TEST(LogView, WithTheViewGoneTheStreamStillWritesOn) {
  auto view = std::make_unique<LogView>();
  Captured next;
  LogViewStream stream(*view, next);
  stream.write("queued\n");
  // The queued text loses its receiver here; neither the later write nor the event loop may touch
  // the view.
  view.reset();
  stream.write("later\n");
  QCoreApplication::processEvents();
  EXPECT_EQ(next.text, "queued\nlater\n");
}

}  // namespace
}  // namespace dowsel::playground
