/*
 * Works out where a window manager draws its close button: at which side, and how many buttons lie
 * between it and that end. closePlaceFor chooses the source by the manager's name: a GSettings
 * value, KWin's files, or the first Openbox or Xfwm4 file that holds a layout. GSettings names and
 * KWin letters become Button values, which placeAmong counts from both ends; the other two layouts
 * are measured by letter position in closePlaceInLayout. An absent side means that the layout has
 * no close button or that its place cannot be counted. An unknown manager or a layout not found
 * gives a default ClosePlace, but KWin falls back on default letters.
 */
#include "platform/x11/title_layout.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace dowsel::platform::x11 {
namespace {

// A configuration file is the user's, but bounded all the same.
constexpr std::size_t maxConfigBytes = 1 << 20;

std::optional<std::string> readConfig(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text(maxConfigBytes, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // Cuts the buffer to what was read; a longer file keeps its first 1 MiB and is parsed as if it
  // ended there.
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text;
}

// The text between `open` and the next `close` after `from`; none without both.
std::optional<std::string_view> between(std::string_view text, std::size_t from, std::string_view open,
                                        std::string_view close) {
  const std::size_t start = text.find(open, from);
  if (start == std::string_view::npos) return std::nullopt;
  // The search starts past `open`, which may itself end in `close`, as value=" does with the
  // quote.
  const std::size_t end = text.find(close, start + open.size());
  if (end == std::string_view::npos) return std::nullopt;
  return text.substr(start + open.size(), end - start - open.size());
}

std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::vector<std::string> split(const std::string& list) {
  std::vector<std::string> parts;
  std::stringstream in(list);
  std::string part;
  while (std::getline(in, part, ':')) {
    // Relative and empty entries are dropped: "/etc/xdg::conf" gives /etc/xdg alone.
    if (part.starts_with('/')) parts.push_back(part);
  }
  return parts;
}

// What a name in a layout stands for, where it lies beyond the close button.
enum class Button { close, drawn, uncertain, skipped };

// The close button among one end's buttons, counted from that end; none when it is not at this end.
std::optional<ClosePlace> placeAtEnd(FrameStyle::Side side, const std::vector<Button>& fromEnd) {
  // This comes before the count so that an uncertain button at an end without the close button
  // decides nothing, and the other end is still looked at.
  if (std::find(fromEnd.begin(), fromEnd.end(), Button::close) == fromEnd.end()) return std::nullopt;
  int beyond = 0;
  for (const Button button : fromEnd) {
    if (button == Button::close) break;
    // A button of unknown width or presence makes the distance unknown. The answer is absent
    // rather than none, which would send placeAmong on to the other end.
    if (button == Button::uncertain) return ClosePlace{FrameStyle::Side::absent, 0};
    if (button == Button::drawn) ++beyond;
  }
  return ClosePlace{side, beyond};
}

// Both ends' buttons, each from left to right.
ClosePlace placeAmong(const std::vector<Button>& left, std::vector<Button> right) {
  // The left end is asked first and wins if both ends name a close button.
  if (const auto place = placeAtEnd(FrameStyle::Side::left, left)) return *place;
  // Counting runs inward from the frame's end: "minimize,maximize,close" turns into close first,
  // with 0 beyond it.
  std::reverse(right.begin(), right.end());
  if (const auto place = placeAtEnd(FrameStyle::Side::right, right)) return *place;
  return {FrameStyle::Side::absent, 0};
}

std::vector<Button> gsettingsButtons(std::string_view names) {
  std::vector<Button> buttons;
  while (!names.empty()) {
    const std::size_t comma = names.find(',');
    const std::string_view name = trimmed(names.substr(0, comma));
    // Without a comma this was the last name, and the empty view ends the loop.
    names = comma == std::string_view::npos ? std::string_view{} : names.substr(comma + 1);
    if (name == "close") {
      buttons.push_back(Button::close);
    } else if (name == "menu" || name == "minimize" || name == "maximize") {
      buttons.push_back(Button::drawn);
    } else if (name == "spacer" || name == "appmenu" || name.ends_with("shade") || name.ends_with("above") ||
               name.ends_with("stick")) {
      // As wide as the theme says, drawn only for some windows, or paired with its opposite by some managers.
      buttons.push_back(Button::uncertain);
    } else {
      // An unknown or empty name takes no room in the count.
      buttons.push_back(Button::skipped);
    }
  }
  return buttons;
}

std::vector<Button> kwinLetters(std::string_view letters) {
  std::vector<Button> buttons;
  for (const char letter : letters) {
    if (letter == 'X') {
      buttons.push_back(Button::close);
    } else if (std::string_view("MIAFBL").find(letter) != std::string_view::npos) {
      buttons.push_back(Button::drawn);
    } else if (std::string_view("_HSN").find(letter) != std::string_view::npos) {
      // A spacer; context help, all desktops, the app menu: drawn only for some windows or desktops.
      buttons.push_back(Button::uncertain);
    } else {
      // Unknown letters take no room in the count, as with the GSettings names.
      buttons.push_back(Button::skipped);
    }
  }
  return buttons;
}

// The GSettings schema that holds the layout of the manager of that name, as its check window names it.
const char* layoutSchemaOf(const std::string& windowManagerName) {
  static const struct {
    std::string_view name;
    const char* schema;
  } schemas[] = {
      {"Metacity (Marco)", "org.mate.Marco.general"},
      {"Metacity", "org.gnome.desktop.wm.preferences"},
      {"Mutter (Muffin)", "org.cinnamon.desktop.wm.preferences"},
      {"Mutter", "org.gnome.desktop.wm.preferences"},
  };
  // The first prefix that fits wins, so the longer names must stand before "Metacity" and
  // "Mutter", which they also start with.
  for (const auto& s : schemas) {
    if (windowManagerName.starts_with(s.name)) return s.schema;
  }
  return nullptr;
}

ClosePlace kwinClosePlace(const std::vector<std::string>& configFolders) {
  KwinButtons found;
  for (const std::string& folder : configFolders) {
    const std::optional<std::string> text = readConfig(folder + "/kwinrc");
    if (!text) continue;
    const KwinButtons here = kwinButtons(*text);
    // Each side is taken from the first folder that sets it, so the two may come from different
    // files. A key set to nothing counts as set and means no buttons there.
    if (!found.left) found.left = here.left;
    if (!found.right) found.right = here.right;
  }
  // For a side that no file sets. With both defaults X is the last letter on the right, so the
  // place is right with 0 beyond.
  return closePlaceInKwinButtons(found.left.value_or("MS"), found.right.value_or("HIAX"));
}

}  // namespace

ClosePlace closePlaceInButtonLayout(std::string_view layout) {
  // Without a colon the whole layout belongs to the left end and the right one is empty.
  const std::size_t colon = layout.find(':');
  return placeAmong(gsettingsButtons(layout.substr(0, colon)), colon == std::string_view::npos
                                                                   ? std::vector<Button>{}
                                                                   : gsettingsButtons(layout.substr(colon + 1)));
}

ClosePlace closePlaceInKwinButtons(std::string_view left, std::string_view right) {
  return placeAmong(kwinLetters(left), kwinLetters(right));
}

KwinButtons kwinButtons(std::string_view kwinrc) {
  KwinButtons buttons;
  bool inGroup = false;
  while (!kwinrc.empty()) {
    const std::size_t end = kwinrc.find('\n');
    const std::string_view line = trimmed(kwinrc.substr(0, end));
    kwinrc = end == std::string_view::npos ? std::string_view{} : kwinrc.substr(end + 1);
    if (line.starts_with('[')) {
      // Entries count only under this header, and any other header ends the group.
      inGroup = line == "[org.kde.kdecoration2]";
      continue;
    }
    const std::size_t equals = line.find('=');
    if (!inGroup || equals == std::string_view::npos) continue;
    std::string_view key = trimmed(line.substr(0, equals));
    key = key.substr(0, key.find('['));  // a locale or an immutability mark: "ButtonsOnLeft[$i]"
    const std::string value(trimmed(line.substr(equals + 1)));
    // A later line in the same file replaces an earlier one.
    if (key == "ButtonsOnLeft") buttons.left = value;
    if (key == "ButtonsOnRight") buttons.right = value;
  }
  return buttons;
}

// Each letter before or after C counts as one button, known or not. With the mark '|', "OC|HM" has
// C at 1 before the mark at 2: left, 1 beyond. With the mark 'L', "NLIMC" has C at 4 of 5 letters:
// right, 5 - 4 - 1 = 0 beyond. A layout without the mark is counted from the right.
ClosePlace closePlaceInLayout(std::string_view layout, char titleMark) {
  const std::size_t close = layout.find('C');
  if (close == std::string_view::npos) return {FrameStyle::Side::absent, 0};
  const std::size_t title = layout.find(titleMark);
  if (title != std::string_view::npos && close < title) return {FrameStyle::Side::left, static_cast<int>(close)};
  return {FrameStyle::Side::right, static_cast<int>(layout.size() - close - 1)};
}

std::optional<std::string> openboxTitleLayout(std::string_view rcXml) {
  const std::size_t theme = rcXml.find("<theme>");
  if (theme == std::string_view::npos) return std::nullopt;
  // Searching from the theme's start passes over a titleLayout that stands before it.
  const auto layout = between(rcXml, theme, "<titleLayout>", "</titleLayout>");
  if (!layout) return std::nullopt;
  return std::string(trimmed(*layout));
}

std::optional<std::string> xfwm4ButtonLayout(std::string_view channelXml) {
  const std::size_t property = channelXml.find("name=\"button_layout\"");
  if (property == std::string_view::npos) return std::nullopt;
  const std::size_t end = channelXml.find('>', property);
  // The text is cut at the end of the property's own tag, so a property without a value does not
  // take the next one's. The cut leaves the front alone, and the position found above still holds.
  const auto value = between(channelXml.substr(0, end), property, "value=\"", "\"");
  if (!value) return std::nullopt;
  return std::string(*value);
}

ClosePlace closePlaceFor(const std::string& windowManagerName, const std::string& openboxConfigFile,
                         const std::vector<std::string>& configFolders, const SettingReader& readSetting) {
  if (const char* schema = layoutSchemaOf(windowManagerName)) {
    const std::optional<std::string> layout = readSetting(schema, "button-layout");
    // A manager with a schema is settled here: when the setting cannot be read, no file is tried
    // in its place.
    return layout ? closePlaceInButtonLayout(*layout) : ClosePlace{};
  }
  if (windowManagerName.starts_with("KWin")) return kwinClosePlace(configFolders);
  const bool openbox = windowManagerName == "Openbox";
  if (!openbox && windowManagerName != "Xfwm4") return {};
  std::vector<std::string> files;
  // The file named by the caller goes before those in the folders, as the first layout found wins.
  if (openbox && !openboxConfigFile.empty()) files.push_back(openboxConfigFile);
  for (const std::string& folder : configFolders) {
    files.push_back(folder + (openbox ? "/openbox/rc.xml" : "/xfce4/xfconf/xfce-perchannel-xml/xfwm4.xml"));
  }
  for (const std::string& file : files) {
    const std::optional<std::string> text = readConfig(file);
    if (!text) continue;
    const std::optional<std::string> layout = openbox ? openboxTitleLayout(*text) : xfwm4ButtonLayout(*text);
    // A file that cannot be read or has no layout passes the turn to the next. One with a layout
    // ends the search, even if the layout has no close button.
    if (layout) return closePlaceInLayout(*layout, openbox ? 'L' : '|');
  }
  return {};
}

// The user's folder comes first and the system's follow in their listed order; the readers above
// rely on this, since they let the earlier folder win.
std::vector<std::string> configFolders() {
  std::vector<std::string> folders;
  const char* home = std::getenv("HOME");
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  // A relative path is treated as unset, and HOME is used instead.
  if (configHome != nullptr && *configHome == '/') {
    folders.emplace_back(configHome);
  } else if (home != nullptr && *home == '/') {
    folders.push_back(std::string(home) + "/.config");
  }
  const char* configDirs = std::getenv("XDG_CONFIG_DIRS");
  // An empty variable counts as unset too and gives the standard folder.
  for (const std::string& dir : split(configDirs != nullptr && *configDirs != '\0' ? configDirs : "/etc/xdg")) {
    folders.push_back(dir);
  }
  return folders;
}

}  // namespace dowsel::platform::x11
