/*
 * Answers whether the settings permit quitting an app, and renders them as text. The two rawValue
 * overloads supply the spellings, and the reverse lookups compare against those same spellings, so
 * both directions agree. Both mayQuit() and summary() test `live` first, so a dry run overrides
 * whatever is armed.
 */
#include "core/config.h"

#include <utility>

namespace dowsel {
namespace {

std::string joined(const std::set<std::string>& ids) {
  std::string text;
  for (const auto& id : ids) {
    // Separates by what is already written: {"a", "b"} gives "a, b", and an empty set gives empty
    // text.
    if (!text.empty()) text += ", ";
    text += id;
  }
  return text;
}

}  // namespace

Config::Config(bool live, Mode mode, std::set<std::string> armed, bool armAll, std::set<std::string> excluded,
               Escape escape, std::string apiBase)
    : live(live),
      mode(mode),
      armed(std::move(armed)),
      armAll(armAll),
      excluded(std::move(excluded)),
      escape(escape),
      apiBase(std::move(apiBase)) {}

std::string_view rawValue(Config::Mode mode) {
  switch (mode) {
    case Config::Mode::lastWindow:
      return "last-window";
    case Config::Mode::redDot:
      return "red-dot";
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer.
  return {};
}

std::string_view rawValue(Config::Escape escape) {
  switch (escape) {
    case Config::Escape::shift:
      return "shift";
    case Config::Escape::option:
      return "option";
    case Config::Escape::none:
      return "none";
  }
  return {};
}

std::optional<Config::Mode> Config::modeFromRawValue(std::string_view raw) {
  // A new mode must be listed here as well as in rawValue(), or its own spelling yields none.
  for (Mode mode : {Mode::lastWindow, Mode::redDot}) {
    if (raw == rawValue(mode)) return mode;
  }
  return std::nullopt;
}

std::optional<Config::Escape> Config::escapeFromRawValue(std::string_view raw) {
  for (Escape escape : {Escape::shift, Escape::option, Escape::none}) {
    if (raw == rawValue(escape)) return escape;
  }
  return std::nullopt;
}

bool Config::mayQuit(const std::string& bundleID) const {
  if (!live) return false;
  // Tested before both arming checks, so an exclusion wins even over an identifier that is armed
  // by name.
  if (excluded.contains(bundleID)) return false;
  if (armAll) return true;
  return armed.contains(bundleID);
}

// std::set<std::string> orders by unsigned bytes, which for UTF-8 is the order of code points.
std::string Config::summary() const {
  if (!live) return "DRY RUN — nothing will be quit";
  if (!armAll && armed.empty()) return "LIVE but nothing armed — nothing will be quit";
  std::string text = "LIVE — mode ";
  // Appended separately because std::string gains an operator+ for string_view only in C++26.
  text += rawValue(mode);
  if (!armAll) return text + " — armed: " + joined(armed);
  text += " — all apps";
  if (!excluded.empty()) text += " — also excluding: " + joined(excluded);
  return text;
}

const std::set<std::string>& neverQuitBundleIDs() {
  // Built on the first call; later calls return the same set.
  static const std::set<std::string> ids{
      "com.apple.finder", "com.apple.mobilephone",    "com.apple.FaceTime",      "com.apple.systempreferences",
      "com.apple.dock",   "com.apple.systemuiserver", "com.apple.controlcenter", "com.apple.notificationcenterui",
  };
  return ids;
}

}  // namespace dowsel
