// The map's signature: the XOR of the 32-bit words from 2048 to the header's file size.
#include <gtest/gtest.h>

#include <random>

#include "file/FileSource.h"
#include "MapBuilder.h"
#include "file/MapError.h"
#include "map/Signature.h"
#include "TempFolder.h"

using namespace sablewren;

namespace fs = std::filesystem;

TEST(Signature, XorOfLittleEndianWordsWithAPartialLastWordPaddedWithZeros) {
  // A fixed seed gives the same bytes on every run. The sizes lie on and beside word ends, with
  // zero for no words at all.
  std::mt19937 random(3);
  for (std::size_t size : {0u, 1u, 3u, 4u, 5u, 31u, 32u, 33u, 100u, 1000u, 4099u}) {
    std::vector<std::uint8_t> bytes(size);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    std::uint32_t expected = 0;
    // Byte i lands in lane i % 4 of the sum, so the fifth byte goes back to the low eight bits.
    // Bytes missing from the last word add nothing, which equals padding with zeros.
    for (std::size_t i = 0; i < size; ++i) expected ^= std::uint32_t{bytes[i]} << (8 * (i % 4));
    EXPECT_EQ(XorWords(bytes), expected) << size;
  }
  // The words are 0x80000001 and 0x04030201; the shared lowest bit cancels, leaving 0x84030200.
  EXPECT_EQ(XorWords(std::vector<std::uint8_t>{0x01, 0x00, 0x00, 0x80, 0x01, 0x02, 0x03, 0x04}), 0x84030200u);
}

TEST(Signature, OfAMapImageAndOfItsFileAgree) {
  TempFolder folder;
  MapSpec spec = SampleSpec();
  spec.sign = false;
  const BuiltMap built = BuildMap(spec);
  const auto path = built.WriteTo(folder.path());
  spec.sign = true;
  // The signature field at 720 lies before the summed range, so signing does not change the sum,
  // and the unsigned map must compute to the value stored in the signed one.
  const std::uint32_t expected = Read32(BuildMap(spec).map, 720);  // the builder's own sum
  EXPECT_EQ(ComputeSignature(built.map, built.fileSize), expected);
  const FileSignature file =
      ReadSignature(ByteImage::OfFile(FileSource::Open(path.string()), static_cast<std::size_t>(fs::file_size(path))));
  EXPECT_EQ(file.computed, expected);
  EXPECT_EQ(file.stored, 0u);
  EXPECT_EQ(file.fileSize, built.fileSize);
}

TEST(Signature, AHeaderFileSizeOutsideTheFileIsRefused) {
  ByteImage image(4096);
  // 4100 runs past the 4096-byte image and 100 ends before the sum's start at 2048. A size of
  // exactly 2048 is allowed and covers no words, so the sum is 0.
  EXPECT_THROW((void)ComputeSignature(image, 4100), MapError);
  EXPECT_THROW((void)ComputeSignature(image, 100), MapError);
  EXPECT_EQ(ComputeSignature(image, 2048), 0u);
}
