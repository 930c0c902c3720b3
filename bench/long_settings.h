#pragma once

#include <string>

#include "core/config.h"

namespace dowsel::bench {

// The longest settings files are the program's own saves of long lists: 90 armed and 92 excluded apps make
// 200 lines.
inline void saveLongSettings() {
  Config config;
  for (int i = 0; i < 90; ++i) config.armed.insert("com.example.armed-app-" + std::to_string(i));
  for (int i = 0; i < 92; ++i) config.excluded.insert("org.example.excluded.Application" + std::to_string(i));
  config.save();
}

}  // namespace dowsel::bench
