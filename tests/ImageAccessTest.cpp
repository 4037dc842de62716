// The 4-byte primitives of the map image.
#include <gtest/gtest.h>

#include <string>

#include "map/ImageAccess.h"
#include "MapErrorOf.h"

using namespace sablewren;

// With r true the first byte is the lowest, so 00 10 02 00 reads as 00021000, or 135168 in
// decimal; with r false the bytes are taken in file order.
TEST(Load4Hex, ReadsHexOrDecimalInEitherOrder) {
  const ByteImage image{0x00, 0x10, 0x02, 0x00, 0x01, 0x02, 0x03, 0x04, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
  const struct {
    std::int64_t at;
    bool r;
    bool toDec;
    std::string text;
  } cases[] = {
      {0, true, false, "00021000"},  {0, true, true, "135168"},      {0, false, false, "00100200"},
      {4, true, false, "04030201"},  {4, false, false, "01020304"},  {8, true, false, "FFFFFFFF"},
      {8, true, true, "4294967295"}, {12, true, false, "00000000"}, {12, true, true, "0"},
  };
  for (const auto& c : cases) EXPECT_EQ(Load4Hex(image, c.at, c.r, c.toDec), c.text) << c.at << c.r << c.toDec;
}

TEST(Load4Hex, LastFourBytesReadAndOneFurtherIsAMapErrorNamingOffsetAndLength) {
  const ByteImage image(16);
  EXPECT_EQ(Load4Hex(image, 12, true, true), "0");
  // A read at 13 needs bytes 13 to 16. The error names 16, the first byte that is missing, not the
  // offset where the read began.
  EXPECT_EQ(MapErrorOf([&] { (void)Load4Hex(image, 13, true, false); }),
            "The map is damaged or is not a Halo 2 map: it has no byte at offset 0x00000010 (it is 16 bytes long).");
  EXPECT_NE(MapErrorOf([&] { (void)Load4Value(image, -1); }).find("-0x00000001"), std::string::npos);
  EXPECT_NE(MapErrorOf([&] { (void)Load4Value(ByteImage(), 0); }).find("0 bytes long"), std::string::npos);
}

// Zero bytes stay in the result, so the expected text is built by count. A byte above 7F becomes
// two UTF-8 bytes, so four characters can take more than four bytes.
TEST(Load4Chars, ReadsLastByteFirstAndKeepsZeroCharacters) {
  const ByteImage image{0x6D, 0x74, 0x69, 0x62, 0, 0, 0, 0, 0xE9, 0x41, 0x42, 0x43};
  EXPECT_EQ(Load4Chars(image, 0), "bitm");
  EXPECT_EQ(Load4Chars(image, 4), std::string(4, '\0'));
  EXPECT_EQ(Load4Chars(image, 8), "CBA\xC3\xA9");  // byte E9 is the character é
}

// Text is widened or cut to its last eight digits first: 1000 becomes 00001000 and is stored as 00
// 00 10 00. A pair that is not hexadecimal is stored as 0.
TEST(Write4Hex, NormalisesTheTextToEightDigitsFirstPairLowest) {
  const struct {
    std::string text;
    ByteImage bytes;
  } cases[] = {
      {"1000", {0x00, 0x00, 0x10, 0x00}},
      {"12345678", {0x12, 0x34, 0x56, 0x78}},
      {"123456789A", {0x34, 0x56, 0x78, 0x9A}},
      {"ZZ000000", {0x00, 0x00, 0x00, 0x00}},
  };
  for (const auto& c : cases) {
    // The 9 left on either side shows that exactly four bytes are written.
    ByteImage image{9, 9, 9, 9, 9, 9};
    Write4Hex(image, c.text, 1);
    EXPECT_EQ(image, (ByteImage{9, c.bytes[0], c.bytes[1], c.bytes[2], c.bytes[3], 9})) << c.text;
  }
}

TEST(Write4Hex, StoresNumbersLittleEndianAndStopsAtTheFirstPositionOutside) {
  ByteImage image(8);
  Store4Value(image, 2, 135168);
  EXPECT_EQ(image, (ByteImage{0, 0, 0x00, 0x10, 0x02, 0x00, 0, 0}));
  EXPECT_EQ(Load4Hex(image, 2, true, true), "135168");

  // Offsets 6 and 7 take AA and BB before offset 8 fails, so a failed write is not undone here.
  EXPECT_THROW(Write4Hex(image, "AABBCCDD", 6), MapError);
  EXPECT_EQ(image[6], 0xAA);  // the bytes before the failing position are already stored
  EXPECT_EQ(image[7], 0xBB);
}

TEST(RequireInside, NamesTheStructureAndWhereItWouldEnd) {
  const ByteImage image(100);
  // The end is exclusive: 90 + 10 = 100 just fits, while 90 + 11 = 101, or 0x65, does not.
  RequireInside(image, 90, 10, "the tag index");
  EXPECT_EQ(MapErrorOf([&] { RequireInside(image, 90, 11, "the tag index"); }),
            "The map is damaged or is not a Halo 2 map: the tag index would end at offset 0x00000065, past the "
            "file's end (it is 100 bytes long).");
  // A negative start is refused although the end, -4 + 8 = 4, lies inside the image.
  EXPECT_NE(MapErrorOf([&] { RequireInside(image, -4, 8, "the chunk"); }).find("before the file's start"),
            std::string::npos);
}
