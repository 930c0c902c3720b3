#pragma once

#include <ostream>
#include <set>
#include <string>
#include <utility>

#include "core/config.h"

namespace dowsel {

// Settings in test messages as the fields they hold, not as bytes.
inline void PrintTo(const Config& config, std::ostream* os) {
  const auto ids = [os](const std::set<std::string>& set) {
    *os << '{';
    const char* separator = "";
    for (const auto& id : set) *os << std::exchange(separator, ", ") << '"' << id << '"';
    *os << '}';
  };
  *os << "{live " << config.live << ", mode " << rawValue(config.mode) << ", armed ";
  ids(config.armed);
  *os << ", armAll " << config.armAll << ", excluded ";
  ids(config.excluded);
  *os << ", escape " << rawValue(config.escape) << ", apiBase \"" << config.apiBase << "\"}";
}

}  // namespace dowsel
