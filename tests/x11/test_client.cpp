/*
 * Drives a child process that owns the test's windows, by sending it command lines and reading the
 * lines it answers. Most methods wait for the matching answer before they return, so the caller
 * can rely on the child having reported the step; a missing answer throws with the child's
 * description. Setting a title and quitting return without waiting.
 */
#include "test_client.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace dowsel::testing::x11 {

// These words go into the "open" command, so the client program has to know the same ones.
std::string_view name(WindowKind kind) {
  switch (kind) {
    case WindowKind::normal:
      return "normal";
    case WindowKind::dialog:
      return "dialog";
    case WindowKind::utility:
      return "utility";
    case WindowKind::untitled:
      return "untitled";
    case WindowKind::desktop:
      return "desktop";
    case WindowKind::dock:
      return "dock";
    case WindowKind::popup:
      return "popup";
    case WindowKind::overlay:
      return "overlay";
  }
  return "";
}

// Sixteen bytes are enough: "0x", at most eight digits for a 32-bit id, and the terminator make
// eleven.
std::string hex(xcb_window_t window) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", window);
  return text;
}

// Reads the id up to the first space: "0x1a normal" gives 26. Text that does not start with "0x"
// gives 0, which is no window's id. The copy is there because strtoul needs a terminated string.
xcb_window_t parseWindow(std::string_view text) {
  std::string copy(text.substr(0, text.find(' ')));
  if (!copy.starts_with("0x")) return 0;
  return static_cast<xcb_window_t>(std::strtoul(copy.c_str(), nullptr, 16));
}

std::string TestClient::executable() { return DOWSEL_X11_TEST_CLIENT; }

TestClient::TestClient(const X11Session& session, Options options) {
  std::vector<std::string> argv{executable(), "--class", options.windowClass};
  if (!options.setPid) argv.push_back("--no-pid");
  if (options.linger) argv.push_back("--linger");
  if (options.ignoreSigterm) argv.push_back("--ignore-sigterm");
  if (options.unsaved) argv.push_back("--unsaved");
  if (!options.handlesSigterm) argv.push_back("--sigterm-default");
  if (!options.clientMachine.empty()) argv.insert(argv.end(), {"--machine", options.clientMachine});
  if (options.netPid) argv.insert(argv.end(), {"--net-pid", std::to_string(*options.netPid)});
  // This flag takes two values, the delay's count and then the save path, so their order matters.
  if (options.exitLate) {
    argv.insert(argv.end(), {"--exit-late", std::to_string(options.exitLate->count()), options.savePath});
  }
  if (options.withdrawOnClose) argv.push_back("--withdraw");
  if (options.keep) argv.push_back("--keep");
  std::vector<std::string> environment;
  // Set only on request, for instance to send this client through a proxy; otherwise the session's
  // own environment stands.
  if (!options.display.empty()) environment.push_back("DISPLAY=" + options.display);
  process_ = session.launch(argv, environment);
  // Construction ends only once the client has reported itself ready, so commands can follow at
  // once.
  expect("ready ");
}

std::string TestClient::expect(std::string_view prefix) {
  auto line = process_->waitForLine(prefix, timeout);
  if (!line)
    throw std::runtime_error("the test client did not say \"" + std::string(prefix) + "\"; " + describe(*process_));
  return *line;
}

xcb_window_t TestClient::open(WindowKind kind, std::string_view arguments) {
  std::string command = "open " + std::string(name(kind));
  if (!arguments.empty()) command += " " + std::string(arguments);
  process_->send(command);
  // Takes an error line too, so that a refused window fails at once instead of after the whole
  // timeout.
  auto line = process_->waitForLine(
      [](std::string_view l) { return l.starts_with("window ") || l.starts_with("error "); }, timeout);
  if (!line || !line->starts_with("window "))
    throw std::runtime_error("the test client opened no window for \"" + command + "\"; " + describe(*process_));
  xcb_window_t window = parseWindow(std::string_view(*line).substr(7));
  // The id is announced before the window is mapped; waiting for both means a returned window has
  // been reported mapped, and only such windows are recorded.
  expect("mapped " + hex(window));
  windows_.emplace_back(window, kind);
  return window;
}

// The leader is not recorded among the opened windows.
xcb_window_t TestClient::leader(std::string_view arguments) {
  process_->send(arguments.empty() ? std::string("leader") : "leader " + std::string(arguments));
  return parseWindow(std::string_view(expect("leader ")).substr(7));
}

void TestClient::close(xcb_window_t window) {
  process_->send("close " + hex(window));
  expect("closed " + hex(window));
  // Forgotten only after the client confirms; an id that was never recorded, such as a leader's,
  // changes nothing here.
  std::erase_if(windows_, [window](const auto& opened) { return opened.first == window; });
}

// No answer is awaited, so a caller that depends on the new title has to wait for it by other
// means.
void TestClient::setTitle(xcb_window_t window, std::string_view title) {
  process_->send("title " + hex(window) + " " + std::string(title));
}

void TestClient::setUnsaved(bool unsaved) {
  const std::string command = unsaved ? "unsaved on" : "unsaved off";
  process_->send(command);
  // The client answers with the command itself, so one string serves as both request and expected
  // reply.
  expect(command);
}

void TestClient::quit() { process_->send("quit"); }

// The window stays recorded, since show() can map it again.
void TestClient::withdraw(xcb_window_t window) {
  process_->send("withdraw " + hex(window));
  expect("withdrawn " + hex(window));
}

void TestClient::show(xcb_window_t window) {
  process_->send("show " + hex(window));
  expect("mapped " + hex(window));
}

void TestClient::setType(xcb_window_t window, std::string_view kind) {
  const std::string command = "type " + hex(window) + " " + std::string(kind);
  process_->send(command);
  expect(command);
}

void TestClient::setTransientFor(xcb_window_t window, xcb_window_t owner) {
  // An owner of 0 is sent as "none", which takes the place of a window id.
  const std::string command = "transient " + hex(window) + " " + (owner == 0 ? std::string("none") : hex(owner));
  process_->send(command);
  expect(command);
}

void TestClient::setClass(xcb_window_t window, std::string_view instance, std::string_view className) {
  const std::string command = "class " + hex(window) + " " + std::string(instance) + " " + std::string(className);
  process_->send(command);
  expect(command);
}

// Unlike expect(), this hands a missing line back to the caller instead of throwing, for tests in
// which silence is a possible result.
std::optional<std::string> TestClient::waitForLine(std::string_view prefix, milliseconds within) {
  return process_->waitForLine(prefix, within);
}

}  // namespace dowsel::testing::x11
