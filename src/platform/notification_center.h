#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace dowsel::platform {

// In-process named notifications with no object and no user information.
// Observers run synchronously on the posting thread; all posters run on the main thread.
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
    std::function<void()> handler;
  };
  std::vector<Entry> entries_;
  Token nextToken_ = 1;
};

}  // namespace dowsel::platform
