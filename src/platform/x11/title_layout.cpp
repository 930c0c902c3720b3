#include "platform/x11/title_layout.h"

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
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text;
}

// The text between `open` and the next `close` after `from`; none without both.
std::optional<std::string_view> between(std::string_view text, std::size_t from, std::string_view open,
                                        std::string_view close) {
  const std::size_t start = text.find(open, from);
  if (start == std::string_view::npos) return std::nullopt;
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
    if (part.starts_with('/')) parts.push_back(part);
  }
  return parts;
}

}  // namespace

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
  const auto layout = between(rcXml, theme, "<titleLayout>", "</titleLayout>");
  if (!layout) return std::nullopt;
  return std::string(trimmed(*layout));
}

std::optional<std::string> xfwm4ButtonLayout(std::string_view channelXml) {
  const std::size_t property = channelXml.find("name=\"button_layout\"");
  if (property == std::string_view::npos) return std::nullopt;
  const std::size_t end = channelXml.find('>', property);
  const auto value = between(channelXml.substr(0, end), property, "value=\"", "\"");
  if (!value) return std::nullopt;
  return std::string(*value);
}

ClosePlace closePlaceFor(const std::string& windowManagerName, const std::string& openboxConfigFile,
                         const std::vector<std::string>& configFolders) {
  const bool openbox = windowManagerName == "Openbox";
  if (!openbox && windowManagerName != "Xfwm4") return {};
  std::vector<std::string> files;
  if (openbox && !openboxConfigFile.empty()) files.push_back(openboxConfigFile);
  for (const std::string& folder : configFolders) {
    files.push_back(folder + (openbox ? "/openbox/rc.xml" : "/xfce4/xfconf/xfce-perchannel-xml/xfwm4.xml"));
  }
  for (const std::string& file : files) {
    const std::optional<std::string> text = readConfig(file);
    if (!text) continue;
    const std::optional<std::string> layout = openbox ? openboxTitleLayout(*text) : xfwm4ButtonLayout(*text);
    if (layout) return closePlaceInLayout(*layout, openbox ? 'L' : '|');
  }
  return {};
}

std::vector<std::string> configFolders() {
  std::vector<std::string> folders;
  const char* home = std::getenv("HOME");
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  if (configHome != nullptr && *configHome == '/') {
    folders.emplace_back(configHome);
  } else if (home != nullptr && *home == '/') {
    folders.push_back(std::string(home) + "/.config");
  }
  const char* configDirs = std::getenv("XDG_CONFIG_DIRS");
  for (const std::string& dir : split(configDirs != nullptr && *configDirs != '\0' ? configDirs : "/etc/xdg")) {
    folders.push_back(dir);
  }
  return folders;
}

}  // namespace dowsel::platform::x11
