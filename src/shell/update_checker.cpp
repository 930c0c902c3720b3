/*
 * Asks the update server for the latest release and tells the user the outcome in an alert.
 * check() sends the request and returns; its completion hops to the main queue, where finish()
 * sorts the result into an accepted reply or a failure and calls the matching present(). A reply
 * is then compared by build number, and the download is opened only when the user picks it. Texts
 * from the server or a transfer error pass through shownText() before an alert shows them.
 */
#include "shell/update_checker.h"

#include <memory>
#include <utility>

#include "core/config.h"
#include "core/log.h"
#include "shell/shown_text.h"
#include "shell/site.h"

namespace dowsel {
namespace {

const platform::Duration requestTimeout = platform::Duration::seconds(20);

// How much of the server's texts an alert shows: more than any real release needs, and an alert that stays
// within the screen however much the server sends.
constexpr std::size_t shownVersionCharacters = 40;
constexpr std::size_t shownNotes = 10;
constexpr std::size_t shownNoteCharacters = 150;
constexpr std::size_t shownFailureCharacters = 300;

void enable(const UpdateChecker::Sender& sender, bool enabled) {
  if (sender) sender(enabled);
}

// What a finished transfer comes to: the reply, or why there is none (a transfer error's description, or
// nothing when the reply itself was wrong).
void finish(const platform::Platform& platform, const platform::URLTaskResult& result) {
  // A transfer error is dealt with before any data is looked at, so a partial reply is not read.
  if (result.errorDescription) return UpdateChecker::present(platform, result.errorDescription);
  if (result.data && result.httpStatus) {
    if (const std::optional<Latest> latest = acceptedReply(*result.httpStatus, *result.data)) {
      return UpdateChecker::present(platform, *latest);
    }
  }
  // The type is spelled out to choose the failure overload; an empty value means there is no
  // detail to show.
  UpdateChecker::present(platform, std::optional<std::string>());
}

}  // namespace

std::string UpdateChecker::currentVersion(const platform::Platform& platform) {
  return platform.bundles->mainBundleInfo("CFBundleShortVersionString").value_or("?");
}

std::int64_t UpdateChecker::currentBuild(const platform::Platform& platform) {
  return buildNumber(platform.bundles->mainBundleInfo("CFBundleVersion"));
}

void UpdateChecker::check(const platform::Platform& platform, Sender sender) {
  // Each way out of the check has to undo this, or the button would stay disabled: the early
  // return below does so itself, and the completion does so otherwise.
  enable(sender, false);
  log("checking for updates (this build is " + currentVersion(platform) + ", build " +
      std::to_string(currentBuild(platform)) + ")");
  const std::optional<platform::URL> address = platform::parseURL(Config::load().apiBase + "/api/latest");
  if (!address) {
    enable(sender, true);
    return;
  }
  // Local caches are bypassed so that an older stored reply cannot hide a new release.
  platform::URLRequest request{*address,
                               "GET",
                               {{"Accept", "application/json"}},
                               requestTimeout,
                               platform::URLRequest::CachePolicy::reloadIgnoringLocalCacheData};
  // The completion may come on another thread: everything after it happens on the main queue.
  platform.urlSession->dataTask(request, [platform, sender = std::move(sender)](platform::URLTaskResult result) {
    platform.mainQueue->async([platform, sender, result = std::move(result)] {
      // Comes before finish(), whose alert is modal: the other way round, the button would stay
      // disabled until the user closed the alert.
      enable(sender, true);
      finish(platform, result);
    });
  });
}

void UpdateChecker::present(const platform::Platform& platform, const Latest& latest) {
  const std::string build = std::to_string(latest.build);
  // Only the build numbers decide; the version texts are just shown. With own build 34, an offer
  // of 34 or 33 is up to date and 35 is an update. An unreadable own build counts as 0, so any
  // positive build is offered.
  if (currentBuild(platform) >= latest.build) {
    log("up to date — the site offers " + latest.version + " build " + build);
    platform.alerts->runModal({"Dowsel is up to date",
                               "You have version " + currentVersion(platform) + " (build " +
                                   std::to_string(currentBuild(platform)) + "), which is the latest.",
                               {}});
    return;
  }
  log("update available: " + latest.version + " build " + build + " at " + latest.url.text);
  std::string informative =
      "You have " + currentVersion(platform) + " (build " + std::to_string(currentBuild(platform)) + ").";
  if (!latest.notes.empty()) {
    informative += "\n\nWhat’s new:";
    // Long lists are shortened: twelve notes give ten bullets and a line with "…", while exactly
    // ten give no such line.
    for (std::size_t i = 0; i < latest.notes.size() && i < shownNotes; ++i) {
      informative += "\n  •  " + shownText(latest.notes[i], shownNoteCharacters);
    }
    if (latest.notes.size() > shownNotes) informative += "\n  " + std::string(leftOut);
  }
  const std::optional<std::size_t> chosen =
      platform.alerts->runModal({"Dowsel " + shownText(latest.version, shownVersionCharacters) + " is available",
                                 informative,
                                 {"Download", "Not Now"}});
  // Only "Download" downloads: an alert ended without a choice (the program asked to quit) is "Not Now".
  if (chosen != 0u) return;
  log("opening the download for " + latest.version);
  platform.workspace->openURL(latest.url);
}

void UpdateChecker::present(const platform::Platform& platform, const std::optional<std::string>& failure) {
  log("update check failed: " + failure.value_or("no detail"));
  // Without a detail the text starts directly with the reassurance, leaving no blank lines at the
  // top.
  const std::string informative = (failure ? shownText(*failure, shownFailureCharacters) + "\n\n" : std::string()) +
                                  "Nothing is wrong with Dowsel — it just couldn’t reach " + site::host + ". " +
                                  "You can always see the current version at " + site::host + "/changelog.";
  const std::optional<std::size_t> chosen =
      platform.alerts->runModal({"Couldn’t check for updates", informative, {"OK", "Open Changelog"}});
  // The answer is a button's position, so 1 is "Open Changelog"; "OK" and an alert ended without a
  // choice both stop here.
  if (chosen != 1u) return;
  if (const auto changelog = platform::parseURL(site::page("/changelog"))) platform.workspace->openURL(*changelog);
}

}  // namespace dowsel
