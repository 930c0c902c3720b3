#include "platform/notification_center.h"

#include <algorithm>

namespace dowsel::platform {

NotificationCenter::Token NotificationCenter::addObserver(std::string name, std::function<void()> handler) {
  const Token token = nextToken_++;
  entries_.push_back({token, std::move(name), std::move(handler)});
  return token;
}

void NotificationCenter::removeObserver(Token token) {
  std::erase_if(entries_, [token](const Entry& e) { return e.token == token; });
}

void NotificationCenter::post(const std::string& name) {
  // A copy, so that an observer may add or remove observers while being called.
  std::vector<std::function<void()>> handlers;
  for (const Entry& e : entries_) {
    if (e.name == name) handlers.push_back(e.handler);
  }
  for (auto& h : handlers) h();
}

}  // namespace dowsel::platform
