// Any bytes as the settings file. What was read must survive a save: written and read again it gives the
// same settings, less what a save leaves out by design (the api line, identifiers under "arm = *").
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

#include "core/config.h"
#include "core/config_printer.h"
#include "platform/posix/temporary_folder.h"
#include "platform/sim/desktop.h"

namespace {

using dowsel::Config;

Config withoutUnsaved(Config config) {
  config.apiBase = std::string(Config::defaultApiBase);
  if (config.armAll) config.armed.clear();
  return config;
}

void expectSame(const Config& expected, const Config& actual, std::string_view what) {
  if (expected == actual) return;
  std::cerr << "settings reader: " << what << "\n  expected: ";
  PrintTo(expected, &std::cerr);
  std::cerr << "\n  actual:   ";
  PrintTo(actual, &std::cerr);
  std::cerr << std::endl;
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const dowsel::platform::posix::TemporaryFolder home;
  static dowsel::platform::sim::Desktop desktop(home.path());
  static const bool bound = (dowsel::platform::bind(desktop.platform()), true);
  (void)bound;

  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Config read = Config::fromText(text);
  read.save();
  const Config reread = Config::load();
  expectSame(withoutUnsaved(read), reread, "a save of what was read reads back differently");
  return 0;
}
