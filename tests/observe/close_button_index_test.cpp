#include "observe/close_button_index.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <optional>

namespace dowsel {
namespace {

// An element identified by a number; a new handle object per call, like the platform's.
class NumberedElement final : public platform::ElementObject {
 public:
  explicit NumberedElement(int number) : number_(number) {}
  bool isEqual(const platform::ElementObject& other) const override {
    // An element of a different class yields null here and so is unequal instead of being read as
    // a number.
    const auto* numbered = dynamic_cast<const NumberedElement*>(&other);
    return numbered && numbered->number_ == number_;
  }
  // Must depend on nothing that isEqual ignores, or two handles of one window would land under
  // different hashes.
  std::size_t hashValue() const override { return static_cast<std::size_t>(number_); }

 private:
  int number_;
};

WindowRef window(int number) { return WindowRef{platform::Element(std::make_shared<NumberedElement>(number))}; }

platform::Rect square(double x, double y) { return platform::Rect{{x, y}, {10, 10}}; }

// The index never calls its watchers: any distinct, suitably aligned addresses tell them apart.
alignas(std::max_align_t) std::byte ownerA[1];
alignas(std::max_align_t) std::byte ownerB[1];
// No AppWatcher lives behind these references. Tests may pass them on and compare their addresses,
// but must not read or call through them.
AppWatcher& watcherA = *reinterpret_cast<AppWatcher*>(ownerA);
AppWatcher& watcherB = *reinterpret_cast<AppWatcher*>(ownerB);

// Reduces a hit to its window so that a test can compare it with a window or with none in one
// step. The entry is followed only after the check that there is one.
std::optional<WindowRef> firstHit(const CloseButtonIndex& index, platform::Point p) {
  const CloseButtonHit hit = index.hit(p);
  if (!hit.first) return std::nullopt;
  return hit.first->window;
}

TEST(CloseButtonIndex, InsertReplaceFindAndHit) {
  CloseButtonIndex index;
  // The result tells a new window (true) from a replaced rectangle (false), as the third call
  // shows.
  EXPECT_TRUE(index.insertOrAssign(watcherA, window(1), square(0, 0), 11));
  EXPECT_TRUE(index.insertOrAssign(watcherB, window(2), square(100, 0), std::nullopt));
  EXPECT_FALSE(index.insertOrAssign(watcherA, window(1), square(200, 0), 11));  // replaces, keeps one slot

  EXPECT_EQ(index.size(), 2u);
  EXPECT_EQ(index.find(window(1)), square(200, 0));
  EXPECT_EQ(index.find(window(3)), std::nullopt);
  EXPECT_TRUE(index.contains(window(2)));
  // Must stop the test on failure, because the next lines follow the pointer.
  ASSERT_NE(index.button(window(1)), nullptr);
  EXPECT_EQ(index.button(window(1))->watcher, &watcherA);
  EXPECT_EQ(index.button(window(1))->windowID, 11u);
  EXPECT_EQ(index.button(window(2))->windowID, std::nullopt);
  EXPECT_EQ(firstHit(index, {205, 5}), window(1));
  EXPECT_EQ(index.hit({105, 5}).first->watcher, &watcherB);
  EXPECT_EQ(firstHit(index, {5, 5}), std::nullopt);  // the replaced rectangle is gone
}

// A window the window server numbers anew (reopened, or its number read only now) is known by its new number,
// whether its button was replaced in place or taken out and put back.
TEST(CloseButtonIndex, AButtonPutBackCarriesItsNewWindowNumber) {
  struct Case {
    const char* what;
    std::optional<platform::WindowID> before;
    std::optional<platform::WindowID> after;
    bool erasedBetween;
  };
  const Case cases[] = {
      {"replaced with another number", 11, 12, false},
      {"replaced by an unread number", 11, std::nullopt, false},
      {"replaced once its number could be read", std::nullopt, 12, false},
      {"put back with another number", 11, 12, true},
      {"put back with an unread number", 11, std::nullopt, true},
  };
  for (const Case& c : cases) {
    CloseButtonIndex index;
    index.insertOrAssign(watcherA, window(1), square(0, 0), c.before);
    index.insertOrAssign(watcherB, window(2), square(100, 0), 20);
    if (c.erasedBetween) index.erase(window(1));
    index.insertOrAssign(watcherA, window(1), square(0, 0), c.after);
    ASSERT_NE(index.button(window(1)), nullptr) << c.what;
    EXPECT_EQ(index.button(window(1))->windowID, c.after) << c.what;
    EXPECT_EQ(index.hit({5, 5}).first->windowID, c.after) << c.what;
    EXPECT_EQ(index.button(window(2))->windowID, 20u) << c.what << ": the other button keeps its own";
  }
}

TEST(CloseButtonIndex, EraseMovesTheLastIntoTheGapAndKeepsEveryEntryReachable) {
  CloseButtonIndex index;
  for (int i = 0; i < 5; ++i) index.insertOrAssign(watcherA, window(i), square(100.0 * i, 0), std::nullopt);

  EXPECT_TRUE(index.erase(window(1)));   // the middle: the last moves into its slot
  EXPECT_FALSE(index.erase(window(1)));  // already gone
  EXPECT_TRUE(index.erase(window(4)));   // now the last itself
  EXPECT_FALSE(index.erase(window(9)));

  EXPECT_EQ(index.size(), 3u);
  // Window i sits at x = 100 * i, so survivors 0, 2 and 3 answer at 5, 205 and 305, and the gaps
  // at 105 and 405 must stay silent.
  for (int i : {0, 2, 3}) {
    EXPECT_EQ(index.find(window(i)), square(100.0 * i, 0)) << i;
    EXPECT_EQ(firstHit(index, {100.0 * i + 5, 5}), window(i)) << i;
  }
  EXPECT_EQ(firstHit(index, {105, 5}), std::nullopt);
  EXPECT_EQ(firstHit(index, {405, 5}), std::nullopt);

  index.insertOrAssign(watcherA, window(3), square(0, 500), std::nullopt);  // the moved entry still updates in place
  EXPECT_EQ(index.size(), 3u);
  EXPECT_EQ(firstHit(index, {5, 505}), window(3));
}

// A watcher that goes takes every rectangle of its own with it, wherever they sit, and no other.
TEST(CloseButtonIndex, EraseAllTakesOneWatchersRectanglesOnly) {
  CloseButtonIndex index;
  for (int i = 0; i < 8; ++i) {
    // Windows 0, 3 and 6 go to B and 1, 2, 4, 5 and 7 to A. The last entry is A's too, so when it
    // fills the gap left by window 1 it must be examined in turn; a loop that steps past the
    // filled slot would leave it behind.
    index.insertOrAssign(i % 3 == 0 ? watcherB : watcherA, window(i), square(100.0 * i, 0), std::nullopt);
  }
  index.eraseAll(watcherA);
  EXPECT_EQ(index.size(), 3u);
  for (int i = 0; i < 8; ++i) {
    const bool kept = i % 3 == 0;
    EXPECT_EQ(index.contains(window(i)), kept) << i;
    // Asking by point as well as by window catches a rectangle that outlived its entry.
    EXPECT_EQ(firstHit(index, {100.0 * i + 5, 5}), kept ? std::optional(window(i)) : std::nullopt) << i;
  }
  index.eraseAll(watcherB);
  EXPECT_EQ(index.size(), 0u);
  EXPECT_EQ(firstHit(index, {5, 5}), std::nullopt);
}

TEST(CloseButtonIndex, OverlappingRectanglesAreAllFound) {
  CloseButtonIndex index;
  index.insertOrAssign(watcherA, window(1), square(0, 0), std::nullopt);
  index.insertOrAssign(watcherA, window(2), square(100, 0), std::nullopt);
  // The overlap crosses owners: windows 1 and 3 belong to different watchers, and the hit test
  // must still report both.
  index.insertOrAssign(watcherB, window(3), square(5, 5), std::nullopt);  // over the corner of window 1

  const CloseButtonHit alone = index.hit({1, 1});
  EXPECT_EQ(alone.first->window, window(1));
  EXPECT_FALSE(alone.overlapped);
  const CloseButtonHit both = index.hit({7, 7});
  EXPECT_EQ(both.first->window, window(1));
  EXPECT_TRUE(both.overlapped);

  const auto hits = index.allHits({7, 7});
  // Guards the indexing below. The order is that of insertion, which here puts A's window before
  // B's.
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0]->window, window(1));
  EXPECT_EQ(hits[1]->window, window(3));
  EXPECT_EQ(hits[1]->watcher, &watcherB);
  EXPECT_TRUE(index.allHits({50, 50}).empty());
}

}  // namespace
}  // namespace dowsel
