/*
 * Checks a table from windows to close-button rectangles that is searched both by window and by
 * point. Replacing and erasing entries must keep the two searches in step, so the tests query both
 * ways after a change. Windows are made from plain numbers, and two calls with the same number
 * give separate handle objects; lookups therefore work only through equality and hash, not through
 * pointer identity.
 */
#include "observe/close_button_frames.h"

#include <gtest/gtest.h>

#include <memory>

namespace dowsel {
namespace {

// An element identified by a number; a new handle object per call, like the platform's.
class NumberedElement final : public platform::ElementObject {
 public:
  explicit NumberedElement(int number) : number_(number) {}
  bool isEqual(const platform::ElementObject& other) const override {
    // The cast gives null for an element of another class, which then compares unequal.
    const auto* numbered = dynamic_cast<const NumberedElement*>(&other);
    return numbered && numbered->number_ == number_;
  }
  // Built from the same number that isEqual compares, so equal elements have equal hashes, as a
  // hashed lookup requires.
  std::size_t hashValue() const override { return static_cast<std::size_t>(number_); }

 private:
  int number_;
};

WindowRef window(int number) { return WindowRef{platform::Element(std::make_shared<NumberedElement>(number))}; }

// Ten by ten with (x, y) as the minimum corner: square(100, 0) spans x from 100 to 110, and (105,
// 5) is its middle.
platform::Rect square(double x, double y) { return platform::Rect{{x, y}, {10, 10}}; }

TEST(CloseButtonFrames, InsertReplaceFindAndHit) {
  CloseButtonFrames frames;
  frames.insertOrAssign(window(1), square(0, 0));
  frames.insertOrAssign(window(2), square(100, 0));
  frames.insertOrAssign(window(1), square(200, 0));  // replaces, keeps one slot

  EXPECT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames.find(window(1)), square(200, 0));
  EXPECT_EQ(frames.find(window(3)), std::nullopt);
  EXPECT_TRUE(frames.contains(window(2)));
  EXPECT_EQ(frames.hit({205, 5}).first, window(1));
  EXPECT_EQ(frames.hit({105, 5}).first, window(2));
  EXPECT_EQ(frames.hit({5, 5}).first, std::nullopt);  // the replaced rectangle is gone
}

TEST(CloseButtonFrames, EraseMovesTheLastIntoTheGapAndKeepsEveryEntryReachable) {
  CloseButtonFrames frames;
  for (int i = 0; i < 5; ++i) frames.insertOrAssign(window(i), square(100.0 * i, 0));

  EXPECT_TRUE(frames.erase(window(1)));   // the middle: the last moves into its slot
  EXPECT_FALSE(frames.erase(window(1)));  // already gone
  EXPECT_TRUE(frames.erase(window(4)));   // now the last itself
  EXPECT_FALSE(frames.erase(window(9)));

  EXPECT_EQ(frames.size(), 3u);
  // The squares stand 100 apart, so window 3 is hit at (305, 5), while the erased windows 1 and 4
  // would have answered at (105, 5) and (405, 5).
  for (int i : {0, 2, 3}) {
    EXPECT_EQ(frames.find(window(i)), square(100.0 * i, 0)) << i;
    EXPECT_EQ(frames.hit({100.0 * i + 5, 5}).first, window(i)) << i;
  }
  EXPECT_EQ(frames.hit({105, 5}).first, std::nullopt);
  EXPECT_EQ(frames.hit({405, 5}).first, std::nullopt);

  // An index left stale by the erasures would show here as a second entry for window 3 or as a
  // change to another window's rectangle.
  frames.insertOrAssign(window(3), square(0, 500));  // the moved entry still updates in place
  EXPECT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames.hit({5, 505}).first, window(3));
}

TEST(CloseButtonFrames, OverlappingRectanglesAreAllFound) {
  CloseButtonFrames frames;
  frames.insertOrAssign(window(1), square(0, 0));
  frames.insertOrAssign(window(2), square(100, 0));
  frames.insertOrAssign(window(3), square(5, 5));  // over the corner of window 1

  const CloseButtonHit alone = frames.hit({1, 1});
  EXPECT_EQ(alone.first, window(1));
  EXPECT_FALSE(alone.overlapped);
  // (7, 7) lies in both 0 to 10 and 5 to 15, while (1, 1) above lies only in the first. The first
  // hit is the window inserted earlier.
  const CloseButtonHit both = frames.hit({7, 7});
  EXPECT_EQ(both.first, window(1));
  EXPECT_TRUE(both.overlapped);

  const auto hits = frames.allHits({7, 7});
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0], std::pair(window(1), square(0, 0)));
  EXPECT_EQ(hits[1], std::pair(window(3), square(5, 5)));
  EXPECT_TRUE(frames.allHits({50, 50}).empty());
}

}  // namespace
}  // namespace dowsel
