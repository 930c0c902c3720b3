/*
 * Keeps handlers in the order they were added and runs those whose name equals the posted one. The
 * list has no lock, so adding, removing and posting must stay on one thread.
 */
#include "platform/notification_center.h"

#include <algorithm>

namespace dowsel::platform {

NotificationCenter::Token NotificationCenter::addObserver(std::string name, std::function<void()> handler) {
  // Tokens count up and are not reused, so a stale one cannot remove a later observer.
  const Token token = nextToken_++;
  entries_.push_back({token, std::move(name), std::make_shared<const std::function<void()>>(std::move(handler))});
  return token;
}

void NotificationCenter::removeObserver(Token token) {
  std::erase_if(entries_, [token](const Entry& e) { return e.token == token; });
}

bool NotificationCenter::isRegistered(Token token) const {
  return std::any_of(entries_.begin(), entries_.end(), [token](const Entry& e) { return e.token == token; });
}

void NotificationCenter::post(const std::string& name) {
  // The list may change while observers run: walk a copy, and skip whoever left it meanwhile.
  std::vector<Entry> observers;
  for (const Entry& e : entries_) {
    if (e.name == name) observers.push_back(e);
  }
  for (const Entry& e : observers) {
    if (isRegistered(e.token)) (*e.handler)();
  }
}

}  // namespace dowsel::platform
