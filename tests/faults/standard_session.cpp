/*
 * Plays one fixed script of launches, closes, sheets, dialogs and quits against the engine,
 * optionally with a bad answer injected into its attribute reads. The steps are meant to run in
 * order from the first, which starts the engine, since later ones rely on the windows that earlier
 * ones left. An injection either lasts for the whole session or strikes once per object from a
 * given step. Objects are remembered as they are created, so that it can reach existing ones as
 * well as new ones.
 */
#include "standard_session.h"

#include <utility>

namespace dowsel::simtest {
namespace {

namespace sim = platform::sim;
using Kind = sim::Target::Kind;

constexpr platform::ProcessId notes = StandardSession::notesPID;
constexpr platform::ProcessId editor = StandardSession::editorPID;
constexpr platform::ProcessId mail = StandardSession::mailPID;

sim::Target windowTarget(Kind kind, const std::string& windowID) {
  sim::Target target;
  target.kind = kind;
  target.windowID = windowID;
  return target;
}

}  // namespace

const std::vector<StandardSession::Step>& StandardSession::steps() {
  static const std::vector<Step> all = {
      {"start",
       {},
       [](StandardSession& s) {
         // The apps and their windows come before the engine, so it has to discover them at its
         // start.
         s.launch({.pid = notes, .bundleID = "com.example.Notes", .name = "Notes"});
         s.open(windowSpec("draft", notes, "Draft"));
         s.open(windowSpec("memo", notes, "Memo"));
         s.launch({.pid = editor, .bundleID = "com.example.Editor", .name = "Editor"});
         s.open(windowSpec("doc1", editor, "One"));
         s.open(windowSpec("doc2", editor, "Two"));
         s.desktop().setFrontmost(editor);
         s.startEngine();
         s.advance(6);  // past the guard after attaching
       }},
      {"a window opens, another moves",
       {},
       [](StandardSession& s) {
         s.open(windowSpec("doc3", editor, "Three"));
         s.desktop().moveWindow("doc1", {1100, 200});  // clear of the windows in front of it, for its red dot
         s.advance(1);
       }},
      {"red-dot close",
       {"Editor"},
       [](StandardSession& s) {
         s.redDotClick("doc1");
         s.desktop().closeWindow("doc1");
         s.advance(1);
       }},
      {"cmd-W close",
       {"Notes"},
       [](StandardSession& s) {
         s.desktop().closeWindow("memo");
         s.advance(1);
       }},
      {"a sheet holds a red-dot click",
       {},
       [](StandardSession& s) {
         // The close in the next step comes 0.2 + 2 + 0.5 = 2.7 s after this click, and the sheet
         // covers most of that time.
         s.redDotClick("doc2");
         s.advance(0.2);
         s.desktop().addSheet("doc2");
         s.advance(2);
         s.desktop().removeSheet("doc2");
         s.advance(0.5);
       }},
      {"close after the sheet",
       {"Editor"},
       [](StandardSession& s) {
         s.desktop().closeWindow("doc2");
         s.advance(1);
       }},
      {"a dialog holds a red-dot click",
       {},
       [](StandardSession& s) {
         sim::WindowSpec ask = windowSpec("ask", editor, "Save?");
         ask.subrole = "AXDialog";
         s.open(ask);
         // The dialog is open before the click and stays for 2 s, so doc3 closes 2.5 s after its
         // red dot was clicked.
         s.redDotClick("doc3");
         s.advance(2);
       }},
      // A fault can make the dialog look like a standard window, and its close a batch of its own.
      {"the dialog closes",
       {"Editor"},
       [](StandardSession& s) {
         s.desktop().closeWindow("ask");
         s.advance(0.5);
       }},
      {"close after the dialog",
       {"Editor"},
       [](StandardSession& s) {
         s.desktop().closeWindow("doc3");
         s.advance(1);
       }},
      {"red-dot close of the last window",
       {"Notes"},
       [](StandardSession& s) {
         // The memo window closed earlier, so this is the last one of Notes, which is armed.
         s.redDotClick("draft");
         s.desktop().closeWindow("draft");
         s.advance(3);  // the decision, the quit, the first verification
       }},
      {"a launch",
       {},
       [](StandardSession& s) {
         // Mail is armed but declines to quit, so it is still running when the last step ends
         // every app.
         s.launch({.pid = mail, .bundleID = "com.example.Mail", .name = "Mail", .quit = sim::QuitResponse::declines});
         s.advance(0.6);
         s.open(windowSpec("inbox", mail, "Inbox"));
         s.open(windowSpec("note", mail, "Note"));
         s.advance(6);
       }},
      {"two closes at once",
       {"Mail"},
       [](StandardSession& s) {
         s.desktop().closeWindow("inbox");
         // The second close follows within 0.1 s, before the first has been decided, so that the
         // two are handled together.
         s.advance(0.1);
         s.desktop().closeWindow("note");
         s.advance(1);
       }},
      {"every app quits",
       {},
       [](StandardSession& s) {
         // An injected fault can change which apps have quit by now, so the list of launches is
         // used and not a fixed set.
         for (const platform::ProcessId pid : s.launched()) s.desktop().quitApplication(pid);
         s.advance(30);  // past every retry, hold and verification
       }},
  };
  return all;
}

StandardSession::StandardSession(std::optional<Injection> injection)
    : activity_(*session_.platform().notificationCenter), injection_(std::move(injection)) {
  // Written before the engine exists, so it starts with these settings. Editor is left unarmed,
  // which gives the script closes that must not end in a quit.
  session_.writeSettings(
      {"live = true", "mode = last-window", "arm = com.example.Notes", "arm = com.example.Mail", "escape = shift"});
}

void StandardSession::runStep(std::size_t index) {
  // Must be set before anything is injected or run, because injectsNow compares against it.
  // Objects that exist already get the fault on the next line; those the step creates get it in
  // launch and open. An empty onceFromStep equals no index.
  step_ = index;
  if (injection_ && injection_->onceFromStep == index) injectIntoEverything();
  steps().at(index).run(*this);
}

void StandardSession::launch(const sim::AppSpec& app) {
  desktop().addApplication(app);
  launched_.push_back(app.pid);
  // Injected before any due work runs, so that the engine's first reads of the app can already
  // meet the fault.
  if (injectsNow() && injection_->fault.read.kind == Kind::application) inject(applicationTarget(app.pid));
}

void StandardSession::open(sim::WindowSpec window) {
  desktop().openWindow(window);
  windows_.push_back(window.id);
  // Before the window's notifications are delivered, so that its adoption already meets the fault.
  if (injectsNow() && injection_->fault.read.kind != Kind::application) {
    inject(windowTarget(injection_->fault.read.kind, window.id));
  }
  desktop().runDue();
}

void StandardSession::startEngine() {
  desktop().runDue();
  engine_ = Engine::create(session_.platform());
  engine_->start();
  desktop().runDue();
}

void StandardSession::redDotClick(const std::string& windowID) {
  desktop().clickCloseButton(windowID, 0);
  desktop().runDue();
}

bool StandardSession::injectsNow() const {
  // Without a step the fault applies throughout; with onceFromStep at 3, objects created in step 3
  // get it and those created in step 4 do not.
  return injection_ && (!injection_->onceFromStep || *injection_->onceFromStep == step_);
}

void StandardSession::inject(const sim::Target& target) {
  // A fault tied to a step spoils one read of each object; otherwise no count is given.
  const std::optional<int> times = injection_->onceFromStep ? std::optional<int>(1) : std::nullopt;
  desktop().overrideAttribute(target, injection_->fault.read.attribute, injection_->fault.answer.answer, times);
}

void StandardSession::injectIntoEverything() {
  // The kind of the read point decides which list is walked, as an application is addressed by pid
  // and the other kinds by window id.
  const Kind kind = injection_->fault.read.kind;
  if (kind == Kind::application) {
    for (const platform::ProcessId pid : launched_) inject(applicationTarget(pid));
  } else {
    for (const std::string& id : windows_) inject(windowTarget(kind, id));
  }
}

}  // namespace dowsel::simtest
