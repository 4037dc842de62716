// Undoable changes to the map image, and the throttled progress of long copies.
#include <gtest/gtest.h>

#include <random>

#include "ImageEdit.h"
#include "Progress.h"
#include "ScriptedWindow.h"

using namespace sablewren;

TEST(ImageEdit, UndoGivesBackTheImageAfterAnySequenceOfWritesGrowsAndMoves) {
  std::mt19937 random(7);
  for (int round = 0; round < 2000; ++round) {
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
            const std::int64_t count = random() % (size - at + 1);
            edit.Keep(at, count);
            for (std::int64_t i = 0; i < count; ++i) image[static_cast<std::size_t>(at + i)] = static_cast<std::uint8_t>(random());
            break;
          }
          case 1:
            edit.Grow(image.size() + random() % 300);
            break;
          case 2: {
            const std::int64_t distance = 1 + random() % 100;
            edit.Grow(image.size() + static_cast<std::size_t>(distance));
            const std::int64_t from = random() % size;
            const std::int64_t count = random() % (size - from + 1);
            edit.MoveUp(from, count, distance);
            // The way the methods use a move: write into the block it left behind.
            edit.Keep(from, std::min(distance, count));
            std::fill(image.begin() + from, image.begin() + from + std::min(distance, count), 0xEE);
            break;
          }
        }
      }
    }  // not committed: undone
    ASSERT_EQ(image, original) << "round " << round;
  }
}

TEST(ImageEdit, MoveUpEqualsACopyThroughASeparateBufferWhenTheRangesOverlap) {
  ByteImage image(40);
  for (std::size_t i = 0; i < 40; ++i) image[i] = static_cast<std::uint8_t>(i);
  ImageEdit edit(image);
  edit.Grow(45);
  edit.MoveUp(10, 30, 5);
  edit.Commit();
  for (std::size_t i = 0; i < 30; ++i) EXPECT_EQ(image[15 + i], 10 + i);
  EXPECT_EQ(image[10], 10);  // the block left behind still holds the old bytes
}

TEST(Progress, ShowsAValueAtMostEveryThirtiethOfASecondAndAlwaysTheLast) {
  ScriptedWindow window;
  std::chrono::steady_clock::time_point now{};
  Progress progress(window, [&] { return now; });
  progress.Start(1000);
  for (int i = 0; i < 1000; ++i) {
    now += std::chrono::milliseconds(1);
    progress.Reached(i);
  }
  progress.Finish(1000);
  const auto calls = window.CallsStartingWith("SetPB1Value");
  EXPECT_GE(calls.size(), 29u);
  EXPECT_LE(calls.size(), 32u);
  EXPECT_EQ(calls.back(), "SetPB1Value(999)");
  EXPECT_EQ(window.CallsStartingWith("SetPB1Max"), std::vector<std::string>{"SetPB1Max(1000)"});
}
