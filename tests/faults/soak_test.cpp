/*
 * Drives one seeded random session, checking the engine after each event, and ends by checking
 * that nothing is still held and that the log has no malformed lines.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "log_shape.h"
#include "soak_session.h"

namespace dowsel::simtest {
namespace {

constexpr int events = 10'000;

class Soak : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(Soak, TenThousandRandomEventsLeaveNothingBehind) {
  SCOPED_TRACE("seed " + std::to_string(GetParam()));
  SoakSession soak(GetParam());
  // HasFailure also sees the non-fatal failures check() records, so the loop ends at the first bad
  // event.
  for (int i = 0; i < events && !HasFailure(); ++i) {
    const std::string event = soak.step();
    SCOPED_TRACE("event " + std::to_string(i) + ": " + event);
    soak.check();
  }
  soak.finish();
  EXPECT_EQ(malformedLogLines(soak.session().logLines()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Seeds, Soak, ::testing::Values(1u, 20240611u, 77u),
                         [](const ::testing::TestParamInfo<std::uint32_t>& info) {
                           return "seed" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace dowsel::simtest
