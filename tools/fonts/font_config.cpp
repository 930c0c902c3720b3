/*
 * Fills a fixed fontconfig template with the caller's folder and family by plain text
 * substitution, then saves it as fonts.conf in that folder.
 */
#include "fonts/font_config.h"

#include <fstream>

namespace dowsel::fonts {
namespace {

// Changes only the first match, case-sensitively, so the lowercase family tags stay intact. The
// name must occur in the text: otherwise find gives npos and std::string::replace throws
// std::out_of_range.
void replace(std::string& text, const std::string& name, const std::string& value) {
  text.replace(text.find(name), name.size(), value);
}

}  // namespace

std::string writeFontConfig(const std::string& folder, const std::string& family) {
  std::string text = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>/usr/share/fonts</dir>
  <dir>/usr/local/share/fonts</dir>
  <dir prefix="xdg">fonts</dir>
  <cachedir>FOLDER/cache</cachedir>
  <cachedir>/var/cache/fontconfig</cachedir>
  <cachedir prefix="xdg">fontconfig</cachedir>
  <match target="pattern">
    <edit name="family" mode="append_last"><string>sans-serif</string></edit>
  </match>
  <alias binding="strong">
    <family>sans-serif</family>
    <prefer><family>FAMILY</family></prefer>
  </alias>
  <alias binding="strong">
    <family>monospace</family>
    <prefer><family>DejaVu Sans Mono</family></prefer>
  </alias>
  <!-- as the desktops draw text -->
  <match target="font">
    <edit name="antialias" mode="assign"><bool>true</bool></edit>
    <edit name="hintstyle" mode="assign"><const>hintslight</const></edit>
  </match>
</fontconfig>
)";
  replace(text, "FOLDER", folder);
  replace(text, "FAMILY", family);
  const std::string path = folder + "/fonts.conf";
  // The temporary stream closes at the end of this statement, so the text is flushed before the
  // caller gets the path.
  std::ofstream(path) << text;
  return path;
}

}  // namespace dowsel::fonts
