/*
 * Plays one ShellSoak session per seed: each random step is followed at once by the full set of
 * checks, then the session is finished and its summary printed. The seed, the step number and what
 * the step did are attached to a failure, so the output is enough to replay it.
 */
#include "shell_soak.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace dowsel::simtest {
namespace {

// DOWSEL_SOAK_STEPS makes a longer run; DOWSEL_SOAK_SEED adds a seed, to explore or to replay one.
int stepsPerSeed() {
  const char* steps = std::getenv("DOWSEL_SOAK_STEPS");
  // Text that is not a number counts as 0, and the session then goes straight to finish().
  return steps ? std::atoi(steps) : 3000;
}

std::vector<std::uint32_t> seeds() {
  std::vector<std::uint32_t> all = {1, 77, 20240611, 3141592653};
  if (const char* extra = std::getenv("DOWSEL_SOAK_SEED")) {
    all.push_back(static_cast<std::uint32_t>(std::strtoul(extra, nullptr, 10)));
  }
  return all;
}

class ShellSoakTest : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(ShellSoakTest, RandomUseOfTheMenusWindowSettingsAndUpdatesLeavesNothingWrong) {
  const int steps = stepsPerSeed();
  std::cout << "shell soak: seed " << GetParam() << ", " << steps << " steps" << std::endl;
  SCOPED_TRACE("seed " + std::to_string(GetParam()));
  ShellSoak soak(GetParam());
  // A fatal failure while the session is constructed keeps the first step from running.
  for (int i = 0; i < steps && !HasFatalFailure(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    const std::string done = soak.step();
    SCOPED_TRACE(done);
    soak.check();
    if (HasFailure()) break;  // the first fault, with the step that showed it
  }
  soak.finish();
  std::cout << "shell soak: seed " << GetParam() << ": " << soak.summary() << std::endl;
}

INSTANTIATE_TEST_SUITE_P(Seeds, ShellSoakTest, ::testing::ValuesIn(seeds()),
                         [](const ::testing::TestParamInfo<std::uint32_t>& info) {
                           return "seed" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace dowsel::simtest
