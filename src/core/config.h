#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace dowsel {

// The user's settings. A plain value: every reader loads its own fresh copy from the settings file.
struct Config {
  enum class Mode { lastWindow, redDot };
  enum class Escape { shift, option, none };

  static constexpr std::string_view defaultApiBase = "https://dowsel.app";

  bool live = true;
  Mode mode = Mode::lastWindow;
  std::set<std::string> armed;
  bool armAll = false;
  std::set<std::string> excluded;
  Escape escape = Escape::shift;
  std::string apiBase{defaultApiBase};

  Config() = default;
  Config(bool live, Mode mode, std::set<std::string> armed, bool armAll, std::set<std::string> excluded, Escape escape,
         std::string apiBase = std::string(defaultApiBase));

  bool operator==(const Config&) const = default;

  // Exact, case-sensitive matches of the raw values.
  static std::optional<Mode> modeFromRawValue(std::string_view raw);
  static std::optional<Escape> escapeFromRawValue(std::string_view raw);

  // Whether these settings allow quitting the app with this bundle identifier. The built-in never-quit
  // list is the caller's to check.
  bool mayQuit(const std::string& bundleID) const;
  // One line for the log.
  std::string summary() const;

  // The settings file (config_file.cpp), on the bound platform's file system; valid until it is rebound.
  static const std::string& directory();
  static const std::string& path();
  // The most of a settings file that is read. A hand-written file is a few hundred bytes; reading megabytes
  // (a log pasted in, a wrong file linked there) at every decision and every click in the menu would stall them.
  static constexpr std::size_t maximumFileBytes = 1 << 20;

  // A fresh read of the file; the defaults when it cannot be read, is not UTF-8 or is larger than
  // maximumFileBytes. A file too large to read is logged once, and again only once it has changed.
  static Config load();
  // The same read for a change that will be saved: none when a file is there but cannot be read, is not UTF-8
  // or is too large, since saving over it would replace what the user wrote with the defaults. No file: the
  // defaults.
  static std::optional<Config> loadIfReadable();
  // The settings a file's text gives; the defaults when the text is not UTF-8.
  static Config fromText(std::string_view text);
  // None when the text is not UTF-8.
  static std::optional<Config> readText(std::string_view text);
  // Rewrites the whole file in its fixed form, leaving out identifiers whose line would not read back as
  // themselves. False when the file could not be written (a full disk, a folder in the way).
  bool save() const;
  // Whether an "exclude" line of the file can hold this identifier: one with a line break, a "#", surrounding
  // spaces or bytes that are not UTF-8 would read back as something else, so save() leaves it out.
  static bool canHoldIdentifier(std::string_view id);
  // Writes the commented template when nothing is at path(); true when nothing was there.
  static bool writeTemplateIfMissing();
};

std::string_view rawValue(Config::Mode mode);
std::string_view rawValue(Config::Escape escape);

// Bundle identifiers that are never quit, whatever the settings say.
const std::set<std::string>& neverQuitBundleIDs();

// Posted after the program itself rewrote the settings file.
inline const std::string dowselConfigChanged = "DowselConfigChanged";

}  // namespace dowsel
