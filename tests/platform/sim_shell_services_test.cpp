/*
 * Checks the simulated services around the program: activation and policy, alerts, the open panel,
 * the clipboard, URL requests, bundles, the login item and a second running copy. SimShellTest
 * collects the lines the desktop sends to its trace sink, so many tests act through the platform
 * interfaces and then compare the whole trace, which also proves that nothing else was traced.
 * Answers and failures are set on the desktop before the call that meets them. Dowsel itself runs
 * as pid 77 and a second copy as pid 78, next to the fixture's apps 501 and 502.
 */
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/build_info.h"
#include "sim_fixture.h"

namespace dowsel::platform::sim::testing {
namespace {

using Lines = std::vector<std::string>;

// Hears what a copy of the program's delegate is told.
class RecordingDelegate final : public ApplicationDelegate {
 public:
  void applicationDidFinishLaunching() override { heard.push_back("didFinishLaunching"); }
  bool applicationShouldHandleReopen(bool hasVisibleWindows) override {
    heard.push_back(hasVisibleWindows ? "reopen with windows" : "reopen");
    // The desktop's behaviour on a false result is not covered by these tests.
    return true;
  }
  void applicationWillTerminate() override { heard.push_back("willTerminate"); }

  Lines heard;
};

class SimShellTest : public SimTest {
 protected:
  SimShellTest() {
    // Installed before the apps are added. Launching them leaves no line, so a test starts with an
    // empty trace.
    desktop.setTraceSink([this](const std::string& line) { traced.push_back(line); });
    desktop.addApplication(appSpec(501, "Mail"));
    desktop.addApplication(appSpec(502, "Notes"));
  }

  Application& application() { return *desktop.platform().application; }
  // Turns the frontmost app into its pid, with nullopt when no app is in front, so tests can
  // compare it directly.
  std::optional<ProcessId> frontmost() {
    const auto app = workspace().frontmostApplication();
    return app ? std::optional(app->processIdentifier()) : std::nullopt;
  }

  Lines traced;
};

TEST_F(SimShellTest, OnlyAChangeOfPolicyIsTracedAndEveryActivation) {
  desktop.setFrontmost(501);
  application().setActivationPolicy(ActivationPolicy::accessory);
  // Setting the policy it already has is no change, so no line appears.
  EXPECT_TRUE(traced.empty()) << "Dowsel starts as an accessory";

  application().setActivationPolicy(ActivationPolicy::regular);
  application().setActivationPolicy(ActivationPolicy::regular);
  application().activateIgnoringOtherApps();
  EXPECT_EQ(frontmost(), 77);
  application().activateIgnoringOtherApps();
  EXPECT_EQ(workspace().runningApplicationWithProcessIdentifier(77)->activationPolicy(), ActivationPolicy::regular);
  application().setActivationPolicy(ActivationPolicy::accessory);
  // Four lines for five calls: the second "regular" repeats the policy and adds none, while the
  // second activation is traced although Dowsel was already in front.
  EXPECT_EQ(traced, (Lines{"policy regular", "activated", "activated", "policy accessory"}));
  // Becoming an accessory again gives the front back to 501, the app in front before Dowsel
  // activated itself.
  EXPECT_EQ(frontmost(), 501);
}

struct FrontCase {
  const char* name;
  std::optional<ProcessId> before;          // in front when Dowsel activates itself
  std::function<void(Desktop&)> meanwhile;  // while Dowsel is regular
  std::optional<ProcessId> afterAccessory;  // in front once it is an accessory again
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of FrontCase. It
// makes failures show the case's name instead of the raw bytes of the struct.
void PrintTo(const FrontCase& c, std::ostream* os) { *os << c.name; }

class GoingBackToAccessory : public SimShellTest, public ::testing::WithParamInterface<FrontCase> {};

TEST_P(GoingBackToAccessory, HandsTheFrontBackOnlyWhileInFront) {
  const FrontCase& c = GetParam();
  desktop.setFrontmost(c.before);
  application().setActivationPolicy(ActivationPolicy::regular);
  application().activateIgnoringOtherApps();
  application().activateIgnoringOtherApps();  // already in front: who was before stays remembered
  // Runs between the activation and the return to accessory, the span in which the remembered app
  // can quit or be replaced.
  c.meanwhile(desktop);
  application().setActivationPolicy(ActivationPolicy::accessory);
  EXPECT_EQ(frontmost(), c.afterAccessory);
}

// When the remembered app has quit, the front stays empty: 502 is still running but is not picked
// in its place. When the user has moved on to 502, Dowsel is no longer in front and so changes
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Fronts, GoingBackToAccessory,
    ::testing::Values(FrontCase{"theAppBefore", 501, [](Desktop&) {}, 501},
                      FrontCase{"noAppBefore", std::nullopt, [](Desktop&) {}, std::nullopt},
                      FrontCase{"theAppBeforeHasQuit", 501, [](Desktop& d) { d.quitApplication(501); }, std::nullopt},
                      FrontCase{"theUserChoseAnother", 501, [](Desktop& d) { d.setFrontmost(502); }, 502},
                      FrontCase{"theUserCameBack", 501,
                                [](Desktop& d) {
                                  d.setFrontmost(502);
                                  // Coming back renews what is remembered. 501 was in front at the
                                  // first activation, but 502 was in front just before this one,
                                  // so 502 gets the front afterwards.
                                  d.setFrontmost(77);
                                },
                                502}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SimShellTest, ActivatingAnotherAppIsTracedWhenItHappens) {
  desktop.setFrontmost(502);
  EXPECT_TRUE(traced.empty()) << "the user's activations are not the program's";
  const auto mail = workspace().runningApplicationWithProcessIdentifier(501);
  EXPECT_TRUE(mail->activate());
  EXPECT_EQ(frontmost(), 501);
  desktop.quitApplication(501);
  // The object outlives its process. Activating it then reports false and leaves no line, so the
  // trace holds the first activation alone.
  EXPECT_FALSE(mail->activate());
  EXPECT_EQ(traced, Lines{"activated pid 501"});
}

TEST_F(SimShellTest, TerminatingIsTracedOnceAndTheDelegateHearsIt) {
  RecordingDelegate delegate;
  application().setDelegate(&delegate);
  application().terminate();
  // The first call returns, as the simulation records the request instead of ending the process.
  // The repeat must add neither a line nor a second willTerminate.
  application().terminate();
  EXPECT_TRUE(desktop.ownTerminationRequested());
  EXPECT_EQ(traced, Lines{"terminating"});
  EXPECT_EQ(delegate.heard, Lines{"willTerminate"});
}

TEST_F(SimShellTest, ReopeningAsksTheDelegate) {
  desktop.reopen();  // no delegate yet: nothing to ask
  RecordingDelegate delegate;
  application().setDelegate(&delegate);
  desktop.reopen();
  // The entry without "with windows" shows that the delegate was told of no visible windows. One
  // entry for two reopens: the first came before there was a delegate and is not kept for it.
  EXPECT_EQ(delegate.heard, Lines{"reopen"});
  EXPECT_TRUE(traced.empty());
}

TEST_F(SimShellTest, WorkspaceAccessAndClipboardActionsAreTraced) {
  Workspace& ws = workspace();
  ws.openURL(*parseURL("https://dowsel.app/help"));
  ws.selectFile(home.path() + "/.config/Dowsel/config.txt");
  EXPECT_EQ(ws.accessibilityPaneAddress(),
            "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility");

  // Of the three calls just the last leaves "access prompt". This one asks for the prompt while
  // access is granted, and the second finds access missing but does not ask. All three are counted
  // as accessibility calls.
  ax().isProcessTrustedWithOptions(true);
  desktop.setTrusted(false);
  ax().isProcessTrustedWithOptions(false);
  ax().isProcessTrustedWithOptions(true);
  EXPECT_EQ(desktop.accessibilityCallsByOperation().at("isProcessTrustedWithOptions"), 3u);

  Pasteboard& pasteboard = *desktop.platform().pasteboard;
  EXPECT_EQ(desktop.clipboard(), std::nullopt);
  // Clearing is not traced, here or below, and the clipboard reads as nullopt afterwards, not as
  // an empty string. Setting text is traced without the text itself.
  pasteboard.clearContents();
  pasteboard.setString("Dowsel 1.0\nmacOS 14.5.0\n");
  EXPECT_EQ(desktop.clipboard(), "Dowsel 1.0\nmacOS 14.5.0\n");
  EXPECT_EQ(pasteboard.string(), desktop.clipboard());
  pasteboard.clearContents();
  EXPECT_EQ(desktop.clipboard(), std::nullopt);

  EXPECT_EQ(traced, (Lines{"opened https://dowsel.app/help", "revealed " + home.path() + "/.config/Dowsel/config.txt",
                           "access prompt", "clipboard set"}));
}

// One alert and how it should end. The answer is a button's title given beforehand, with nullopt
// for none given; chosen is the index of the button that runModal returns; problem is the
// complaint the desktop keeps when the answer fits no button.
struct AlertCase {
  const char* name;
  Alert alert;
  std::optional<std::string> answer;
  std::optional<std::size_t> chosen;
  Lines traced;
  std::optional<std::string> problem;
};

void PrintTo(const AlertCase& c, std::ostream* os) { *os << c.name; }

class SimAlertTest : public SimShellTest, public ::testing::WithParamInterface<AlertCase> {};

TEST_P(SimAlertTest, IsAnsweredAtOnceAndTracedAsABlock) {
  const AlertCase& c = GetParam();
  desktop.setAlertAnswer(c.answer);
  EXPECT_EQ(desktop.platform().alerts->runModal(c.alert), c.chosen);
  EXPECT_EQ(traced, c.traced);
  // Taking the problem also clears it, so the second call must find nothing.
  EXPECT_EQ(desktop.takeProblem(), c.problem);
  EXPECT_EQ(desktop.takeProblem(), std::nullopt) << "taken";
}

// Shared by the cases below and by the later alert tests, which rely on "Open Changelog" being
// button 0 and "Later" button 1.
const Alert update{"Dowsel 1.3 is available", "You have 1.2.", {"Open Changelog", "Later"}};
// It names no buttons, so the platform supplies a single "OK", which counts as button 0 and can be
// given as an answer.
const Alert plain{"Could not check for updates", "", {}};

// Without an answer the first button is taken. Informative text becomes one trace line per line of
// text: "Version 1.0\n\nmacOS 14.5.0\n" gives four, the two with text indented by two spaces and
// the two empty ones left bare, the last of them from the trailing newline. Empty informative text
// gives no line at all. An answer naming no button, such as "Cancel" for OK and Open Changelog,
// falls back to button 0 and leaves a problem that lists the real buttons.
INSTANTIATE_TEST_SUITE_P(
    Alerts, SimAlertTest,
    ::testing::Values(
        AlertCase{"theFirstButton",
                  update,
                  std::nullopt,
                  0,
                  {"alert: Dowsel 1.3 is available", "  You have 1.2.", "  [Open Changelog] [Later] → Open Changelog"},
                  std::nullopt},
        AlertCase{"theAnswer",
                  update,
                  "Later",
                  1,
                  {"alert: Dowsel 1.3 is available", "  You have 1.2.", "  [Open Changelog] [Later] → Later"},
                  std::nullopt},
        AlertCase{"thePlatformsOwnOK",
                  plain,
                  std::nullopt,
                  0,
                  {"alert: Could not check for updates", "  [OK] → OK"},
                  std::nullopt},
        AlertCase{"answeredByThePlatformsOwnOK",
                  plain,
                  "OK",
                  0,
                  {"alert: Could not check for updates", "  [OK] → OK"},
                  std::nullopt},
        AlertCase{"informativeLines",
                  {"Copied", "Version 1.0\n\nmacOS 14.5.0\n", {"OK"}},
                  std::nullopt,
                  0,
                  {"alert: Copied", "  Version 1.0", "", "  macOS 14.5.0", "", "  [OK] → OK"},
                  std::nullopt},
        AlertCase{"anAnswerItDoesNotHave",
                  {"Up to date", "", {"OK", "Open Changelog"}},
                  "Cancel",
                  0,
                  {"alert: Up to date", "  [OK] [Open Changelog] → OK"},
                  R"(answer "Cancel": the alert has no such button ([OK] [Open Changelog]))"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SimShellTest, AnAlertAnswerIsUsedOnce) {
  Alerts& alerts = *desktop.platform().alerts;
  desktop.setAlertAnswer("Later");
  EXPECT_EQ(alerts.runModal(update), 1u);
  // The first alert used up "Later", so this one falls back to button 0.
  EXPECT_EQ(alerts.runModal(update), 0u);
  desktop.setAlertAnswer("Nope");
  alerts.runModal(update);
  // The unfitting answer was used up by the alert before, and this run, which goes well, must not
  // wipe the problem that one left.
  EXPECT_EQ(alerts.runModal(update), 0u);
  EXPECT_TRUE(desktop.takeProblem()) << "kept until taken";
}

TEST_F(SimShellTest, AnAlertEndedUnansweredHasNoAnswerOnce) {
  Alerts& alerts = *desktop.platform().alerts;
  desktop.setAlertAnswer("Later");
  // Takes precedence over the answer set just before, and uses it up: the next alert returns
  // nullopt and the one after it button 0. No problem is recorded, because ending unanswered was
  // asked for.
  desktop.endNextAlertUnanswered();
  EXPECT_EQ(alerts.runModal(update), std::nullopt);
  EXPECT_EQ(alerts.runModal(update), 0u) << "the answer given before is gone too";
  EXPECT_EQ(traced, (Lines{"alert: Dowsel 1.3 is available", "  You have 1.2.",
                           "  [Open Changelog] [Later] → no answer", "alert: Dowsel 1.3 is available",
                           "  You have 1.2.", "  [Open Changelog] [Later] → Open Changelog"}));
  EXPECT_EQ(desktop.takeProblem(), std::nullopt);
}

TEST_F(SimShellTest, TheOpenPanelEndsAtOnceWithTheChoiceOnce) {
  OpenPanelRequest request;
  request.title = "Choose Apps";
  request.allowsMultipleSelection = true;
  std::vector<std::optional<std::vector<std::string>>> completions;
  const auto complete = [&](std::optional<std::vector<std::string>> chosen) {
    // Written into the same list as the desktop's own lines, so the comparison also fixes when the
    // completion runs: after the chosen paths, and before the second panel opens.
    traced.push_back("completion");
    completions.push_back(std::move(chosen));
  };

  desktop.setOpenPanelChoice(std::vector<std::string>{"/Applications/Mail.app", "/Applications/My Notes.app"});
  desktop.platform().openPanel->begin(request, nullptr, complete);
  // The choice served the first panel, so this one counts as cancelled and completes with nullopt,
  // not with an empty list.
  desktop.platform().openPanel->begin(request, nullptr, complete);
  EXPECT_EQ(traced,
            (Lines{"open panel: Choose Apps", "  chose /Applications/Mail.app", "  chose /Applications/My Notes.app",
                   "completion", "open panel: Choose Apps", "  cancelled", "completion"}));
  EXPECT_EQ(completions,
            (std::vector<std::optional<std::vector<std::string>>>{
                std::vector<std::string>{"/Applications/Mail.app", "/Applications/My Notes.app"}, std::nullopt}));
}

class SimURLSessionTest : public SimShellTest {
 protected:
  // Sends a request for the path; its result lands in results[path] when the completion runs.
  void send(const std::string& path, Duration timeout = Duration::seconds(20)) {
    URLRequest request;
    request.url = *parseURL("https://dowsel.app/" + path);
    request.headers = {{"Accept", "application/json"}};
    request.timeout = timeout;
    // The completion runs after send has returned, so path is captured by value.
    desktop.platform().urlSession->dataTask(request, [this, path](URLTaskResult result) {
      // The label joins the path and the simulated time of completion in microseconds: "b@500000"
      // is b answered after half a second. Entries stand in the order of completion, not of
      // sending.
      results.emplace_back(path + "@" + std::to_string(desktop.now().sinceEpoch().inMicroseconds()), result);
    });
  }
  std::vector<std::pair<std::string, URLTaskResult>> results;
};

TEST_F(SimURLSessionTest, ByDefaultNoServerIsFoundATenthOfASecondLater) {
  send("a");
  // Runs what is due without moving the clock, so an answer a tenth of a second away stays
  // pending.
  desktop.runDue();
  EXPECT_TRUE(results.empty()) << "not before the delay, and never inside the call";
  desktop.advanceTo(at(1));
  ASSERT_EQ(results.size(), 1u);
  // The clock was sent to 1 s, yet the completion saw 100000 microseconds: on the way there, work
  // runs at its own due time.
  EXPECT_EQ(results[0].first, "a@100000");
  EXPECT_EQ(results[0].second,
            (URLTaskResult{std::nullopt, std::nullopt, "A server with the specified hostname could not be found."}));
}

TEST_F(SimURLSessionTest, EachRequestGetsTheAnswerSetWhenItWasSent) {
  desktop.setServerReply(200, R"({"version":"1.3"})", Duration::seconds(2));
  send("a");
  // Replaces the reply for later requests; "a", already sent, keeps its 200 and its two seconds.
  // The delays of 2, 0.5 and 0 seconds make the answers arrive as c, b, a.
  desktop.setServerFailure("The Internet connection appears to be offline.", Duration::seconds(0.5));
  send("b");
  desktop.setServerReply(404, "", Duration());
  send("c");
  desktop.advanceTo(at(10));
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[0].first, "c@0");
  // An error status is still an answer: the body is present though empty, and there is no error
  // text. A connection failure is the reverse, with neither body nor status.
  EXPECT_EQ(results[0].second, (URLTaskResult{"", 404, std::nullopt}));
  EXPECT_EQ(results[1].first, "b@500000");
  EXPECT_EQ(results[1].second,
            (URLTaskResult{std::nullopt, std::nullopt, "The Internet connection appears to be offline."}));
  EXPECT_EQ(results[2].first, "a@2000000");
  EXPECT_EQ(results[2].second, (URLTaskResult{R"({"version":"1.3"})", 200, std::nullopt}));

  ASSERT_EQ(desktop.requests().size(), 3u);
  EXPECT_EQ(desktop.requests()[1].url.text, "https://dowsel.app/b");
  EXPECT_EQ(desktop.requests()[1].headers,
            (std::vector<std::pair<std::string, std::string>>{{"Accept", "application/json"}}));
}

TEST_F(SimURLSessionTest, AServerSlowerThanTheRequestsTimeOutIsNotWaitedFor) {
  // Serves both requests below, as a reply stays set after use, unlike an alert answer. Its 20
  // seconds equal the default time-out of the first request and still count as in time; the second
  // gives up after 15, before the reply is due.
  desktop.setServerReply(200, "{}", Duration::seconds(20));
  send("onTime");
  send("late", Duration::seconds(15));
  desktop.advanceTo(at(60));
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].first, "late@15000000");
  EXPECT_EQ(results[0].second, (URLTaskResult{std::nullopt, std::nullopt, "The request timed out."}));
  EXPECT_EQ(results[1].first, "onTime@20000000");
  EXPECT_EQ(results[1].second.httpStatus, 200);
}

TEST_F(SimShellTest, TheOwnBundleAnswersItsInformationAndIcons) {
  const Bundles& bundles = *desktop.platform().bundles;
  // Version and build come from the program's build information until a test overrides them; a key
  // that has not been set, such as the name, reads as nullopt.
  EXPECT_EQ(bundles.mainBundleInfo("CFBundleShortVersionString"), buildinfo::version);
  EXPECT_EQ(bundles.mainBundleInfo("CFBundleVersion"), buildinfo::build);
  EXPECT_EQ(bundles.mainBundleInfo("CFBundleName"), std::nullopt);
  desktop.setOwnBundleInfo("CFBundleVersion", "42");
  // Setting nullopt hides a built-in value, which is different from never having set the key.
  desktop.setOwnBundleInfo("CFBundleShortVersionString", std::nullopt);
  EXPECT_EQ(bundles.mainBundleInfo("CFBundleVersion"), "42");
  EXPECT_EQ(bundles.mainBundleInfo("CFBundleShortVersionString"), std::nullopt);

  const auto active = bundles.mainBundleResource("menubar-active", "png");
  const auto paused = bundles.mainBundleResource("menubar-paused", "png");
  ASSERT_TRUE(active && paused);
  // Just the end of the path is compared, so the folder that holds the icons may change.
  EXPECT_TRUE(active->ends_with("/menubar-active.png"));
  EXPECT_TRUE(paused->ends_with("/menubar-paused.png"));
  EXPECT_EQ(bundles.mainBundleResource("menubar-active", "pdf"), std::nullopt);
  // Name and extension must both match in full; the common beginning of the two icon names finds
  // nothing.
  EXPECT_EQ(bundles.mainBundleResource("menubar", "png"), std::nullopt);
}

TEST_F(SimShellTest, BundlesOnDiskAreTheDeclaredOnes) {
  desktop.addBundle("/Applications/Mail.app", "com.apple.mail");
  desktop.addBundle("/Users/u/Old/Mail.app", "com.apple.mail");
  desktop.addBundle("/Applications/Broken.app", std::nullopt);
  const Bundles& bundles = *desktop.platform().bundles;
  // Identifiers need the path exactly as declared, so a trailing slash already loses it. Display
  // names need no declaration: they are the last component of the path, with a trailing slash
  // ignored.
  const struct {
    const char* path;
    std::optional<std::string> bundleID;
    const char* displayName;
  } cases[] = {
      {"/Applications/Mail.app", "com.apple.mail", "Mail.app"},
      {"/Users/u/Old/Mail.app", "com.apple.mail", "Mail.app"},
      {"/Applications/Broken.app", std::nullopt, "Broken.app"},
      {"/Applications/Undeclared.app", std::nullopt, "Undeclared.app"},
      {"/Applications/Mail.app/", std::nullopt, "Mail.app"},
      {"Relative.app", std::nullopt, "Relative.app"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bundles.bundleIdentifierAt(c.path), c.bundleID) << c.path;
    EXPECT_EQ(bundles.displayNameAt(c.path), c.displayName) << c.path;
  }
  EXPECT_EQ(bundles.applicationPathFor("com.apple.mail"), "/Applications/Mail.app") << "the first declared";
  EXPECT_EQ(bundles.applicationPathFor("com.apple.Notes"), std::nullopt);

  // Declaring a path again replaces its identifier. The first Mail.app then no longer answers for
  // com.apple.mail, and the lookup moves on to the second one.
  desktop.addBundle("/Applications/Mail.app", "com.example.other");
  EXPECT_EQ(bundles.bundleIdentifierAt("/Applications/Mail.app"), "com.example.other") << "declared again";
  EXPECT_EQ(bundles.applicationPathFor("com.apple.mail"), "/Users/u/Old/Mail.app");
}

TEST_F(SimShellTest, TheSystemIsSonomaOnAppleSiliconUntilSetOtherwise) {
  EXPECT_EQ(desktop.platform().processInfo->operatingSystem(), (OperatingSystem{"macOS", 14, 5, 0, "arm64"}));
  const OperatingSystem ventura{"macOS", 13, 6, 1, "x86_64"};
  desktop.setOperatingSystem(ventura);
  EXPECT_EQ(desktop.platform().processInfo->operatingSystem(), ventura);
}

TEST_F(SimShellTest, TheLoginItemChangesOnlyWhenAskingSucceeds) {
  LoginItem& login = *desktop.platform().loginItem;
  EXPECT_EQ(login.status(), LoginItem::Status::notRegistered);
  EXPECT_EQ(login.registerMainApp(), std::nullopt);
  EXPECT_EQ(login.status(), LoginItem::Status::enabled);
  EXPECT_EQ(login.unregisterMainApp(), std::nullopt);
  EXPECT_EQ(login.status(), LoginItem::Status::notRegistered);

  desktop.setLoginItemStatus(LoginItem::Status::requiresApproval);
  // Stays in force until cleared, so both calls below fail, and the status must be left as it was.
  desktop.setLoginItemFailure("Operation not permitted");
  EXPECT_EQ(login.registerMainApp(), "Operation not permitted");
  EXPECT_EQ(login.unregisterMainApp(), "Operation not permitted");
  EXPECT_EQ(login.status(), LoginItem::Status::requiresApproval);
  desktop.setLoginItemFailure(std::nullopt);
  EXPECT_EQ(login.unregisterMainApp(), std::nullopt);
  EXPECT_EQ(login.status(), LoginItem::Status::notRegistered);
  // Attempts are counted whether they succeed or not: two registrations, one of them refused, and
  // three unregistrations, again with one refused.
  EXPECT_EQ(desktop.loginItemRegistrations(), 2);
  EXPECT_EQ(desktop.loginItemUnregistrations(), 3);
}

class SimSecondCopyTest : public SimShellTest {
 protected:
  // Records "launch 78" / "terminate 78" as the workspace's notifications arrive.
  void watchLaunchesAndTerminations() {
    for (const auto& [event, what] : {std::pair(WorkspaceEvent::didLaunchApplication, "launch"),
                                      std::pair(WorkspaceEvent::didTerminateApplication, "terminate")}) {
      // The handler is called from runDue and not during the event, so a test must drain the queue
      // before it reads heard. It captures just a pointer for the word, which is fine because that
      // points to a string literal.
      workspace().addObserver(event, [this, what](const WorkspaceNotification& n) {
        heard.push_back(std::string(what) + " " + std::to_string(n.application->processIdentifier()));
      });
    }
  }
  Lines heard;
};

TEST_F(SimSecondCopyTest, RunsAsItsOwnProcessAndIsGoneAfterwards) {
  watchLaunchesAndTerminations();
  desktop.setFrontmost(501);
  RecordingDelegate ownDelegate;
  application().setDelegate(&ownDelegate);
  RecordingDelegate copyDelegate;
  // Kept beyond the run on purpose, to call the copy's application after its process has gone.
  Application* copyApplication = nullptr;

  // The callback plays the copy's whole life: it runs before runSecondCopy returns, and the copy
  // has quit by then. The copy has its own application and process info but shares the workspace
  // with the first.
  desktop.runSecondCopy([&](const Platform& copy) {
    EXPECT_EQ(copy.processInfo->processIdentifier(), 78);
    EXPECT_EQ(copy.processInfo->mainBundleIdentifier(), "app.dowsel.Dowsel");
    EXPECT_EQ(copy.processInfo->operatingSystem(), desktop.platform().processInfo->operatingSystem());
    EXPECT_EQ(copy.workspace, desktop.platform().workspace);
    const auto copies = copy.workspace->runningApplicationsWithBundleIdentifier("app.dowsel.Dowsel");
    ASSERT_EQ(copies.size(), 2u);
    // Running copies are listed in launch order, so index 0 is the first copy, pid 77, and index 1
    // the new one.
    EXPECT_EQ(copies[1]->processIdentifier(), 78);
    EXPECT_EQ(copies[1]->localizedName(), "Dowsel");
    EXPECT_EQ(copies[1]->activationPolicy(), ActivationPolicy::accessory);

    copyApplication = copy.application;
    copy.application->setDelegate(&copyDelegate);
    copy.application->setActivationPolicy(ActivationPolicy::accessory);
    copy.application->setActivationPolicy(ActivationPolicy::regular);
    EXPECT_EQ(copies[1]->activationPolicy(), ActivationPolicy::regular);
    EXPECT_EQ(copies[0]->activationPolicy(), ActivationPolicy::accessory) << "the first copy's stays";
    copies[0]->activate();
    copy.application->terminate();
  });

  // What the copy does is traced with the prefix "copy: ". Setting it to accessory left no line,
  // because a copy starts with that policy.
  EXPECT_EQ(traced, (Lines{"copy: policy regular", "copy: activated pid 77", "copy: terminating"}));
  EXPECT_EQ(frontmost(), 77);
  EXPECT_FALSE(desktop.ownTerminationRequested());
  EXPECT_EQ(copyDelegate.heard, Lines{"willTerminate"});
  EXPECT_TRUE(ownDelegate.heard.empty()) << "being activated by the copy is no reopen";
  EXPECT_FALSE(desktop.isRunning(78));
  desktop.runDue();
  EXPECT_EQ(heard, (Lines{"launch 78", "terminate 78"}));

  // Neither call may add a line or take the front. The next one, by the first copy, is the fourth
  // line and has no prefix.
  copyApplication->activateIgnoringOtherApps();
  copyApplication->terminate();
  application().activateIgnoringOtherApps();
  EXPECT_EQ(traced.back(), "activated") << "the copy's objects do nothing once it has gone, and nothing is prefixed";
  EXPECT_EQ(traced.size(), 4u);
}

TEST_F(SimSecondCopyTest, BringingItselfForwardMakesTheCopyFrontmost) {
  desktop.setFrontmost(501);
  desktop.runSecondCopy([&](const Platform& copy) {
    copy.application->activateIgnoringOtherApps();
    EXPECT_EQ(frontmost(), 78);
  });
  // There is no "terminating" line: the copy never asked to quit, but it ends all the same when
  // the callback returns.
  EXPECT_EQ(traced, Lines{"copy: activated"});
  EXPECT_EQ(frontmost(), 501) << "the frontmost copy has quit: the app active before it comes forward";

  // Counted outside the callback, because the check inside it would pass unnoticed if the callback
  // were not run.
  int launches = 0;
  desktop.runSecondCopy([&](const Platform& copy) {
    ++launches;
    EXPECT_EQ(copy.processInfo->processIdentifier(), 78) << "another copy may start later";
  });
  EXPECT_EQ(launches, 1);
}

TEST_F(SimSecondCopyTest, ItsPidTakenIsAProblem) {
  desktop.addApplication(appSpec(78, "Squatter"));
  bool launched = false;
  desktop.runSecondCopy([&](const Platform&) { launched = true; });
  EXPECT_FALSE(launched);
  // The copy's pid is fixed, so when another app holds 78 the callback is skipped and a problem
  // recorded, while the app holding the pid keeps running.
  EXPECT_TRUE(desktop.takeProblem());
  EXPECT_TRUE(desktop.isRunning(78));
}

}  // namespace
}  // namespace dowsel::platform::sim::testing
