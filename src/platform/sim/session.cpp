#include "platform/sim/session.h"

namespace dowsel::platform::sim {

// The program's files live below the session's home by the Linux rules, never the real user's.
Session::Session(const std::string& homeDirectory)
    : home(homeDirectory), files(posix::Environment{home, joinPath(home, ".config"), joinPath(home, ".local/state")}) {
  platform.clock = &time;
  platform.mainQueue = &time;
  platform.runLoop = &runLoop;
  platform.notificationCenter = &notificationCenter;
  platform.files = &files;
  platform.standardError = &console;
  platform.accessibility = &accessibility;
  platform.workspace = &workspace;
  platform.events = &events;
  platform.windowServer = &windowServer;
  platform.processInfo = &processInfo;
  platform.application = &application;
  platform.loginItem = &loginItem;
  platform.bundles = &bundles;
  platform.alerts = &alerts;
  platform.openPanel = &openPanel;
  platform.pasteboard = &pasteboard;
  platform.urlSession = &urlSession;
}

}  // namespace dowsel::platform::sim
