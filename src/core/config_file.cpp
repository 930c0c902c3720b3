#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/config.h"
#include "core/log.h"
#include "core/per_binding.h"
#include "platform/platform.h"
#include "platform/utf8.h"

namespace dowsel {
namespace {

platform::FileSystem* files() { return platform::bound().files; }

constexpr std::string_view templateText =
    "# Dowsel configuration\n"
    "#\n"
    "# Changes take effect immediately; no restart needed.\n"
    "\n"
    "# Master switch. Nothing is ever quit while this is false.\n"
    "live = true\n"
    "\n"
    "# last-window : quit an app when its last window closes\n"
    "# red-dot     : quit an app whenever its red dot is clicked\n"
    "mode = last-window\n"
    "\n"
    "# What may be quit.\n"
    "#   arm = *                  every app, except the exclusions below\n"
    "#   arm = com.apple.Maps     just that one (repeatable) — use for testing\n"
    "arm = *\n"
    "\n"
    "# Apps to leave alone, on top of the built-in list (Finder, Dock,\n"
    "# System Settings, Control Center and the like are never quit).\n"
    "# Good candidates are apps that keep working with no window open.\n"
    "# exclude = com.apple.mail\n"
    "# exclude = com.apple.Music\n"
    "# exclude = com.spotify.client\n"
    "\n"
    "# Which modifier closes a window without quitting: shift, option, none.\n"
    "# Not option by default — macOS already uses option-click on the red dot\n"
    "# to close every window of an app, so combining the two leaves the app\n"
    "# running with nothing open.\n"
    "escape = shift";

// --- Reading -------------------------------------------------------------------------------------------------
// One pass over the bytes: UTF-8 is checked, lines are split and each line is applied as soon as it ends.
// Lines are views into the text; only identifiers and the api value are copied out.

enum class Ascii : unsigned char { plain, lineBreak, comment, equals };

constexpr std::array<Ascii, 128> asciiClasses = [] {
  std::array<Ascii, 128> classes{};
  for (char c : {'\n', '\v', '\f', '\r'}) classes[static_cast<unsigned char>(c)] = Ascii::lineBreak;
  classes['#'] = Ascii::comment;
  classes['='] = Ascii::equals;
  return classes;
}();

// Bytes the reader steps over without a second look: ASCII other than line breaks, "#" and "=".
constexpr std::array<bool, 256> passedOver = [] {
  std::array<bool, 256> passed{};
  for (std::size_t b = 0; b < asciiClasses.size(); ++b) passed[b] = asciiClasses[b] == Ascii::plain;
  return passed;
}();

// U+0085, U+2028 and U+2029 end lines too.
bool isLineBreak(const unsigned char* p, std::size_t length) {
  return (length == 2 && p[0] == 0xC2 && p[1] == 0x85) ||
         (length == 3 && p[0] == 0xE2 && p[1] == 0x80 && (p[2] == 0xA8 || p[2] == 0xA9));
}

// Tab and the space separators: U+0020, U+00A0, U+1680, U+2000–U+200A, U+202F, U+205F, U+3000.
bool isSpace2(unsigned char a, unsigned char b) { return a == 0xC2 && b == 0xA0; }
bool isSpace3(unsigned char a, unsigned char b, unsigned char c) {
  return (a == 0xE1 && b == 0x9A && c == 0x80) || (a == 0xE2 && b == 0x80 && (c <= 0x8A || c == 0xAF)) ||
         (a == 0xE2 && b == 0x81 && c == 0x9F) || (a == 0xE3 && b == 0x80 && c == 0x80);
}

// Trims well-formed UTF-8, where the bytes matched at either end can only be whole characters.
std::string_view trimmed(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  for (;;) {
    const std::size_t n = text.size();
    if (n >= 1 && (byte(0) == ' ' || byte(0) == '\t')) {
      text.remove_prefix(1);
    } else if (n >= 2 && isSpace2(byte(0), byte(1))) {
      text.remove_prefix(2);
    } else if (n >= 3 && isSpace3(byte(0), byte(1), byte(2))) {
      text.remove_prefix(3);
    } else {
      break;
    }
  }
  for (;;) {
    const std::size_t n = text.size();
    if (n >= 1 && (byte(n - 1) == ' ' || byte(n - 1) == '\t')) {
      text.remove_suffix(1);
    } else if (n >= 2 && isSpace2(byte(n - 2), byte(n - 1))) {
      text.remove_suffix(2);
    } else if (n >= 3 && isSpace3(byte(n - 3), byte(n - 2), byte(n - 1))) {
      text.remove_suffix(3);
    } else {
      break;
    }
  }
  return text;
}

// Compares text, lower-cased, with a lower-case ASCII word. ASCII folding is exact here: the only character
// outside ASCII that lower-cases to an ASCII letter is the Kelvin sign, to "k", and no word of the file has one.
bool equalsLowered(std::string_view text, std::string_view word) {
  if (text.size() != word.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != word[i]) return false;
  }
  return true;
}

// Plain HTTP only to this machine: "localhost" must end the host, else "http://localhost.example.org" or
// "http://localhost:80@example.org" would send the update check unencrypted to another machine.
bool isAcceptedApiBase(std::string_view value) {
  if (value.starts_with("https://")) return true;
  constexpr std::string_view localhost = "http://localhost";
  if (!value.starts_with(localhost)) return false;
  std::string_view rest = value.substr(localhost.size());
  if (rest.starts_with(':')) {
    const auto portEnd = rest.find_first_not_of("0123456789", 1);
    rest.remove_prefix(portEnd == std::string_view::npos ? rest.size() : portEnd);
  }
  return rest.empty() || rest.front() == '/';
}

template <class Enum, std::size_t N>
void setFromLowered(Enum& field, std::string_view value, const std::array<Enum, N>& cases) {
  for (Enum candidate : cases) {
    if (equalsLowered(value, rawValue(candidate))) {
      field = candidate;
      return;
    }
  }
}

// The program writes identifiers sorted, so a hint at the end makes most inserts one comparison; an identifier
// out of order still lands in its place.
void addIdentifier(std::set<std::string>& ids, std::string_view id) { ids.emplace_hint(ids.end(), id); }

// line: the text before any "#"; equalsAt: the position of its first "=", or npos.
void applyLine(Config& config, std::string_view line, std::size_t equalsAt) {
  if (equalsAt == std::string_view::npos) return;
  const std::string_view key = trimmed(line.substr(0, equalsAt));
  const std::string_view value = trimmed(line.substr(equalsAt + 1));

  if (equalsLowered(key, "live")) {
    config.live = equalsLowered(value, "true") || value == "1";
  } else if (equalsLowered(key, "mode")) {
    setFromLowered(config.mode, value, std::array{Config::Mode::lastWindow, Config::Mode::redDot});
  } else if (equalsLowered(key, "arm")) {
    if (value == "*") {
      config.armAll = true;
    } else if (!value.empty()) {
      addIdentifier(config.armed, value);
    }
  } else if (equalsLowered(key, "exclude")) {
    if (!value.empty()) addIdentifier(config.excluded, value);
  } else if (equalsLowered(key, "escape")) {
    setFromLowered(config.escape, value,
                   std::array{Config::Escape::shift, Config::Escape::option, Config::Escape::none});
  } else if (equalsLowered(key, "api")) {
    if (!isAcceptedApiBase(value)) return;
    config.apiBase.assign(value.ends_with('/') ? value.substr(0, value.size() - 1) : value);
  }
}

// --- Writing -------------------------------------------------------------------------------------------------

// The identifiers of one field whose "key = id" line reads back as exactly that identifier and nothing else.
// Identifiers come from apps' bundles: one holding a line break, a "#", surrounding spaces, bytes that are not
// UTF-8, or a lone "*" would come back as other settings (even "arm = *") or as none, so it is left out.
std::vector<std::string_view> writableIdentifiers(const Config& config, std::string_view key,
                                                  std::set<std::string> Config::*field) {
  std::vector<std::string_view> ids;
  for (const auto& id : config.*field) {
    Config alone;
    (alone.*field).insert(id);
    if (Config::fromText(std::string(key) + " = " + id) == alone) ids.push_back(id);
  }
  return ids;
}

void appendIdentifierLines(std::string& text, std::string_view key, const std::vector<std::string_view>& ids) {
  for (const auto id : ids) {
    text += key;
    text += " = ";
    text += id;
    text += '\n';
  }
}

std::string fileText(const Config& config) {
  std::string text;
  text.reserve(640);
  text +=
      "# Dowsel configuration\n"
      "#\n"
      "# Edited by the app, and safe to edit by hand.\n"
      "# Changes take effect immediately; no restart needed.\n"
      "\n"
      "# Master switch. Nothing is ever quit while this is false.\n"
      "live = ";
  text += config.live ? "true" : "false";
  text +=
      "\n"
      "\n"
      "# last-window : quit an app when its last window closes\n"
      "# red-dot     : quit an app whenever its red dot is clicked\n"
      "mode = ";
  text += rawValue(config.mode);
  text +=
      "\n"
      "\n"
      "# Which modifier closes a window without quitting: shift, option, none.\n"
      "escape = ";
  text += rawValue(config.escape);
  text += "\n\n";

  const auto armed = writableIdentifiers(config, "arm", &Config::armed);
  if (config.armAll) {
    text += "# Every app, except the exclusions below.\narm = *\n";
  } else if (!armed.empty()) {
    text += "# Only these apps may be quit.\n";
    appendIdentifierLines(text, "arm", armed);
  } else {
    text += "# Nothing armed — add `arm = <bundle id>` or `arm = *`.\n";
  }
  text += "\n# Apps to leave alone, on top of the built-in list.\n";
  appendIdentifierLines(text, "exclude", writableIdentifiers(config, "exclude", &Config::excluded));
  return text;
}

}  // namespace

bool Config::canHoldIdentifier(std::string_view id) {
  const std::string text = "exclude = " + std::string(id);
  const std::optional<Config> read = readText(text);
  return read && read->excluded.size() == 1 && *read->excluded.begin() == id;
}

namespace {

struct SettingsPaths {
  std::string directory;
  std::string file;
};

// Every decision loads the settings: their folder is worked out once for the bound file system, not per load.
const SettingsPaths& settingsPaths() {
  static auto* instances = new PerBinding<SettingsPaths>;  // never destroyed, as PerBinding asks
  return instances->get([] {
    auto* fs = files();
    if (!fs) return std::make_unique<SettingsPaths>();
    std::string directory = platform::joinPath(fs->applicationSupportDirectory(), "Dowsel");
    std::string file = platform::joinPath(directory, "config.txt");
    return std::make_unique<SettingsPaths>(SettingsPaths{std::move(directory), std::move(file)});
  });
}

// Every load finds the file too large again: the log says so once for each version of it.
void tellTooLarge(const platform::FileStamp& stamp) {
  static auto* lastTold = new PerBinding<std::optional<platform::FileStamp>>;  // never destroyed, as PerBinding asks
  auto& told = lastTold->get([] { return std::make_unique<std::optional<platform::FileStamp>>(); });
  if (told == stamp) return;
  told = stamp;
  log("the settings file is larger than 1 MB (" + std::to_string(stamp.size) +
      " bytes) and is not read: " + Config::path());
}

}  // namespace

const std::string& Config::directory() { return settingsPaths().directory; }

const std::string& Config::path() { return settingsPaths().file; }

Config Config::fromText(std::string_view text) { return readText(text).value_or(Config()); }

std::optional<Config> Config::readText(std::string_view text) {
  // A byte-order mark is the editor's note of the encoding, not text.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);

  Config config;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  constexpr auto none = std::string_view::npos;
  std::size_t lineStart = 0;
  std::size_t commentAt = none;
  std::size_t equalsAt = none;  // both relative to lineStart
  const auto endLine = [&](std::size_t end, std::size_t next) {
    const std::size_t length = (commentAt == none ? end - lineStart : commentAt);
    applyLine(config, text.substr(lineStart, length), equalsAt);
    lineStart = next;
    commentAt = equalsAt = none;
  };

  for (std::size_t i = 0; i < size;) {
    while (passedOver[bytes[i]]) {
      if (++i == size) break;
    }
    if (i == size) break;
    const unsigned char b = bytes[i];
    if (b < 0x80) {
      switch (asciiClasses[b]) {
        case Ascii::plain:
          break;
        case Ascii::lineBreak:
          endLine(i, i + 1);
          break;
        case Ascii::comment:
          if (commentAt == none) commentAt = i - lineStart;
          break;
        case Ascii::equals:
          if (commentAt == none && equalsAt == none) equalsAt = i - lineStart;
          break;
      }
      ++i;
      continue;
    }
    const std::size_t length = platform::utf8::sequenceLength(bytes + i, size - i);
    if (length == 0) return std::nullopt;
    if (isLineBreak(bytes + i, length)) endLine(i, i + length);
    i += length;
  }
  endLine(size, size);
  return config;
}

Config Config::load() { return loadIfReadable().value_or(Config()); }

std::optional<Config> Config::loadIfReadable() {
  auto* fs = files();
  if (!fs) return Config();
  const std::string& file = path();
  const platform::FileRead read = fs->readFile(file, maximumFileBytes);
  if (read.contents) return readText(*read.contents);
  if (read.tooLarge) tellTooLarge(*read.tooLarge);
  if (read.tooLarge || fs->fileExists(file)) return std::nullopt;
  return Config();
}

bool Config::save() const {
  auto* fs = files();
  if (!fs) return false;
  fs->createDirectory(directory());
  return fs->writeAtomically(path(), fileText(*this));
}

bool Config::writeTemplateIfMissing() {
  auto* fs = files();
  if (!fs) return false;
  const std::string& target = path();
  // Anything there, a link that leads nowhere included, is the user's: not a first run.
  if (fs->itemExists(target)) return false;
  fs->createDirectory(directory());
  fs->writeAtomically(target, templateText);
  return true;
}

}  // namespace dowsel
