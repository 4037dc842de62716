// Undoable changes to the map image, and the throttled progress of long copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "map/ImageEdit.h"
#include "commands/ThrottledProgress.h"
#include "ScriptedWindow.h"

using namespace sablewren;

// The generator has a fixed seed, so a failing round can be run again with the same image and the
// same steps. Each round applies six random changes, lets the edit go out of scope uncommitted and
// compares the whole image with a copy taken before.
TEST(ImageEdit, UndoGivesBackTheImageAfterAnySequenceOfWritesGrowsAndInsertions) {
  std::mt19937 random(7);
  for (int round = 0; round < 2000; ++round) {
    // The size runs from 1 to 200 and is never zero, because the steps below take a remainder by
    // it.
    ByteImage image(1 + random() % 200);
    for (auto& b : image) b = static_cast<std::uint8_t>(random());
    const ByteImage original = image;
    {
      ImageEdit edit(image);
      for (int step = 0; step < 6; ++step) {
        const auto size = static_cast<std::int64_t>(image.size());
        switch (random() % 3) {
          case 0: {
            const std::int64_t at = random() % size;
            // The count runs from 0 to the bytes left after the start, so the range can be empty
            // or reach the end but never pass it.
            const std::int64_t count = random() % (size - at + 1);
            // Keep must come before the writes below: undo can only give back bytes that were
            // saved while they still held their old values.
            edit.Keep(at, count);
            for (std::int64_t i = 0; i < count; ++i) image[static_cast<std::size_t>(at + i)] = static_cast<std::uint8_t>(random());
            break;
          }
          case 1:
            edit.Grow(image.size() + random() % 300);
            break;
          case 2: {
            // An insertion is kept aside: writing into it leaves the image alone.
            const std::int64_t at = random() % size;
            const auto gap = edit.Insert(at, 1 + random() % 100, size);
            std::fill(gap.begin(), gap.end(), 0xEE);
            break;
          }
        }
      }
    }  // not committed: undone
    ASSERT_EQ(image, original) << "round " << round;
  }
}

TEST(ImageEdit, RecordsEveryChangedRangeMergedAndInOrder) {
  ByteImage image(100);
  ImageEdit edit(image);
  edit.Store4Value(40, 7);
  edit.Keep(10, 5);
  // The stores cover 40 to 43 and 42 to 45. Merged, they are one range that begins at 40 and ends
  // at 46, the end being one past the last byte.
  edit.Store4Value(42, 9);  // overlaps the first
  edit.Grow(150);
  edit.Keep(120, 10);  // inside the grown bytes
  // The ranges have to be read before Commit, which empties the record.
  const auto changed = edit.Changed();
  ASSERT_EQ(changed.size(), 3u);
  EXPECT_EQ(changed[0].begin, 10);
  EXPECT_EQ(changed[0].end, 15);
  EXPECT_EQ(changed[1].begin, 40);
  EXPECT_EQ(changed[1].end, 46);
  EXPECT_EQ(changed[2].begin, 100);
  EXPECT_EQ(changed[2].end, 150);
  edit.Commit();
  EXPECT_TRUE(edit.Changed().empty());
  EXPECT_EQ(image.size(), 150u);
}

TEST(Progress, ShowsAValueAtMostEveryThirtiethOfASecondAndAlwaysTheLast) {
  struct RecordingBar : ProgressBar {
    std::vector<std::int64_t> maxima, values;
    void SetMax(std::int64_t maximum) override { maxima.push_back(maximum); }
    void SetValue(std::int64_t value) override { values.push_back(value); }
    void Show() override {}
  } bar;
  std::chrono::steady_clock::time_point now{};
  ThrottledProgress progress(bar, [&] { return now; });
  progress.Start(1000);
  // The fake clock moves 1 ms a step, so the loop lasts one second. At one value every 33.3 ms
  // that gives about 30, and the bounds of 29 and 32 leave room for the first and last.
  for (int i = 0; i < 1000; ++i) {
    now += std::chrono::milliseconds(1);
    progress.Reached(i);
  }
  progress.Finish(1000);
  EXPECT_GE(bar.values.size(), 29u);
  EXPECT_LE(bar.values.size(), 32u);
  EXPECT_EQ(bar.values.back(), 999);
  EXPECT_EQ(bar.maxima, std::vector<std::int64_t>{1000});
}

// A batch's many stores (runs of neighbouring fields, stores over stores, keeps larger than the
// log's blocks): undone, the image is as it was; before, the changed ranges are exactly the bytes
// stored.
TEST(ImageEdit, ManyStoresNextToAndOverEachOtherAreUndoneWholeAndRecordedExactly) {
  ByteImage image(1 << 20);
  for (std::size_t i = 0; i < image.size(); ++i) image.data()[i] = static_cast<std::uint8_t>(i * 7 + 3);
  const ByteImage before = image;
  std::vector<bool> stored(image.size(), false);
  {
    ImageEdit edit(image);
    std::uint32_t seed = 5;
    // The shift drops the low 8 bits of the state, so a result stays below 2^24 even when a larger
    // bound is given.
    auto next = [&](std::uint32_t below) {
      seed = seed * 1664525u + 1013904223u;
      return static_cast<std::int64_t>((seed >> 8) % below);
    };
    std::int64_t at = 0;
    for (int n = 0; n < 30000; ++n) {
      if (next(4) != 0) at = next(static_cast<std::uint32_t>(image.size()) - 200000);  // else next to the one before
      // About one step in fifty keeps 70000 to 169999 bytes, the others store a 4-byte value.
      const std::int64_t count = next(50) == 0 ? 70000 + next(100000) : 4;
      if (count == 4) {
        edit.Store4Value(at, next(1u << 30));
      } else {
        edit.Keep(at, count);
        std::fill(image.data() + at, image.data() + at + count, static_cast<std::uint8_t>(n));
      }
      std::fill(stored.begin() + at, stored.begin() + at + count, true);
      at += count;
    }
    std::vector<bool> recorded(image.size(), false);
    // Marking bytes in both records compares coverage alone, so it does not matter how the edit
    // splits or merges its ranges.
    for (const ByteRange& r : edit.Changed()) std::fill(recorded.begin() + r.begin, recorded.begin() + r.end, true);
    EXPECT_TRUE(recorded == stored);
  }  // undone unless committed
  EXPECT_TRUE(image == before);
}
