#include "shell/settings_change.h"

#include "core/log.h"

namespace dowsel {

bool changeSettings(const std::function<void(Config&)>& change) {
  std::optional<Config> config = Config::loadIfReadable();
  if (!config) {
    log("the settings file could not be read and was left unchanged: " + Config::path());
    return false;
  }
  change(*config);
  config->save();
  return true;
}

}  // namespace dowsel
