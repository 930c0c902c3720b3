/*
 * Turns the text of a session script into a list of typed commands, each with its line number,
 * together with messages for the lines that are wrong. The text is cut into lines and each line
 * into words; the first word picks a handler, which returns either an Action or a message. Parsing
 * goes on after a wrong line, so one run can report problems from many lines. A few facts carry
 * over between lines: the window names opened so far, whether Dowsel was started and how, and an
 * open settings block. That makes file order matter, since a line may only rely on what lines
 * above it set up. Quoting a word takes away any keyword or option meaning it would have.
 */
#include "script/script_parser.h"

#include <array>
#include <initializer_list>
#include <map>
#include <span>
#include <utility>

#include "script/numbers.h"
#include "script/words.h"

namespace dowsel::replay {
namespace {

using Words = std::span<const Word>;
// The command, or what is wrong with its line.
using Parsed = std::variant<Action, std::string>;

// Puts quotes around the text for a message; quotes inside it are not escaped, so the result is
// for reading and not for parsing again.
std::string quote(std::string_view s) { return "\"" + std::string(s) + "\""; }

// Scripts use quotes to pass a reserved word as plain text: a bare none or - is special, while
// "none" or "-" in quotes is ordinary data. Comparing the text alone would lose that difference.
bool isKeyword(const Word& w, std::string_view keyword) { return !w.quoted && w.text == keyword; }

// A dot is not allowed in a name, and axTarget relies on this to split WID.close at the first dot.
// A name made only of digits is allowed, although it then looks like a process id.
bool isWindowName(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

// Missing or surplus positional words; names are the words the command takes before its options.
std::optional<std::string> checkArity(Words args, std::initializer_list<std::string_view> names,
                                      bool optionsFollow = false) {
  // The count of words present is also the index of the first one missing: for WID, X, Y with only
  // w1 given, index 1 yields "missing X". Handlers index their positional words without further
  // checks, so this test has to come first in them.
  if (args.size() < names.size()) return "missing " + std::string(names.begin()[args.size()]);
  // With optionsFollow the extra words pass here, and the caller must go through them and refuse
  // what it does not know.
  if (!optionsFollow && args.size() > names.size()) return "unexpected " + quote(args[names.size()].text);
  return std::nullopt;
}

// "name=value" or a bare "name". A quoted word is never an option.
struct Option {
  // Both views point into the Word that was split, so an Option must not outlive the line's words.
  std::string_view name;
  std::optional<std::string_view> value;
};

std::optional<Option> splitOption(const Word& w) {
  if (w.quoted) return std::nullopt;
  const std::string_view text = w.text;
  // Only the first = separates, so role=a=b has the name role and the value a=b. A trailing =
  // gives an empty value, which differs from having none: silent= is not the bare option silent.
  const auto eq = text.find('=');
  if (eq == std::string_view::npos) return Option{text, std::nullopt};
  return Option{text.substr(0, eq), text.substr(eq + 1)};
}

// Each group of options (a policy, a close button, …) may be set once per line.
class OptionGroups {
 public:
  // Records the first option of a group and returns none; a later claim on the same group returns
  // a message. In the group "quit", quit-after followed by declines-quit gives a conflict naming
  // both, while quit-after twice gives "given twice". The first option stays recorded either way.
  std::optional<std::string> claim(std::string_view group, std::string_view option) {
    const auto [it, fresh] = claimed_.try_emplace(std::string(group), std::string(option));
    if (fresh) return std::nullopt;
    if (it->second == option) return quote(option) + " given twice";
    return quote(option) + " conflicts with " + quote(it->second);
  }

 private:
  // Group name to the option that claimed it first.
  std::map<std::string, std::string, std::less<>> claimed_;
};

// Combines the modifier names into one set of flags, or returns what is wrong. No words at all
// gives 0, a click without modifiers.
std::variant<ModifierFlags, std::string> parseModifiers(Words words) {
  static constexpr std::array<std::pair<std::string_view, ModifierFlags>, 5> names{{
      {"shift", platform::modifier::shift},
      {"option", platform::modifier::option},
      {"command", platform::modifier::command},
      {"control", platform::modifier::control},
      {"capslock", platform::modifier::capsLock},
  }};
  ModifierFlags named = 0;
  // Kept apart from the named flags so that raw=0 still counts as given.
  std::optional<ModifierFlags> raw;
  for (const Word& w : words) {
    const auto option = splitOption(w);
    if (option && option->name == "raw" && option->value) {
      if (raw) return std::string("raw= given twice");
      raw = parseHexFlags(*option->value);
      if (!raw) return "bad raw flags " + quote(*option->value) + " (hexadecimal such as 0x20000)";
      continue;
    }
    bool known = false;
    for (const auto& [name, flag] : names) {
      if (isKeyword(w, name)) {
        // Flags are combined with or, so naming the same modifier twice changes nothing and is not
        // an error.
        named |= flag;
        known = true;
      }
    }
    if (!known) return "unknown modifier " + quote(w.text);
  }
  // A raw value replaces the named flags and is not merged with them: shift raw=0x20000 gives
  // exactly 0x20000. The names beside it must still be known ones.
  return raw.value_or(named);
}

// Reads X,Y,W,H and returns none unless there are exactly four numbers and neither width nor
// height is negative. X and Y may be negative.
std::optional<platform::Rect> parseFrame(std::string_view text) {
  std::array<double, 4> parts{};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const auto comma = text.find(',');
    const bool last = i + 1 == parts.size();
    // A comma must follow each of the first three parts and none may follow the fourth. So 1,2,3
    // fails at its third part, where the comma is missing, and 1,2,3,4,5 fails at the fourth,
    // where one is left over.
    if (last != (comma == std::string_view::npos)) return std::nullopt;
    const auto number = parseNumber(text.substr(0, comma));
    if (!number) return std::nullopt;
    parts[i] = *number;
    if (!last) text.remove_prefix(comma + 1);
  }
  if (parts[2] < 0 || parts[3] < 0) return std::nullopt;
  return platform::Rect{{parts[0], parts[1]}, {parts[2], parts[3]}};
}

std::string badPid(std::string_view text) { return "bad process id " + quote(text); }
std::string badTime(std::string_view text) { return "bad time " + quote(text) + " (seconds such as 2 or 0.35)"; }
std::string badNumber(std::string_view text) { return "bad number " + quote(text); }

// The message in tab() spells these names out again, so a change here needs the same change there.
constexpr std::array<std::string_view, 5> tabIDs{"general", "apps", "activity", "help", "about"};

// The attributes an ax line may name; checking against a fixed list catches a misspelt one while
// parsing. The array size must match the entries: with too few, the rest would be empty names, and
// an empty attribute would then be accepted.
constexpr std::array<std::string_view, 9> attributeNames{
    "AXRole", "AXSubrole", "AXTitle", "AXCloseButton", "AXChildren", "AXEnabled", "AXPosition", "AXSize", "AXWindows"};

// Holds the state for one pass over one script. Handlers that need nothing from earlier lines are
// static; those that look at windows or the start are const members, and only start and window
// record facts for later lines.
class Parser {
 public:
  // The file name is set before any line is read because fail copies it into each error.
  explicit Parser(std::string file) { result_.script.file = std::move(file); }

  // Feeds the text to take line by line and returns the commands and errors together; commands
  // from good lines are there even when others failed. The result is moved out at the end, so a
  // Parser is good for one run.
  ParseResult run(std::string_view text) {
    int line = 0;
    while (!text.empty()) {
      // Counted before anything can skip the line, so blank lines and the lines of a settings
      // block keep later numbers right.
      ++line;
      const auto lf = text.find('\n');
      std::string_view current = text.substr(0, lf);
      // Without a line feed the rest of the text is the last line, and removing all of it ends the
      // loop. A line feed at the very end does not produce another, empty line.
      text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
      // Accepts files with CR LF line ends; one carriage return is dropped, also from lines that
      // go into the settings text.
      if (!current.empty() && current.back() == '\r') current.remove_suffix(1);
      take(line, current);
    }
    // Reported at the line that opened the block, since the end of the file says little about
    // where the mistake is. The text gathered so far yields no command.
    if (settingsLine_) fail(*settingsLine_, "settings: no \"end\" closes this block");
    return std::move(result_);
  }

 private:
  // Adds an error without stopping the parse; callers return right after it, so that line's
  // remaining problems stay unreported.
  void fail(int line, std::string message) {
    result_.errors.push_back({result_.script.file, line, std::move(message)});
  }

  // Handles one line in one of two modes: inside a settings block it gathers text, otherwise it
  // parses a command.
  void take(int line, std::string_view text) {
    // Owns the words for the whole call. The spans and views handed to the handlers point into it,
    // so an Action has to copy the text it keeps.
    const SplitLine split = splitWords(text);
    if (settingsLine_) {
      // Only a bare end standing alone closes the block. A split error is no error here, because
      // settings text need not follow the script's quoting rules; such a line is simply part of
      // the text.
      if (!split.error && split.words.size() == 1 && isKeyword(split.words[0], "end")) {
        // The command carries the line of the opening settings word, not that of end.
        result_.script.commands.push_back({*settingsLine_, WriteSettings{std::move(settingsText_)}});
        // A moved-from string has no guaranteed content, so it is emptied before a second block
        // can append to it.
        settingsText_.clear();
        settingsLine_.reset();
      } else {
        // The raw line is kept, not its words, so blanks and quotes reach the settings file as
        // written. Each line gets a line feed, the last one too; an empty block gives an empty
        // text.
        settingsText_.append(text).push_back('\n');
      }
      return;
    }
    if (split.error) return fail(line, *split.error);
    if (split.words.empty()) return;

    const Word& name = split.words.front();
    const Words args = Words(split.words).subspan(1);
    if (isKeyword(name, "settings")) {
      settingsLine_ = line;  // the block is taken even when this line is wrong, so its lines are not misread
      if (auto e = checkArity(args, {})) fail(line, "settings: " + *e);
      return;
    }
    std::optional<Parsed> parsed;
    // A quoted first word is never a command, even if its text matches one; it ends up as an
    // unknown command.
    if (!name.quoted) parsed = command(line, name.text, args);
    if (!parsed) return fail(line, "unknown command " + quote(name.text));
    // The command's name is put in front here, so handlers return only the bare problem: for quit
    // without a word, checkArity's "missing PID" becomes "quit: missing PID".
    if (auto* message = std::get_if<std::string>(&*parsed)) return fail(line, name.text + ": " + *message);
    result_.script.commands.push_back({line, std::get<Action>(std::move(*parsed))});
  }

  // None for a word that names no command.
  std::optional<Parsed> command(int line, std::string_view name, Words args) {
    // Only start and window receive the line number, because they remember it to point at the
    // first use when a later line repeats it.
    if (name == "start") return start(line, args);
    if (name == "grant-access") return grantAccess(args);
    // Reached only outside a block, since take handles end itself while one is open.
    if (name == "end") return std::string("no settings block to end");
    if (name == "no-settings") return noArguments(args, DeleteSettings{});
    if (name == "delete-log") return noArguments(args, DeleteLog{});
    if (name == "app") return app(args);
    if (name == "quit") return pidCommand(args, [](ProcessId pid) -> Action { return QuitApp{pid}; });
    if (name == "hang") return pidCommand(args, [](ProcessId pid) -> Action { return SetHung{pid, true}; });
    if (name == "unhang") return pidCommand(args, [](ProcessId pid) -> Action { return SetHung{pid, false}; });
    if (name == "front") return front(args);
    if (name == "own") return own(args);
    if (name == "window") return window(line, args);
    if (name == "close") return windowCommand(args, [](std::string id) -> Action { return CloseWindow{id}; });
    if (name == "sheet") return windowCommand(args, [](std::string id) -> Action { return SetSheet{id, true}; });
    if (name == "unsheet") return windowCommand(args, [](std::string id) -> Action { return SetSheet{id, false}; });
    if (name == "click-red") return clickRed(args);
    if (name == "click") return click(args);
    if (name == "raise") return windowCommand(args, [](std::string id) -> Action { return RaiseWindow{id}; });
    if (name == "move") return move(args);
    if (name == "resize") return resize(args);
    if (name == "ax") return ax(args);
    if (name == "wait") return time(args, [](Duration d) -> Action { return Wait{d}; });
    if (name == "at") return time(args, [](Duration d) -> Action { return AdvanceTo{d}; });
    if (name == "clock-step") return clockStep(args);
    if (name == "show") return show(args);
    if (name == "trace") return trace(args);
    if (name == "menu-choose") return titleCommand(args, [](std::string t) -> Action { return ChooseMenuItem{t}; });
    if (name == "main-menu") return titleCommand(args, [](std::string t) -> Action { return ChooseMainMenuItem{t}; });
    if (name == "tab") return tab(args);
    if (name == "close-window") return noArguments(args, CloseSettingsWindow{});
    if (name == "reopen") return noArguments(args, Reopen{});
    if (name == "second-copy") return noArguments(args, SecondCopy{});
    if (name == "ui") return ui(args);
    if (name == "os") return os(args);
    if (name == "login-item") return loginItem(args);
    if (name == "update-server") return updateServer(args);
    if (name == "bundle") return bundle(args);
    if (name == "answer")
      return titleCommand(
          args, [](std::string t) -> Action { return AnswerAlert{t}; }, "BUTTON");
    return std::nullopt;
  }

  // The action is built by the caller beforehand and dropped if there are surplus words.
  static Parsed noArguments(Words args, Action action) {
    if (auto e = checkArity(args, {})) return *e;
    return action;
  }

  Parsed start(int line, Words args) {
    // A first word other than untrusted returns before anything is recorded, so such a line does
    // not count as the start.
    if (!args.empty() && !isKeyword(args[0], "untrusted")) return "unexpected " + quote(args[0].text);
    if (startLine_) return "Dowsel was already started on line " + std::to_string(*startLine_);
    // Taken before the surplus words are checked, so a later grant-access is not misread.
    startLine_ = line;
    // The check above leaves untrusted as the only possible first word, so having any word means
    // an untrusted start.
    untrustedStart_ = !args.empty();
    if (auto e = checkArity(args.subspan(args.empty() ? 0 : 1), {})) return *e;
    return StartDowsel{args.empty()};
  }

  // Needs start untrusted on an earlier line, as access can only be granted where it was lacking
  // at launch. The grant itself is not remembered, so a second grant-access line also parses.
  Parsed grantAccess(Words args) const {
    if (auto e = checkArity(args, {})) return *e;
    if (!untrustedStart_) return std::string("needs an earlier \"start untrusted\"");
    return GrantAccess{};
  }

  static Parsed app(Words args) {
    if (auto e = checkArity(args, {"PID", "BUNDLE", "NAME"}, true)) return *e;
    LaunchApp app;
    const auto pid = parseProcessId(args[0].text);
    if (!pid) return badPid(args[0].text);
    app.pid = *pid;
    // A bare - leaves the field without a value, while a quoted "-" is taken as text: app 7 - "-"
    // has no bundle identifier and the name -.
    if (!isKeyword(args[1], "-")) app.bundleID = args[1].text;
    if (!isKeyword(args[2], "-")) app.name = args[2].text;

    // Options sharing a group exclude each other: accessory and background both set the policy,
    // and the three quit options each describe how the application responds to a quit. The other
    // options use their own name as the group, which only forbids repeating them.
    OptionGroups groups;
    for (const Word& w : args.subspan(3)) {
      const auto option = splitOption(w);
      std::optional<std::string> conflict;
      if (option && !option->value && (option->name == "accessory" || option->name == "background")) {
        conflict = groups.claim("policy", option->name);
        app.policy = option->name == "accessory" ? ActivationPolicy::accessory : ActivationPolicy::prohibited;
      } else if (option && option->name == "quit-after" && option->value) {
        conflict = groups.claim("quit", option->name);
        const auto after = parseSeconds(*option->value);
        // Returns before the conflict check below, so a bad time is reported first even when the
        // option also conflicts.
        if (!after) return badTime(*option->value);
        app.quitAfter = *after;
      } else if (option && !option->value && (option->name == "declines-quit" || option->name == "refuses-quit")) {
        conflict = groups.claim("quit", option->name);
        app.quit = option->name == "declines-quit" ? QuitAnswer::declines : QuitAnswer::refuses;
      } else if (option && !option->value && option->name == "no-observer") {
        conflict = groups.claim(option->name, option->name);
        app.noObserver = true;
      } else if (option && !option->value && option->name == "hung") {
        conflict = groups.claim(option->name, option->name);
        app.hung = true;
      } else {
        return "unknown option " + quote(w.text);
      }
      // The field may already have been overwritten by now; that does no harm because the whole
      // LaunchApp is discarded with the line.
      if (conflict) return *conflict;
    }
    return app;
  }

  // Shared by the commands that take one process id; make turns the id into the command's Action.
  // Only the form of the id is checked, not whether an app line introduced it.
  template <typename Make>
  static Parsed pidCommand(Words args, Make make) {
    if (auto e = checkArity(args, {"PID"})) return *e;
    const auto pid = parseProcessId(args[0].text);
    if (!pid) return badPid(args[0].text);
    return make(*pid);
  }

  static Parsed front(Words args) {
    if (auto e = checkArity(args, {"PID"})) return *e;
    // Tested before the number is parsed, as none would otherwise be refused as a bad process id.
    if (isKeyword(args[0], "none")) return SetFrontmost{};
    return pidCommand(args, [](ProcessId pid) -> Action { return SetFrontmost{pid}; });
  }

  static Parsed own(Words args) {
    // version and build take a text after them and a policy does not, so the first word decides
    // which arity applies.
    if (!args.empty() && (isKeyword(args[0], "version") || isKeyword(args[0], "build"))) {
      if (auto e = checkArity(args, {"version|build", "TEXT"})) return *e;
      const std::string key = args[0].text == "version" ? "CFBundleShortVersionString" : "CFBundleVersion";
      // A bare none removes the key; a quoted "none" sets it to that word.
      if (isKeyword(args[1], "none")) return SetOwnInfo{key, std::nullopt};
      return SetOwnInfo{key, args[1].text};
    }
    if (auto e = checkArity(args, {"POLICY"})) return *e;
    if (isKeyword(args[0], "regular")) return SetOwnPolicy{ActivationPolicy::regular};
    if (isKeyword(args[0], "accessory")) return SetOwnPolicy{ActivationPolicy::accessory};
    return "expected regular, accessory, version or build, not " + quote(args[0].text);
  }

  Parsed window(int line, Words args) {
    if (auto e = checkArity(args, {"WID", "PID", "TITLE"}, true)) return *e;
    OpenWindow window;
    window.id = args[0].text;
    if (!isWindowName(window.id)) return "bad window name " + quote(window.id) + " (letters, digits, - and _)";
    // A name stays taken for the rest of the script, even after a close line, so each name stands
    // for one window throughout.
    if (const auto it = windows_.find(window.id); it != windows_.end()) {
      return "window name " + quote(window.id) + " already used on line " + std::to_string(it->second);
    }
    // Taken even when the rest of the line is wrong, so the lines that use the window are not misread.
    windows_.emplace(window.id, line);
    const auto pid = parseProcessId(args[1].text);
    if (!pid) return badPid(args[1].text);
    window.pid = *pid;
    window.title = args[2].text;

    OptionGroups groups;
    for (const Word& w : args.subspan(3)) {
      const auto option = splitOption(w);
      if (!option) return "unknown option " + quote(w.text);
      std::optional<std::string> conflict;
      if (option->value) {
        const std::string_view value = *option->value;
        if (option->name == "frame") {
          // The value is stored before the claim further down, so a second frame= overwrites the
          // first, but the line is then refused as a whole.
          window.frame = parseFrame(value);
          if (!window.frame) return "bad frame " + quote(value) + " (X,Y,W,H)";
        } else if (option->name == "role" || option->name == "subrole") {
          // An empty role or subrole is refused; a window without a subrole is asked for with
          // subrole=none. For role, none has no special meaning and is taken as text.
          if (value.empty()) return std::string(option->name) + "= needs a value";
          if (option->name == "role")
            window.role = value;
          else
            window.subrole = value == "none" ? std::nullopt : std::optional<std::string>(value);
        } else if (option->name == "close") {
          if (value == "none")
            window.closeButton = CloseButton::none;
          else if (value == "disabled")
            window.closeButton = CloseButton::disabled;
          else if (value == "no-frame")
            window.closeButton = CloseButton::noFrame;
          else
            return "bad close= value " + quote(value) + " (none, disabled or no-frame)";
        } else {
          return "unknown option " + quote(w.text);
        }
        conflict = groups.claim(option->name, option->name);
      } else if (option->name == "silent" || option->name == "unobserved") {
        (option->name == "silent" ? window.silent : window.unobserved) = true;
        conflict = groups.claim(option->name, option->name);
      } else if (option->name == "passes-clicks") {
        window.passesClicks = true;
        conflict = groups.claim(option->name, option->name);
      } else {
        return "unknown option " + quote(w.text);
      }
      if (conflict) return *conflict;
    }
    return window;
  }

  // A window opened by a line above.
  std::optional<std::string> checkWindow(std::string_view id) const {
    // Tells only that some earlier line used the name to open a window; close lines do not remove
    // it, so whether the window still exists is not known here.
    if (!windows_.contains(id)) return "unknown window " + quote(id);
    return std::nullopt;
  }

  // Shared by the commands that take just a window name. The arity check comes first because the
  // name is read from args[0].
  template <typename Make>
  Parsed windowCommand(Words args, Make make) const {
    if (auto e = checkArity(args, {"WID"})) return *e;
    if (auto e = checkWindow(args[0].text)) return *e;
    return make(args[0].text);
  }

  // Words after the window name are all read as modifiers, so a stray word is reported as an
  // unknown modifier.
  Parsed clickRed(Words args) const {
    if (auto e = checkArity(args, {"WID"}, true)) return *e;
    if (auto e = checkWindow(args[0].text)) return *e;
    auto modifiers = parseModifiers(args.subspan(1));
    if (auto* e = std::get_if<std::string>(&modifiers)) return *e;
    return ClickCloseButton{args[0].text, std::get<ModifierFlags>(modifiers)};
  }

  static Parsed click(Words args) {
    if (auto e = checkArity(args, {"X", "Y"}, true)) return *e;
    const auto x = parseNumber(args[0].text);
    if (!x) return badNumber(args[0].text);
    const auto y = parseNumber(args[1].text);
    if (!y) return badNumber(args[1].text);
    auto modifiers = parseModifiers(args.subspan(2));
    if (auto* e = std::get_if<std::string>(&modifiers)) return *e;
    return Click{{*x, *y}, std::get<ModifierFlags>(modifiers)};
  }

  Parsed move(Words args) const {
    if (auto e = checkArity(args, {"WID", "X", "Y"})) return *e;
    if (auto e = checkWindow(args[0].text)) return *e;
    const auto x = parseNumber(args[1].text);
    if (!x) return badNumber(args[1].text);
    const auto y = parseNumber(args[2].text);
    if (!y) return badNumber(args[2].text);
    return MoveWindow{args[0].text, {*x, *y}};
  }

  Parsed resize(Words args) const {
    if (auto e = checkArity(args, {"WID", "W", "H"})) return *e;
    if (auto e = checkWindow(args[0].text)) return *e;
    const auto w = parseNumber(args[1].text);
    // Sizes must not be negative, unlike the coordinates of move; zero is accepted.
    if (!w || *w < 0) return "bad width " + quote(args[1].text);
    const auto h = parseNumber(args[2].text);
    if (!h || *h < 0) return "bad height " + quote(args[2].text);
    return ResizeWindow{args[0].text, {*w, *h}};
  }

  // Tells the three target forms apart: WID.close is a window's close button, a known window name
  // is that window, and otherwise a process id means the application.
  std::variant<AxTarget, std::string> axTarget(std::string_view text) const {
    std::string_view id = text;
    AxTarget target;
    if (const auto dot = text.find('.'); dot != std::string_view::npos) {
      // The text from the first dot on must be exactly .close, so w1.close.x is refused.
      if (text.substr(dot) != ".close") return "bad target " + quote(text) + " (WID, WID.close or PID)";
      id = text.substr(0, dot);
      target.kind = AxTarget::Kind::closeButton;
    } else if (!windows_.contains(id)) {
      if (const auto pid = parseProcessId(text)) {
        target.kind = AxTarget::Kind::application;
        target.pid = *pid;
        return target;
      }
    }
    // Catches what has no usable name, such as .close alone. A well-formed but unopened name
    // passes on to checkWindow for the clearer "unknown window" message.
    if (!isWindowName(id)) return "bad target " + quote(text) + " (WID, WID.close or PID)";
    if (auto e = checkWindow(id)) return *e;
    target.windowID = id;
    return target;
  }

  static std::variant<AxAnswer, std::string> axAnswer(const Word& w) {
    // Must come first: a quoted "true" or "12" is a text answer, while the bare words become a
    // boolean and a number.
    if (w.quoted) return AxAnswer(w.text);
    if (w.text == "none") return AxAnswer(AxNoValue{});
    if (w.text == "true" || w.text == "false") return AxAnswer(w.text == "true");
    if (w.text == "reset") return AxAnswer(AxReset{});
    if (w.text.starts_with("error:")) {
      // Skips the six characters of error: and parses the rest as the code.
      const auto code = parseCode(std::string_view(w.text).substr(6));
      if (!code) return "bad error code " + quote(w.text.substr(6));
      return AxAnswer(AxError{*code});
    }
    if (const auto number = parseNumber(w.text)) return AxAnswer(*number);
    // A bare word that fits no form is refused instead of being taken as text, so a misspelt
    // keyword does not silently become a string answer.
    return "bad value " + quote(w.text) + " (error:CODE, none, true, false, a number, a quoted text or reset)";
  }

  Parsed ax(Words args) const {
    if (auto e = checkArity(args, {"TARGET", "ATTRIBUTE", "VALUE"}, true)) return *e;
    OverrideAttribute command;
    auto target = axTarget(args[0].text);
    if (auto* e = std::get_if<std::string>(&target)) return *e;
    command.target = std::get<AxTarget>(target);

    command.attribute = args[1].text;
    bool known = false;
    for (std::string_view name : attributeNames) known = known || name == command.attribute;
    if (!known) return "unknown attribute " + quote(command.attribute);

    auto answer = axAnswer(args[2]);
    if (auto* e = std::get_if<std::string>(&answer)) return *e;
    command.answer = std::get<AxAnswer>(answer);

    // times= is the only option, so the optional field itself shows whether it was already given.
    for (const Word& w : args.subspan(3)) {
      const auto option = splitOption(w);
      if (!option || option->name != "times" || !option->value) return "unknown option " + quote(w.text);
      if (command.times) return std::string("\"times\" given twice");
      command.times = parseCount(*option->value);
      if (!command.times) return "bad count " + quote(*option->value) + " (1 or more)";
    }
    // Checked once the options are read. Reset ends an override, so there is nothing for a count
    // to limit.
    if (command.times && std::holds_alternative<AxReset>(command.answer)) return std::string("reset takes no times=");
    return command;
  }

  // Shared by wait and at, which differ only in the Action that make builds: a span from the
  // current moment or one since the start.
  template <typename Make>
  static Parsed time(Words args, Make make) {
    if (auto e = checkArity(args, {"SECONDS"})) return *e;
    const auto seconds = parseSeconds(args[0].text);
    if (!seconds) return badTime(args[0].text);
    return make(*seconds);
  }

  // Seconds with an optional minus sign: the clock may be set back.
  static Parsed clockStep(Words args) {
    if (auto e = checkArity(args, {"SECONDS"})) return *e;
    std::string_view text = args[0].text;
    const bool back = text.starts_with('-');
    // The sign is taken off before parsing and put back by subtracting from a zero duration: -3600
    // is parsed as 3600 and becomes minus 3600 seconds. The message quotes the word with its sign.
    if (back) text.remove_prefix(1);
    const auto seconds = parseSeconds(text);
    if (!seconds) return "bad time " + quote(args[0].text) + " (seconds such as 3600 or -3600)";
    return StepClock{back ? Duration() - *seconds : *seconds};
  }

  static Parsed show(Words args) {
    if (auto e = checkArity(args, {"WHAT"})) return *e;
    // The size must follow the number of entries, and the message below lists the same words by
    // hand.
    static constexpr std::array<std::pair<std::string_view, Show::What>, 9> views{{
        {"activity", Show::What::activity},
        {"settings", Show::What::settings},
        {"watchers", Show::What::watchers},
        {"ax-calls", Show::What::axCalls},
        {"icon", Show::What::icon},
        {"menu", Show::What::menu},
        {"window", Show::What::window},
        {"requests", Show::What::requests},
        {"clipboard", Show::What::clipboard},
    }};
    for (const auto& [name, what] : views) {
      if (isKeyword(args[0], name)) return Show{what};
    }
    return "unknown view " + quote(args[0].text) +
           " (activity, settings, watchers, ax-calls, icon, menu, window, requests or clipboard)";
  }

  static Parsed trace(Words args) {
    if (auto e = checkArity(args, {"desktop"})) return *e;
    if (!isKeyword(args[0], "desktop")) return "expected desktop, not " + quote(args[0].text);
    return TraceDesktop{};
  }

  // One word, quoted when it holds blanks: a menu item's title, an alert's button.
  template <typename Make>
  static Parsed titleCommand(Words args, Make make, std::string_view what = "TITLE") {
    if (args.empty()) return "missing " + std::string(what);
    if (auto e = checkArity(args, {what})) return *e;
    return make(args[0].text);
  }

  static Parsed tab(Words args) {
    if (auto e = checkArity(args, {"ID"})) return *e;
    for (std::string_view id : tabIDs) {
      if (isKeyword(args[0], id)) return SelectTab{args[0].text};
    }
    return "unknown tab " + quote(args[0].text) + " (general, apps, activity, help or about)";
  }

  // None for anything but a bare on or off, which callers must tell apart from false.
  static std::optional<bool> onOff(const Word& w) {
    if (isKeyword(w, "on")) return true;
    if (isKeyword(w, "off")) return false;
    return std::nullopt;
  }

  // A word from a fixed list: its position in it.
  static std::optional<int> choice(const Word& w, std::initializer_list<std::string_view> words) {
    int position = 0;
    for (std::string_view word : words) {
      if (isKeyword(w, word)) return position;
      ++position;
    }
    return std::nullopt;
  }

  // Messages carry the control's name, and take adds the command's: ui live without a state gives
  // "ui: live: missing on|off".
  static Parsed ui(Words args) {
    if (args.empty()) return std::string("missing CONTROL");
    const Word& control = args[0];
    const Words rest = args.subspan(1);
    UseControl use;
    if (isKeyword(control, "live") || isKeyword(control, "login")) {
      use.kind = control.text == "live" ? UseControl::Kind::live : UseControl::Kind::login;
      if (auto e = checkArity(rest, {"on|off"})) return control.text + ": " + *e;
      const auto on = onOff(rest[0]);
      if (!on) return control.text + ": expected on or off, not " + quote(rest[0].text);
      use.on = *on;
    } else if (isKeyword(control, "mode") || isKeyword(control, "escape")) {
      const bool mode = control.text == "mode";
      use.kind = mode ? UseControl::Kind::mode : UseControl::Kind::escape;
      if (auto e = checkArity(rest, {mode ? "MODE" : "KEY"})) return control.text + ": " + *e;
      // The order gives the numbers: last-window is 0 and red-dot 1 for mode; shift is 0, option 1
      // and none 2 for escape.
      const auto picked =
          mode ? choice(rest[0], {"last-window", "red-dot"}) : choice(rest[0], {"shift", "option", "none"});
      if (!picked) {
        return control.text + ": expected " + (mode ? "last-window or red-dot" : "shift, option or none") + ", not " +
               quote(rest[0].text);
      }
      use.choice = *picked;
    } else if (isKeyword(control, "never-quit")) {
      use.kind = UseControl::Kind::neverQuit;
      if (auto e = checkArity(rest, {"BUNDLE", "on|off"})) return "never-quit: " + *e;
      const auto on = onOff(rest[1]);
      if (!on) return "never-quit: expected on or off, not " + quote(rest[1].text);
      use.text = rest[0].text;
      use.on = *on;
    } else if (isKeyword(control, "add-app")) {
      use.kind = UseControl::Kind::addApp;
      if (rest.empty()) return std::string("add-app: missing PATH");
      // A bare cancel leaves paths without a value, which means the choice was cancelled. A quoted
      // "cancel" is taken as a path, and several paths may follow each other.
      if (isKeyword(rest[0], "cancel")) {
        if (auto e = checkArity(rest, {"cancel"})) return "add-app: " + *e;
      } else {
        use.paths.emplace();
        for (const Word& path : rest) use.paths->push_back(path.text);
      }
    } else if (isKeyword(control, "button")) {
      use.kind = UseControl::Kind::button;
      if (auto e = checkArity(rest, {"TITLE"})) return "button: " + *e;
      use.text = rest[0].text;
    } else {
      return "unknown control " + quote(control.text) + " (live, mode, escape, login, never-quit, add-app or button)";
    }
    return use;
  }

  static Parsed os(Words args) {
    if (auto e = checkArity(args, {"MAJOR.MINOR.PATCH", "MACHINE"})) return *e;
    std::array<int, 3> parts{};
    std::string_view version = args[0].text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      const auto dot = version.find('.');
      const bool last = i + 1 == parts.size();
      // Earlier parts end at the next dot; the last one takes all that remains.
      const auto part = parseCount(version.substr(0, last ? std::string_view::npos : dot));
      // parseCount is meant for 1 or more, so a part that is exactly 0 is recognised on its own
      // and filled in by value_or below.
      const bool zero = version.substr(0, last ? std::string_view::npos : dot) == "0";
      // As in parseFrame, a dot must follow every part but the last, which also makes the removal
      // of dot + 1 characters below valid.
      if ((!part && !zero) || last != (dot == std::string_view::npos)) {
        return "bad version " + quote(args[0].text) + " (such as 14.5.0)";
      }
      parts[i] = part.value_or(0);
      if (!last) version.remove_prefix(dot + 1);
    }
    if (args[1].text.empty()) return std::string("empty MACHINE");
    return SetSystem{parts[0], parts[1], parts[2], args[1].text};
  }

  static Parsed loginItem(Words args) {
    if (args.empty()) return std::string("missing STATUS");
    // fails and works change whether registering succeeds, and the other words change the reported
    // status. They give separate commands, so a line sets one or the other.
    if (isKeyword(args[0], "fails")) {
      if (auto e = checkArity(args, {"fails", "TEXT"})) return *e;
      return SetLoginItemFailure{args[1].text};
    }
    if (auto e = checkArity(args, {"STATUS"})) return *e;
    // A failure without a description means that registering works again.
    if (isKeyword(args[0], "works")) return SetLoginItemFailure{};
    static constexpr std::array<std::pair<std::string_view, LoginStatus>, 4> statuses{{
        {"not-registered", LoginStatus::notRegistered},
        {"enabled", LoginStatus::enabled},
        {"requires-approval", LoginStatus::requiresApproval},
        {"not-found", LoginStatus::notFound},
    }};
    for (const auto& [word, status] : statuses) {
      if (isKeyword(args[0], word)) return SetLoginItemStatus{status};
    }
    return "unknown status " + quote(args[0].text) +
           " (not-registered, enabled, requires-approval, not-found, fails TEXT or works)";
  }

  static Parsed updateServer(Words args) {
    if (auto e = checkArity(args, {"STATUS", "BODY"}, true)) return *e;
    SetUpdateServer server;
    // With fails the status stays without a value, and the second word is the failure's
    // description instead of the body.
    if (!isKeyword(args[0], "fails")) {
      const auto status = parseCount(args[0].text);
      // Only three-digit codes are accepted, from 100 to 999.
      if (!status || *status < 100 || *status > 999) return "bad status " + quote(args[0].text) + " (such as 200)";
      server.status = *status;
    }
    server.text = args[1].text;
    OptionGroups groups;
    for (const Word& w : args.subspan(2)) {
      const auto option = splitOption(w);
      if (!option || option->name != "after" || !option->value) return "unknown option " + quote(w.text);
      // The claim comes before the time is parsed, so a second after= is reported as given twice
      // even when its time is bad.
      if (auto conflict = groups.claim("after", "after")) return *conflict;
      const auto after = parseSeconds(*option->value);
      if (!after) return badTime(*option->value);
      server.after = *after;
    }
    return server;
  }

  static Parsed bundle(Words args) {
    if (auto e = checkArity(args, {"PATH", "BUNDLE"})) return *e;
    // The path must start with a slash, and the empty text is tested first because front() needs a
    // character.
    if (args[0].text.empty() || args[0].text.front() != '/') return "bad path " + quote(args[0].text) + " (absolute)";
    if (isKeyword(args[1], "-")) return DeclareBundle{args[0].text, std::nullopt};
    return DeclareBundle{args[0].text, args[1].text};
  }

  ParseResult result_;
  // The comparator without a type lets find and contains take a string_view directly, which
  // checkWindow and axTarget depend on.
  std::map<std::string, int, std::less<>> windows_;  // window name → line that opened it
  std::optional<int> startLine_;
  // Stays false until an untrusted start was read; a second start line is refused before it could
  // change this.
  bool untrustedStart_ = false;
  // Holds the line that opened the block, both to mark that one is open and to place the command
  // or the missing-end error there.
  std::optional<int> settingsLine_;  // inside a settings block
  std::string settingsText_;
};

}  // namespace

// Makes a fresh Parser for each call, so no window names or start state leak from one script to
// the next. The file name is used only in messages and in the result; nothing is read from disk
// here.
ParseResult parseScript(std::string_view text, const std::string& file) { return Parser(file).run(text); }

}  // namespace dowsel::replay
