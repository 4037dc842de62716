// The byte image: growing and shrinking keep the bytes, new bytes are zero, byte 0 stays aligned.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "file/ByteImage.h"

using namespace sablewren;

namespace {

bool SameBytes(const ByteImage& image, const std::vector<std::uint8_t>& expected) {
  return image.size() == expected.size() && std::equal(image.begin(), image.end(), expected.begin());
}

bool Aligned(const ByteImage& image) { return reinterpret_cast<std::uintptr_t>(image.data()) % 4096 == 0; }

}  // namespace

TEST(ByteImage, ResizesKeepTheBytesAndTheAlignmentWhereverTheBlockMoves) {
  std::mt19937 random(11);
  // Small blocks move around the heap at other offsets; large ones are remapped.
  const std::vector<std::size_t> sizes = {1, 40, 7, 5000, 3, 200000, 150, (std::size_t{9} << 20), 64, 0, 33};
  std::vector<ByteImage> live;  // blocks held, so that the allocator does not reuse one spot
  for (int round = 0; round < 3; ++round) {
    ByteImage image(5);
    std::vector<std::uint8_t> expected(5, 0);
    for (const std::size_t size : sizes) {
      for (std::size_t i = 0; i < image.size(); i += 1 + image.size() / 97) {
        image[i] = expected[i] = static_cast<std::uint8_t>(random());
      }
      live.emplace_back(1 + random() % 300);
      image.resize(size);
      expected.resize(size, 0);
      ASSERT_TRUE(SameBytes(image, expected)) << "after resizing to " << size;
      if (size != 0) {
        ASSERT_TRUE(Aligned(image)) << "after resizing to " << size;
      }
    }
  }
}

TEST(ByteImage, CopiesAndMovesAreWholeAndAligned) {
  ByteImage image{1, 2, 3, 4, 5};
  const ByteImage copy = image;
  ByteImage moved = std::move(image);
  EXPECT_TRUE(SameBytes(copy, {1, 2, 3, 4, 5}));
  EXPECT_EQ(moved, copy);
  EXPECT_TRUE(Aligned(copy) && Aligned(moved));
  EXPECT_TRUE(image.empty());  // NOLINT(bugprone-use-after-move): a moved-from image is empty
  EXPECT_TRUE(SameBytes(ByteImage(3), {0, 0, 0}));
}
