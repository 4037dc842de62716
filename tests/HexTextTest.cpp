// Hexadecimal text conversions: HexToDec, DecToHex, SwapHex.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "text/HandleToDec.h"
#include "text/HandleToHex.h"

using namespace sablewren;

// One bad character makes the whole result 0 instead of ending the number there: 1G gives 0, not
// 1. A sign, a leading space and the 0x prefix count as bad too.
TEST(HexToDec, ValueOfHexTextAndZeroForAnyBadCharacter) {
  const struct {
    std::string text;
    double value;
  } cases[] = {
      {"", 0},         {"0", 0},          {"FF", 255},  {"ff", 255},          {"fF", 255},
      {"00021000", 135168},               {"FFFFFFFF", 4294967295.0},         {"1G", 0},
      {"G1", 0},       {"0x10", 0},       {"-1", 0},    {" 1", 0},            {"1F\xC3\xA9", 0},
      {"100000000", 4294967296.0},
  };
  for (const auto& c : cases) EXPECT_EQ(HexToDec(c.text), c.value) << '"' << c.text << '"';
}

TEST(DecToHex, UpperCaseDigitsWithoutLeadingZeros) {
  const struct {
    double number;
    std::string text;
  } cases[] = {
      {0, "0"},       {9, "9"},         {10, "A"},   {16, "10"},           {255, "FF"},
      {4096, "1000"}, {135168, "21000"}, {4294967295.0, "FFFFFFFF"}, {4294967296.0, "100000000"},
  };
  for (const auto& c : cases) EXPECT_EQ(DecToHex(c.number), c.text) << c.number;
}

TEST(DecToHex, RefusesWhatNoCallerPasses) {
  EXPECT_THROW((void)DecToHex(-1), std::invalid_argument);  // would never end
  EXPECT_THROW((void)DecToHex(2.5), std::invalid_argument);
  // NAN needs its own case because it is neither below nor above zero, so a plain test for
  // negatives would let it through.
  EXPECT_THROW((void)DecToHex(NAN), std::invalid_argument);
}

// Short text is padded with zeros on the left before the swap: 21000 becomes 00021000, then
// 00100200. Longer text keeps its last eight digits: 123456789A becomes 3456789A, then 9A785634.
TEST(SwapHex, WidensToEightAndReversesThePairs) {
  const struct {
    std::string text;
    std::string swapped;
  } cases[] = {
      {"12345678", "78563412"}, {"21000", "00100200"}, {"A", "0A000000"},
      {"123456789A", "9A785634"}, {"", "00000000"},     {"FFFFFFFF", "FFFFFFFF"},
  };
  for (const auto& c : cases) EXPECT_EQ(SwapHex(c.text), c.swapped) << '"' << c.text << '"';
}

TEST(SwapHex, TwiceGivesTheTextWidenedAndLargeNumbersKeepTheirLow32Bits) {
  EXPECT_EQ(SwapHex(SwapHex("21000")), "00021000");
  // The sum is 100001234 in hexadecimal; its leading 1 is the ninth digit and is dropped.
  EXPECT_EQ(SwapHex(DecToHex(4294967296.0 + 0x1234)), SwapHex("00001234"));
}
