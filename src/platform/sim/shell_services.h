#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/alerts.h"
#include "platform/bundles.h"
#include "platform/main_queue.h"
#include "platform/open_panel.h"
#include "platform/pasteboard.h"
#include "platform/url_session.h"

namespace dowsel::platform::sim {

struct Session;
class Tracer;

// Alerts are answered at once, by the scripted answer (used once) or by the first button; or, once, not at all.
class SimAlerts final : public Alerts {
 public:
  explicit SimAlerts(Session& session) : session_(session) {}
  std::optional<std::size_t> runModal(const Alert& alert) override;
  void setAnswer(std::optional<std::string> button) {
    answer_ = std::move(button);
    unanswered_ = false;
  }
  void setUnanswered() {
    answer_.reset();
    unanswered_ = true;
  }

 private:
  Session& session_;
  std::optional<std::string> answer_;
  bool unanswered_ = false;
};

// The panel ends at once, with the scripted choice (used once) or cancelled.
class SimOpenPanel final : public OpenPanel {
 public:
  explicit SimOpenPanel(const Tracer& trace) : trace_(trace) {}
  void begin(const OpenPanelRequest& request, Window* sheetOf,
             std::function<void(std::optional<std::vector<std::string>> chosen)> completion) override;
  void setChoice(std::optional<std::vector<std::string>> paths) { choice_ = std::move(paths); }

 private:
  const Tracer& trace_;
  std::optional<std::vector<std::string>> choice_;
};

class SimPasteboard final : public Pasteboard {
 public:
  explicit SimPasteboard(const Tracer& trace) : trace_(trace) {}
  void clearContents() override { text_.reset(); }
  void setString(const std::string& text) override;
  std::optional<std::string> string() const override { return text_; }

 private:
  const Tracer& trace_;
  std::optional<std::string> text_;
};

// One server answers every request, as it was set when the request went out; completions come through the
// main queue.
class SimURLSession final : public URLSession {
 public:
  explicit SimURLSession(MainQueue& mainQueue) : mainQueue_(mainQueue) {}
  void dataTask(const URLRequest& request, std::function<void(URLTaskResult)> completion) override;
  void reply(int status, std::string body, Duration after) { answer_ = {{std::move(body), status, {}}, after}; }
  void fail(std::string description, Duration after) { answer_ = {failure(std::move(description)), after}; }
  const std::vector<URLRequest>& requests() const { return requests_; }

 private:
  struct Answer {
    URLTaskResult result;
    Duration after;
  };

  static URLTaskResult failure(std::string description) { return {{}, {}, std::move(description)}; }

  MainQueue& mainQueue_;
  Answer answer_{failure("A server with the specified hostname could not be found."), Duration::microseconds(100'000)};
  std::vector<URLRequest> requests_;
};

// The program's own bundle, and the application bundles a script declared on disk.
class SimBundles final : public Bundles {
 public:
  SimBundles();
  std::optional<std::string> mainBundleInfo(const std::string& key) const override;
  std::optional<std::string> mainBundleResource(const std::string& name, const std::string& extension) const override;
  std::optional<std::string> bundleIdentifierAt(const std::string& path) const override;
  std::string displayNameAt(const std::string& path) const override;
  std::optional<std::string> applicationPathFor(const std::string& bundleID) const override;

  void setInfo(const std::string& key, std::optional<std::string> value);
  // A second declaration of a path replaces its identifier and keeps its place.
  void add(const std::string& path, std::optional<std::string> bundleID);

 private:
  struct OnDisk {
    std::string path;
    std::optional<std::string> bundleID;
  };

  std::map<std::string, std::string> info_;
  std::vector<OnDisk> onDisk_;  // in the order declared
};

}  // namespace dowsel::platform::sim
