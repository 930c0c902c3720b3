#pragma once

#include <string>

namespace dowsel::fonts {

// Writes a fontconfig file into `folder` and returns its path, for FONTCONFIG_FILE before anything reads fonts:
// the fonts installed for the whole system and for the user, with `family` as sans-serif and in place of any
// family the machine lacks, DejaVu Sans Mono as monospace. Nothing else of the machine's configuration counts, so a
// desktop that prefers another family changes nothing.
std::string writeFontConfig(const std::string& folder, const std::string& family);

}  // namespace dowsel::fonts
