#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dowsel::platform {

// In-process named notifications with no object and no user information.
// Observers run synchronously on the posting thread; all posters run on the main thread. A post calls the
// observers registered when it began, except those removed meanwhile (by an earlier observer of the same post).
class NotificationCenter {
 public:
  using Token = std::uint64_t;

  Token addObserver(std::string name, std::function<void()> handler);
  void removeObserver(Token token);
  void post(const std::string& name);

 private:
  struct Entry {
    Token token;
    std::string name;
    // Shared, so that an observer removing itself while it is being called is not destroyed mid-call.
    std::shared_ptr<const std::function<void()>> handler;
  };
  bool isRegistered(Token token) const;
  std::vector<Entry> entries_;
  Token nextToken_ = 1;
};

}  // namespace dowsel::platform
