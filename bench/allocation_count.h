#pragma once

#include <cstdint>

namespace dowsel::bench {

// Calls of operator new made on this thread so far: the benchmark binary replaces the global allocation
// functions to count them.
std::uint64_t allocationsOnThisThread();

}  // namespace dowsel::bench
