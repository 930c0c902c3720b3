// The caller's side of one log line (timestamp, formatting, hand-off to the writer thread), beside spdlog's
// asynchronous logger writing the same line with a pattern that formats the time too. Both write a file in a
// temporary folder and a console that discards.
#include <benchmark/benchmark.h>
#include <spdlog/async.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <string_view>

#include "core/log.h"
#include "platform/platform.h"
#include "platform/posix/host_clock.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/temporary_folder.h"
#include "ratio_table.h"

namespace dowsel::bench {
namespace {

constexpr std::string_view line = "red dot clicked — Notes \"Draft\"  (cached)";

class DiscardingConsole final : public platform::ConsoleStream {
 public:
  void write(std::string_view) override {}
};

// The host clock and real files, bound for one benchmark run.
class HostLogScene {
 public:
  HostLogScene() : files_(platform::posix::Environment{home_.path(), std::nullopt, std::nullopt}) {
    platform_.clock = &clock_;
    platform_.files = &files_;
    platform_.standardError = &console_;
    platform::bind(platform_);
  }
  ~HostLogScene() {
    Log::shared().flush();
    platform::unbind(platform_);
  }
  HostLogScene(const HostLogScene&) = delete;
  HostLogScene& operator=(const HostLogScene&) = delete;

 private:
  platform::posix::TemporaryFolder home_;
  platform::posix::HostClock clock_;
  platform::posix::PosixFileSystem files_;
  DiscardingConsole console_;
  platform::Platform platform_;
};

void BM_Log(benchmark::State& state) {
  HostLogScene scene;
  for (auto _ : state) log(line);
}

void BM_SpdlogAsync(benchmark::State& state) {
  platform::posix::TemporaryFolder home;
  spdlog::init_thread_pool(8192, 1);
  {
    const std::vector<spdlog::sink_ptr> sinks = {
        std::make_shared<spdlog::sinks::basic_file_sink_mt>(home.path() + "/spdlog.log"),
        std::make_shared<spdlog::sinks::null_sink_mt>()};
    auto logger = std::make_shared<spdlog::async_logger>("bench", sinks.begin(), sinks.end(), spdlog::thread_pool(),
                                                         spdlog::async_overflow_policy::block);
    logger->set_pattern("%H:%M:%S.%e  %v");
    for (auto _ : state) logger->info(line);
  }
  spdlog::shutdown();  // joins the writer once it has written everything
}

BENCHMARK(BM_Log);
BENCHMARK(BM_SpdlogAsync);

const bool rowAdded = [] {
  addRatioRow({"log() caller side (time + format + hand-off)", "one line", "BM_Log", "BM_SpdlogAsync", 1.0, {}, ""});
  return true;
}();

}  // namespace
}  // namespace dowsel::bench
