/*
 * Answers the program's alerts, open panels, pasteboard writes, web requests and bundle lookups
 * from values a script set beforehand. Alerts and panels finish within the call, using up their
 * scripted reply, while web requests complete later as steps on the main queue. Alerts, panels and
 * pasteboard writes leave trace lines.
 */
#include "platform/sim/shell_services.h"

#include <algorithm>
#include <string_view>

#include "platform/build_info.h"
#include "platform/sim/session.h"

namespace dowsel::platform::sim {
namespace {

// NSURLErrorTimedOut's description: the transfer gives up once the request's time-out has passed.
constexpr const char* timedOut = "The request timed out.";
constexpr const char* ownResources = "/Applications/Dowsel.app/Contents/Resources/";

std::string indented(std::string_view text) {
  std::string line = "  ";
  line += text;
  return line;
}

}  // namespace

std::optional<std::size_t> SimAlerts::runModal(const Alert& alert) {
  // An alert without buttons of its own gets this one, so index 0 exists for the default answer
  // and the trace.
  static const std::vector<std::string> platformButtons{"OK"};
  const std::vector<std::string>& buttons = alert.buttons.empty() ? platformButtons : alert.buttons;
  std::string listed;
  for (const std::string& button : buttons) {
    if (!listed.empty()) listed += ' ';
    listed += '[';
    listed += button;
    listed += ']';
  }

  std::optional<std::size_t> chosen = 0;
  // Both scripted replies are cleared as they are read, so they serve this alert alone and the
  // next one falls back to the first button.
  if (std::exchange(unanswered_, false)) {
    chosen.reset();
  } else if (const auto answer = std::exchange(answer_, std::nullopt)) {
    // Titles are compared exactly: with the buttons "Quit" and "Cancel", the answer "Cancel" gives
    // index 1.
    const auto found = std::find(buttons.begin(), buttons.end(), *answer);
    if (found != buttons.end()) {
      chosen = static_cast<std::size_t>(found - buttons.begin());
    } else {
      std::string problem = "answer \"";
      problem += *answer;
      problem += "\": the alert has no such button (";
      problem += listed;
      problem += ')';
      // The alert still ends with the first button. A problem not yet taken is overwritten.
      session_.problem = std::move(problem);
    }
  }

  std::string message = "alert: ";
  message += alert.messageText;
  session_.trace(message);
  if (!alert.informativeText.empty()) {
    std::string_view rest = alert.informativeText;
    // Traces one line per round: "a\n\nb" gives an indented a, an empty line without indent, and
    // an indented b. A trailing newline gives one more empty line.
    for (bool more = true; more;) {
      const auto newline = rest.find('\n');
      more = newline != std::string_view::npos;
      const std::string_view line = rest.substr(0, newline);
      session_.trace(line.empty() ? std::string() : indented(line));
      if (more) rest.remove_prefix(newline + 1);
    }
  }
  listed += " → ";
  listed += chosen ? buttons[*chosen] : "no answer";
  session_.trace(indented(listed));
  return chosen;
}

void SimOpenPanel::begin(const OpenPanelRequest& request, Window*,
                         std::function<void(std::optional<std::vector<std::string>> chosen)> completion) {
  std::string title = "open panel: ";
  title += request.title;
  trace_(title);
  // Taken before the completion runs, so a panel opened from inside it does not get the same
  // choice again.
  auto chosen = std::exchange(choice_, std::nullopt);
  if (chosen) {
    for (const std::string& path : *chosen) {
      std::string line = "  chose ";
      line += path;
      trace_(line);
    }
  } else {
    trace_("  cancelled");
  }
  // Runs before begin() returns, so the caller must be ready for its result by then.
  completion(std::move(chosen));
}

void SimPasteboard::setString(const std::string& text) {
  text_ = text;
  trace_("clipboard set");
}

void SimURLSession::dataTask(const URLRequest& request, std::function<void(URLTaskResult)> completion) {
  requests_.push_back(request);
  // A copy, so a reply() or fail() made while the request is under way affects later requests
  // only.
  Answer answer = answer_;
  // A time-out of zero or less sets no limit. With a time-out of 5 s, an answer due after 8 s
  // becomes a failure at 5 s, while one due at exactly 5 s still arrives.
  if (request.timeout > Duration() && answer.after > request.timeout) {
    answer = {failure(timedOut), request.timeout};
  }
  // The step owns the completion and the result, because both are needed after this call has
  // returned.
  mainQueue_.asyncAfter(
      answer.after, [completion = std::move(completion), result = std::move(answer.result)] { completion(result); });
}

SimBundles::SimBundles()
    : info_{{"CFBundleShortVersionString", buildinfo::version}, {"CFBundleVersion", buildinfo::build}} {}

std::optional<std::string> SimBundles::mainBundleInfo(const std::string& key) const {
  const auto found = info_.find(key);
  if (found == info_.end()) return std::nullopt;
  return found->second;
}

// Both menu-bar icon images ship in the bundle.
std::optional<std::string> SimBundles::mainBundleResource(const std::string& name, const std::string& extension) const {
  if ((name != "menubar-active" && name != "menubar-paused") || extension != "png") return std::nullopt;
  std::string path = ownResources;
  path += name;
  path += '.';
  path += extension;
  return path;
}

// An unknown path and a bundle declared without an identifier both give nothing.
std::optional<std::string> SimBundles::bundleIdentifierAt(const std::string& path) const {
  const auto found = std::find_if(onDisk_.begin(), onDisk_.end(), [&](const OnDisk& b) { return b.path == path; });
  if (found == onDisk_.end()) return std::nullopt;
  return found->bundleID;
}

std::string SimBundles::displayNameAt(const std::string& path) const { return lastPathComponent(path); }

std::optional<std::string> SimBundles::applicationPathFor(const std::string& bundleID) const {
  // Several paths may share an identifier, and the one declared first wins. Bundles without an
  // identifier never match.
  const auto found =
      std::find_if(onDisk_.begin(), onDisk_.end(), [&](const OnDisk& b) { return b.bundleID == bundleID; });
  if (found == onDisk_.end()) return std::nullopt;
  return found->path;
}

// Passing no value removes the key, after which mainBundleInfo() finds nothing for it. This works
// for the two version keys set at construction too.
void SimBundles::setInfo(const std::string& key, std::optional<std::string> value) {
  if (value) {
    info_.insert_or_assign(key, std::move(*value));
  } else {
    info_.erase(key);
  }
}

void SimBundles::add(const std::string& path, std::optional<std::string> bundleID) {
  // Replacing in place keeps paths unique and preserves the order that applicationPathFor()
  // depends on.
  for (OnDisk& bundle : onDisk_) {
    if (bundle.path == path) {
      bundle.bundleID = std::move(bundleID);
      return;
    }
  }
  onDisk_.push_back({path, std::move(bundleID)});
}

}  // namespace dowsel::platform::sim
