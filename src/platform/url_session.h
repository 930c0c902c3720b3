#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/time.h"
#include "platform/url.h"

namespace dowsel::platform {

struct URLRequest {
  enum class CachePolicy { useProtocolCachePolicy, reloadIgnoringLocalCacheData };

  URL url;
  std::string method = "GET";
  std::vector<std::pair<std::string, std::string>> headers;  // in the order set
  Duration timeout = Duration::seconds(60);
  CachePolicy cachePolicy = CachePolicy::useProtocolCachePolicy;

  bool operator==(const URLRequest&) const = default;
};

// What a finished data task hands its completion: the body and the final HTTP response's status when the
// transfer produced them, the error's localized description when it failed.
struct URLTaskResult {
  std::optional<std::string> data;
  std::optional<int> httpStatus;
  std::optional<std::string> errorDescription;

  bool operator==(const URLTaskResult&) const = default;
};

// The most of a body a data task reads: a transfer that brings more is abandoned and fails. The program's only
// request, the update check, expects a few hundred bytes.
inline constexpr std::size_t maximumBodyBytes = 1 << 20;

// The shared URL session (NSURLSession.sharedSession).
class URLSession {
 public:
  virtual ~URLSession() = default;
  // dataTaskWithRequest:completionHandler: and resume. Returns at once; the completion runs later, and not
  // necessarily on the main thread.
  virtual void dataTask(const URLRequest& request, std::function<void(URLTaskResult)> completion) = 0;
};

}  // namespace dowsel::platform
