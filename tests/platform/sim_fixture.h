/*
 * Gives the simulator tests a common gtest base, a comparison for attribute values and short
 * builders for app and window specs. SimTest owns a Desktop on a temporary home folder. Tests
 * change the simulated world through that desktop, while the helpers read it back through the
 * platform interfaces it hands out.
 */
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/posix/temporary_folder.h"
#include "platform/sim/desktop.h"

namespace dowsel::platform::sim::testing {

// A fresh home folder per test, removed afterwards.
using TempHome = posix::TemporaryFolder;

inline Instant at(double seconds) { return Instant::fromEpoch(Duration::seconds(seconds)); }

// Values compare by content; elements by the platform's equality.
inline bool sameValue(const Value& a, const Value& b) {
  // Must come first: std::get below throws when the two hold different alternatives.
  if (a.index() != b.index()) return false;
  return std::visit(
      [&b](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        const T& y = std::get<T>(b);
        if constexpr (std::is_same_v<T, Element>) {
          return elementsEqual(x, y);
        } else if constexpr (std::is_same_v<T, std::vector<Element>>) {
          // With both end iterators given, lists of different lengths compare unequal instead of
          // being read past the shorter end.
          return std::equal(x.begin(), x.end(), y.begin(), y.end(), elementsEqual);
        } else if constexpr (std::is_same_v<T, OtherValue>) {
          return x.typeName == y.typeName;
        } else {
          return x == y;
        }
      },
      a);
}

inline AppSpec appSpec(ProcessId pid, std::string name) {
  AppSpec spec;
  spec.pid = pid;
  spec.bundleID = "com.example." + name;
  spec.name = name;
  return spec;
}

inline WindowSpec windowSpec(std::string id, ProcessId pid) {
  WindowSpec spec;
  spec.id = std::move(id);
  spec.pid = pid;
  spec.title = "Untitled";
  return spec;
}

class SimTest : public ::testing::Test {
 protected:
  Accessibility& ax() { return *desktop.platform().accessibility; }
  Workspace& workspace() { return *desktop.platform().workspace; }
  AttributeRead read(const Element& e, std::string_view attribute) { return ax().copyAttributeValue(e, attribute); }
  Element app(ProcessId pid) { return ax().createApplication(pid); }
  // The nth entry (front to back) of the app's "AXWindows".
  Element windowOf(ProcessId pid, std::size_t n = 0) {
    // Needs an app whose "AXWindows" can be read, since the value is dereferenced unchecked; an n
    // past the last window makes at() throw.
    return std::get<std::vector<Element>>(*read(app(pid), "AXWindows").value).at(n);
  }
  Element closeButtonOf(const Element& window) { return std::get<Element>(*read(window, "AXCloseButton").value); }

  // Declared before the desktop, which takes its path on construction. Members are destroyed in
  // reverse order, so the folder outlives the desktop.
  TempHome home;
  Desktop desktop{home.path()};
};

}  // namespace dowsel::platform::sim::testing
