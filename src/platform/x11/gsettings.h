#pragma once

#include <optional>
#include <string>

namespace dowsel::platform::x11 {

// A string setting of GSettings (the GNOME-family managers publish their button layouts there), read through the
// installed schemas and the default backend. None where the schema is not installed, is relocatable, lacks the key
// or holds no string there: a missing desktop is a value, never GLib's abort.
std::optional<std::string> gsettingsString(const std::string& schemaId, const std::string& key);

}  // namespace dowsel::platform::x11
