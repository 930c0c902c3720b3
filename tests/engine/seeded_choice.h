#pragma once

#include <cstddef>
#include <cstdint>
#include <random>

namespace dowsel::simtest {

// The random choices of a soak, all from one seed, so that the same seed makes the same session.
class SeededChoice {
 public:
  explicit SeededChoice(std::uint32_t seed) : engine_(seed) {}

  int pick(int size) { return std::uniform_int_distribution<int>(0, size - 1)(engine_); }  // 0 to size - 1
  template <class Items>
  const auto& oneOf(const Items& items) {
    return items[static_cast<std::size_t>(pick(static_cast<int>(items.size())))];
  }
  double between(double low, double high) { return std::uniform_real_distribution<double>(low, high)(engine_); }
  bool chance(double p) { return std::bernoulli_distribution(p)(engine_); }
  std::mt19937& engine() { return engine_; }

 private:
  std::mt19937 engine_;
};

}  // namespace dowsel::simtest
