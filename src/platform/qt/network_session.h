#pragma once

#include <QNetworkAccessManager>
#include <functional>
#include <memory>

#include "platform/url_session.h"

namespace dowsel::platform::qt {

// HTTP over Qt. Make it, and start its tasks, on the thread that runs Qt's event loop: completions run there.
// A body is read up to the update reply's cap and the transfer is abandoned past it.
class NetworkSession final : public URLSession {
 public:
  NetworkSession() = default;
  ~NetworkSession() override;
  NetworkSession(const NetworkSession&) = delete;
  NetworkSession& operator=(const NetworkSession&) = delete;

  // After this, every completion runs at once with a failure: that of each transfer still in flight, inside
  // the call, and that of a task started later, inside dataTask. Destroying the session does it too.
  void invalidateAndCancel();

  void dataTask(const URLRequest& request, std::function<void(URLTaskResult)> completion) override;

 private:
  // Made at the first request: most runs never check for updates, and the network stack costs memory.
  std::unique_ptr<QNetworkAccessManager> manager_;
  bool invalidated_ = false;  // a cancellation now is ours, not the time-out's
};

}  // namespace dowsel::platform::qt
