// Which process an X11 application is, and whether it may be asked to quit by a signal: read from /proc and the
// window's claims, each a table of what a real system shows.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>

#include "platform/x11/process_identity.h"

namespace dowsel::platform::x11 {
namespace {

// /proc/PID/status around the signal masks, as Linux 6 writes it.
std::string status(const std::string& caught) {
  return "Name:\tnotes\nState:\tS (sleeping)\nPid:\t4242\nSigQ:\t0/63438\nSigPnd:\t0000000000000000\n"
         "ShdPnd:\t0000000000000000\nSigBlk:\t0000000000004000\nSigIgn:\t0000000000001000\nSigCgt:\t" +
         caught + "\nCapInh:\t0000000000000000\n";
}

TEST(X11ProcessIdentity, SigtermIsHandledOnlyWhenItsBitIsCaught) {
  struct Case {
    std::string text;
    bool handled;
  };
  const Case cases[] = {
      {status("0000000000004000"), true},   // SIGTERM alone
      {status("00000001800044eb"), true},   // a toolkit's usual set, SIGTERM among them
      {status("0000000000002000"), false},  // SIGPIPE, the bit next to it
      {status("0000000000008000"), false},  // SIGSTKFLT, the bit after it
      {status("0000000000000000"), false},  // nothing caught: SIGTERM would kill it
      {status("00000000000040zz"), false},  // not a mask
      {status(""), false},
      {"Name:\tnotes\nSigBlk:\t0000000000004000\n", false},  // blocked is not handled; no SigCgt at all
  };
  for (const Case& c : cases) EXPECT_EQ(catchesSignal(c.text, SIGTERM), c.handled) << c.text;
  EXPECT_FALSE(catchesSignal(status("ffffffffffffffff"), 0));
  EXPECT_FALSE(catchesSignal(status("ffffffffffffffff"), 65));
}

TEST(X11ProcessIdentity, ARunningProcessIsReadFromProc) {
  struct sigaction handled {
  }, before{};
  handled.sa_handler = [](int) {};
  ASSERT_EQ(sigaction(SIGTERM, &handled, &before), 0);
  EXPECT_TRUE(catchesSignal(::getpid(), SIGTERM));
  handled.sa_handler = SIG_DFL;
  sigaction(SIGTERM, &handled, nullptr);
  EXPECT_FALSE(catchesSignal(::getpid(), SIGTERM));
  sigaction(SIGTERM, &before, nullptr);
  EXPECT_FALSE(catchesSignal(ProcessId{0}, SIGTERM));
  EXPECT_FALSE(catchesSignal(firstWindowsOnlyApp, SIGTERM));
  EXPECT_TRUE(ownedByUs(::getpid()));
  EXPECT_FALSE(ownedByUs(firstWindowsOnlyApp));
  EXPECT_FALSE(ownedByUs(0));
  EXPECT_FALSE(isForwarder(::getpid()));
}

TEST(X11ProcessIdentity, AWindowsOnlyAppIdNamesNoProcess) {
  constexpr ProcessId linuxPidLimit = 1 << 22;
  EXPECT_GT(firstWindowsOnlyApp, linuxPidLimit);
  EXPECT_TRUE(isWindowsOnly(firstWindowsOnlyApp));
  EXPECT_FALSE(isWindowsOnly(linuxPidLimit));
}

TEST(X11ProcessIdentity, ForwardersAreKnownByName) {
  for (const char* name : {"ssh", "socat", "xpra"}) EXPECT_TRUE(isForwarderName(name)) << name;
  for (const char* name : {"sshfs", "firefox-esr", "", "ssh-agent"}) EXPECT_FALSE(isForwarderName(name)) << name;
}

TEST(X11ProcessIdentity, ThisMachineByAnyOfItsNames) {
  struct Case {
    const char* clientMachine;
    const char* host;
    bool here;
  };
  const Case cases[] = {
      {"box", "box", true},
      {"BOX", "box", true},
      {"box.example.org", "box", true},
      {"box", "box.example.org", true},
      {"", "box", true},
      {"localhost", "box", true},
      {"box.example.org", "box.example.net", false},
      {"boxer", "box", false},
      {"far.example.org", "box", false},
      {"box\x01", "box", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isThisMachine(c.clientMachine, c.host), c.here) << c.clientMachine << " on " << c.host;
  }
}

}  // namespace
}  // namespace dowsel::platform::x11
