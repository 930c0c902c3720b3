/*
 * Checks how a kernel release string becomes three numbers, and that the description of the host
 * agrees with uname. The second test runs the live release through the same releaseNumbers
 * function, so it relies on the fixed strings of the first for the parsing itself.
 */
#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <array>
#include <ostream>
#include <string>

#include "platform/posix/host_process_info.h"

namespace dowsel::platform::posix {
namespace {

struct ReleaseCase {
  const char* release;
  std::array<int, 3> numbers;

  friend void PrintTo(const ReleaseCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(std::string(c.release));
  }
};

class KernelRelease : public ::testing::TestWithParam<ReleaseCase> {};

TEST_P(KernelRelease, GivesItsLeadingNumbers) { EXPECT_EQ(releaseNumbers(GetParam().release), GetParam().numbers); }

// Reading stops at the first part that is not a plain number, and the rest stay 0: "6..1" gives 6,
// 0, 0 and not 6, 0, 1. A part too large for an int stops it as well. Leading zeros do not mean
// octal.
INSTANTIATE_TEST_SUITE_P(
    Releases, KernelRelease,
    ::testing::Values(ReleaseCase{"6.1.0-18-amd64", {6, 1, 0}},
                      ReleaseCase{"5.15.153.1-microsoft-standard-WSL2", {5, 15, 153}}, ReleaseCase{"6.8.0", {6, 8, 0}},
                      ReleaseCase{"6.9-rc2", {6, 9, 0}}, ReleaseCase{"4.19", {4, 19, 0}}, ReleaseCase{"6", {6, 0, 0}},
                      ReleaseCase{"6.1.x", {6, 1, 0}}, ReleaseCase{"6..1", {6, 0, 0}}, ReleaseCase{"6.-1.2", {6, 0, 0}},
                      ReleaseCase{"+6.1", {0, 0, 0}}, ReleaseCase{"v6.1", {0, 0, 0}}, ReleaseCase{"", {0, 0, 0}},
                      ReleaseCase{"6.99999999999.1", {6, 0, 0}}, ReleaseCase{"06.01.007", {6, 1, 7}}));

TEST(HostProcessInfo, DescribesTheRunningKernel) {
  utsname names{};
  ASSERT_EQ(::uname(&names), 0);
  const OperatingSystem system = HostProcessInfo().operatingSystem();
  EXPECT_EQ(system.name, names.sysname);
  EXPECT_EQ(system.machine, names.machine);
  // The extra parentheses keep the macro from splitting its argument at the commas inside the
  // braces.
  EXPECT_EQ((std::array{system.majorVersion, system.minorVersion, system.patchVersion}), releaseNumbers(names.release));
  EXPECT_GT(system.majorVersion, 0);
}

}  // namespace
}  // namespace dowsel::platform::posix
