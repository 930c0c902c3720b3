/*
 * Gives the program's controls one way to alter the settings file, and a check to make before
 * excluding an app; both log a refusal and return false.
 */
#include "shell/settings_change.h"

#include "core/log.h"

namespace dowsel {

bool changeSettings(const std::function<void(Config&)>& change) {
  std::optional<Config> config = Config::loadIfReadable();
  if (!config) {
    log("the settings file could not be read and was left unchanged: " + Config::path());
    return false;
  }
  // Alters only the copy in memory; the callback is not called when the read failed.
  change(*config);
  if (!config->save()) {
    log("the settings file could not be written and was left unchanged: " + Config::path());
    return false;
  }
  return true;
}

bool canExclude(const std::string& bundleID, const std::string& name) {
  if (Config::canHoldIdentifier(bundleID)) return true;
  log("could not exclude " + name + ": the settings file cannot hold its bundle identifier " + bundleID);
  return false;
}

}  // namespace dowsel
