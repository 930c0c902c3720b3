// Config::load() of the template and of a 200-line settings file, beside reading the same file's bytes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "core/config.h"
#include "long_settings.h"
#include "paired_times.h"
#include "platform/platform.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/temporary_folder.h"
#include "ratio_table.h"

namespace dowsel::bench {
namespace {

enum class SettingsFile { templateText, twoHundredLines };

// The program's own files over a temporary home, bound for one benchmark run, with the settings file written.
class ConfigScene {
 public:
  explicit ConfigScene(SettingsFile kind)
      : files_(platform::posix::Environment{home_.path(), std::nullopt, std::nullopt}) {
    platform_.files = &files_;
    platform::bind(platform_);
    if (kind == SettingsFile::templateText) {
      Config::writeTemplateIfMissing();
    } else {
      saveLongSettings();
    }
  }
  ~ConfigScene() { platform::unbind(platform_); }
  ConfigScene(const ConfigScene&) = delete;
  ConfigScene& operator=(const ConfigScene&) = delete;

  std::size_t lineCount() const {
    const auto text = files_.readFile(Config::path());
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
    bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  }
  ::close(fd);
  return bytes;
}

void checkLines(benchmark::State& state, const ConfigScene& scene, SettingsFile kind) {
  if (kind == SettingsFile::twoHundredLines && scene.lineCount() != 200) state.SkipWithError("not 200 lines");
}

void BM_ConfigLoad(benchmark::State& state, SettingsFile kind) {
  ConfigScene scene(kind);
  checkLines(state, scene, kind);
  const std::string path = Config::path();
  PairedTimes times;
  for (auto _ : state) {
    times.measure([] { benchmark::DoNotOptimize(Config::load()); },
                  [&] { benchmark::DoNotOptimize(readBytes(path.c_str())); });
  }
  times.report(state);
}

BENCHMARK_CAPTURE(BM_ConfigLoad, template, SettingsFile::templateText);
BENCHMARK_CAPTURE(BM_ConfigLoad, 200_lines, SettingsFile::twoHundredLines);

const bool rowsAdded = [] {
  for (const char* file : {"template", "200_lines"}) {
    const std::string suffix = std::string("/") + file;
    addRatioRow({"Config::load()", file, "BM_ConfigLoad" + suffix, pairedBaseline, 1.5, {}, ""});
  }
  return true;
}();

}  // namespace
}  // namespace dowsel::bench
