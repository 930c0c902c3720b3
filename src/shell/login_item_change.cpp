/*
 * Makes the requested login item change and reports how it went; both calls return an error text
 * on failure and nothing on success.
 */
#include "shell/login_item_change.h"

#include "core/log.h"

namespace dowsel {

void changeLoginItem(const platform::Platform& platform, bool startAtLogin) {
  platform::LoginItem& item = *platform.loginItem;
  const std::optional<std::string> error = startAtLogin ? item.registerMainApp() : item.unregisterMainApp();
  if (!error) {
    log(startAtLogin ? "will start at login" : "will no longer start at login");
    return;
  }
  log("could not change the login item: " + *error);
  // The system's own error text comes first, then the way to do it by hand.
  platform.alerts->runModal({"Couldn’t change the login setting",
                             *error + "\n\nYou can also set this yourself in System Settings → General → Login Items.",
                             {}});
}

}  // namespace dowsel
