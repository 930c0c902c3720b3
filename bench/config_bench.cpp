// Config::load() of the template and of a 200-line settings file, beside a well-known small parser of the same
// format building the same settings (inih), and beside reading the file's bytes alone.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <ini.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "allocation_count.h"
#include "core/config.h"
#include "long_settings.h"
#include "paired_times.h"
#include "platform/platform.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/temporary_folder.h"
#include "ratio_table.h"

namespace dowsel::bench {
namespace {

// Decides which file ConfigScene writes before a run. checkLines holds only twoHundredLines to a
// line count; the template may have any length.
enum class SettingsFile { templateText, twoHundredLines };

// The program's own files over a temporary home, bound for one benchmark run, with the settings file written.
class ConfigScene {
 public:
  // files_ is built from home_.path(), so home_ has to stay declared before it: members are
  // initialised in declaration order, not in the order written here.
  explicit ConfigScene(SettingsFile kind)
      : files_(platform::posix::Environment{home_.path(), std::nullopt, std::nullopt}) {
    platform_.files = &files_;
    // Config's functions take no platform argument, so the platform must be bound, with its files
    // set, before either settings file is written below.
    platform::bind(platform_);
    if (kind == SettingsFile::templateText) {
      Config::writeTemplateIfMissing();
    } else {
      saveLongSettings();
    }
  }
  // Unbinds in the destructor's body, while platform_ and files_ still exist; the members are
  // destroyed only afterwards, the temporary home last.
  ~ConfigScene() { platform::unbind(platform_); }
  ConfigScene(const ConfigScene&) = delete;
  ConfigScene& operator=(const ConfigScene&) = delete;

  std::size_t lineCount() const {
    const auto text = files_.readFile(Config::path(), Config::maximumFileBytes).contents;
    // Counts newline characters, so a last line without one is left out: "a\nb" counts as 1. A
    // file that can't be read counts as 0.
    return text ? static_cast<std::size_t>(std::count(text->begin(), text->end(), '\n')) : 0;
  }

 private:
  platform::posix::TemporaryFolder home_;
  platform::posix::PosixFileSystem files_;
  platform::Platform platform_;
};

// Open, size, read, close: the bytes and nothing else.
std::string readBytes(const char* path) {
  std::string bytes;
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return bytes;
  struct stat info {};
  if (::fstat(fd, &info) == 0) {
    bytes.resize(static_cast<std::size_t>(info.st_size));
    const ssize_t got = ::read(fd, bytes.data(), bytes.size());
    // Shrinks to what the single read delivered: a short read keeps its bytes, and a failed one
    // (-1) leaves an empty string.
    bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  }
  ::close(fd);
  return bytes;
}

// The settings the program's reader builds, from inih's key and value (trimmed, comments gone): the same rules
// for the same file, so that the two do the same work.
int applySetting(void* user, const char* /*section*/, const char* name, const char* value) {
  // inih hands back the pointer given to ini_parse, here inihLoad's local Config.
  Config& config = *static_cast<Config*>(user);
  const std::string_view text(value);
  const auto is = [](const char* a, const char* b) { return ::strcasecmp(a, b) == 0; };
  if (is(name, "live")) {
    // "TRUE" and "1" turn it on and any other value turns it off, so the last such line wins. An
    // unknown mode or escape, by contrast, leaves the earlier setting alone.
    config.live = is(value, "true") || text == "1";
  } else if (is(name, "mode")) {
    if (is(value, "last-window")) config.mode = Config::Mode::lastWindow;
    if (is(value, "red-dot")) config.mode = Config::Mode::redDot;
  } else if (is(name, "arm")) {
    if (text == "*") {
      // The star sets the flag and isn't stored among the armed names; under "exclude" it gets no
      // such treatment and is kept as plain text.
      config.armAll = true;
    } else if (!text.empty()) {
      // end() is only a hint: names listed in ascending order go in without a search, and others
      // still land in their place.
      config.armed.emplace_hint(config.armed.end(), text);
    }
  } else if (is(name, "exclude")) {
    if (!text.empty()) config.excluded.emplace_hint(config.excluded.end(), text);
  } else if (is(name, "escape")) {
    if (is(value, "shift")) config.escape = Config::Escape::shift;
    if (is(value, "option")) config.escape = Config::Escape::option;
    if (is(value, "none")) config.escape = Config::Escape::none;
  } else if (is(name, "api")) {
    // Unlike the keywords above, the prefix is matched case-sensitively; a value without it leaves
    // apiBase as it was. One trailing slash is dropped, not several.
    if (text.starts_with("https://"))
      config.apiBase.assign(text.ends_with('/') ? text.substr(0, text.size() - 1) : text);
  }
  // Nonzero tells inih the line was handled; zero would count as an error. Unknown names get here
  // too, so they are passed over.
  return 1;
}

Config inihLoad(const char* path) {
  // Starts from Config's defaults, which stay for every key the file doesn't set.
  Config config;
  ::ini_parse(path, applySetting, &config);
  return config;
}

void checkLines(benchmark::State& state, const ConfigScene& scene, SettingsFile kind) {
  // SkipWithError doesn't leave the function; it marks the run as failed, and the caller's timing
  // loop then makes no iterations.
  if (kind == SettingsFile::twoHundredLines && scene.lineCount() != 200) state.SkipWithError("not 200 lines");
}

// Runs load once and returns how far this thread's count rose. Only allocations are counted, so
// freeing the result doesn't change the number.
template <class Load>
double allocationsOf(Load&& load) {
  const std::uint64_t before = allocationsOnThisThread();
  benchmark::DoNotOptimize(load());
  return static_cast<double>(allocationsOnThisThread() - before);
}

void BM_ConfigLoad(benchmark::State& state, SettingsFile kind) {
  ConfigScene scene(kind);
  checkLines(state, scene, kind);
  // Looked up once, ahead of the timing, so the yardstick pays for reading the file and not for
  // finding its path.
  const std::string path = Config::path();
  PairedTimes times;
  for (auto _ : state) {
    times.measure([] { benchmark::DoNotOptimize(Config::load()); },
                  [&] { benchmark::DoNotOptimize(readBytes(path.c_str())); });
  }
  times.report(state);
  // Counted after the timed loop, on one extra call of each side, so the counting adds nothing to
  // the measured times.
  state.counters["allocs_per_load"] = allocationsOf([] { return Config::load(); });
  state.counters["allocs_per_read"] = allocationsOf([&] { return readBytes(path.c_str()); });
}

void BM_ConfigLoadBesideInih(benchmark::State& state, SettingsFile kind) {
  ConfigScene scene(kind);
  checkLines(state, scene, kind);
  const std::string path = Config::path();
  // The ratio means something only if both readers build equal settings, so they are compared
  // once, untimed, before the loop.
  if (!(inihLoad(path.c_str()) == Config::load())) state.SkipWithError("inih built other settings");
  PairedTimes times;
  for (auto _ : state) {
    times.measure([] { benchmark::DoNotOptimize(Config::load()); },
                  [&] { benchmark::DoNotOptimize(inihLoad(path.c_str())); });
  }
  times.report(state);
  state.counters["allocs_per_load"] = allocationsOf([] { return Config::load(); });
  state.counters["allocs_inih"] = allocationsOf([&] { return inihLoad(path.c_str()); });
}

// The second argument becomes the name's suffix, as in "BM_ConfigLoad/template"; the table rows
// below look the benchmarks up by these exact names.
BENCHMARK_CAPTURE(BM_ConfigLoad, template, SettingsFile::templateText);
BENCHMARK_CAPTURE(BM_ConfigLoad, 200_lines, SettingsFile::twoHundredLines);
BENCHMARK_CAPTURE(BM_ConfigLoadBesideInih, template, SettingsFile::templateText);
BENCHMARK_CAPTURE(BM_ConfigLoadBesideInih, 200_lines, SettingsFile::twoHundredLines);

// The lambda runs during static initialisation, so the rows are added before main starts; the
// constant exists only to make that happen.
const bool rowsAdded = [] {
  // These strings must match the capture names above: "200_lines" gives
  // "BM_ConfigLoadBesideInih/200_lines". Renaming one means renaming the other.
  for (const char* file : {"template", "200_lines"}) {
    const std::string suffix = std::string("/") + file;
    addRatioRow({"Config::load() beside inih building the same settings",
                 file,
                 "BM_ConfigLoadBesideInih" + suffix,
                 pairedBaseline,
                 1.0,
                 {"allocs_per_load", "allocs_inih"},
                 ""});
    // Information: no reader can be as cheap as reading the bytes.
    addRatioRow({"Config::load() beside reading the file's bytes",
                 file,
                 "BM_ConfigLoad" + suffix,
                 pairedBaseline,
                 std::nullopt,
                 {"allocs_per_load", "allocs_per_read"},
                 ""});
  }
  return true;
}();

}  // namespace
}  // namespace dowsel::bench
