#pragma once

#include <QNetworkAccessManager>
#include <functional>
#include <memory>

#include "platform/url_session.h"

namespace dowsel::platform::qt {

// HTTP over Qt. Make it, and start its tasks, on the thread that runs Qt's event loop: completions run there.
// A body is read up to the update reply's cap and the transfer is abandoned past it. A request's time-out is
// the longest silence; the whole transfer, redirects included, has `deadline` (NSURLSession's resource
// time-out), so a server that trickles cannot hold it open. Redirects are followed to https, and to plain http
// only from plain http on the same host: plain http is for this machine alone.
class NetworkSession final : public URLSession {
 public:
  static inline const Duration defaultDeadline = Duration::seconds(60);

  explicit NetworkSession(Duration deadline = defaultDeadline) : deadline_(deadline) {}
  ~NetworkSession() override;
  NetworkSession(const NetworkSession&) = delete;
  NetworkSession& operator=(const NetworkSession&) = delete;

  // After this, every completion runs at once with a failure: that of each transfer still in flight, inside
  // the call, and that of a task started later, inside dataTask. Destroying the session does it too.
  void invalidateAndCancel();

  void dataTask(const URLRequest& request, std::function<void(URLTaskResult)> completion) override;

 private:
  Duration deadline_;
  // Made at the first request: most runs never check for updates, and the network stack costs memory.
  std::unique_ptr<QNetworkAccessManager> manager_;
  bool invalidated_ = false;  // a cancellation now is ours, not the time-out's
};

}  // namespace dowsel::platform::qt
