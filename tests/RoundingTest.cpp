// Rounding to decimal places and to a multiple, with the up, down and nearest modes.
#include <gtest/gtest.h>

#include "text/HandleRounded.h"

using namespace sablewren;

namespace {

// Mode 1 rounds up, 2 down and 0 to the nearest; the row with mode 7 expects the nearest too. The
// result is a double because it can leave the signed 32-bit range: 2147483646 up to a multiple of
// 512 is 2147483648.
struct MultipleCase {
  double value;
  int multiple;
  int mode;
  double result;
};

// Positive digits count places after the decimal point, negative ones places before it: -2 rounds
// to hundreds.
struct DigitsCase {
  double value;
  int digits;
  int mode;
  double result;
};

}  // namespace

TEST(RoundToMultiple, GivesTheMultipleTheModeChooses) {
  const MultipleCase cases[] = {
      // 512 up: the least multiple not below the value.
      {0, 512, 1, 0}, {1, 512, 1, 512}, {2, 512, 1, 512}, {511, 512, 1, 512}, {512, 512, 1, 512},
      {513, 512, 1, 1024}, {1000, 512, 1, 1024}, {1024, 512, 1, 1024}, {1025, 512, 1, 1536},
      {43690, 512, 1, 44032}, {65536, 512, 1, 65536}, {-3, 512, 1, 0}, {-513, 512, 1, -512},
      {2147483646, 512, 1, 2147483648.0},
      // 512 down.
      {511, 512, 2, 0}, {513, 512, 2, 512}, {1000, 512, 2, 512},
      // 512 nearest: a tie goes to the lower multiple, for negative values too.
      {256, 512, 0, 0}, {768, 512, 0, 512}, {257, 512, 0, 512}, {767.5, 512, 0, 512},
      {-256, 512, 0, -512}, {-3, 512, 0, 0}, {-700, 512, 0, -512}, {300, 512, 7, 512},
      // An odd multiple shows the half-unit bias of the first step.
      {2, 3, 1, 3}, {3, 3, 1, 6}, {4, 3, 1, 6}, {3, 3, 2, 0}, {4, 3, 2, 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RoundToMultiple(c.value, c.multiple, c.mode), c.result)
        << c.value << " to " << c.multiple << " mode " << c.mode;
  }
}

TEST(RoundToMultiple, MultipleBelowTwoIsError5NamingIt) {
  // 1 is the largest multiple refused; zero and a negative one must end in the same error, with
  // the number kept as it was passed.
  for (int multiple : {1, 0, -512}) {
    try {
      (void)RoundToMultiple(100, multiple, 1);
      FAIL() << multiple;
    } catch (const RoundingError& e) {
      EXPECT_EQ(e.code(), 5);
      EXPECT_EQ(e.number(), multiple);
      EXPECT_NE(std::string(e.what()).find("Error 5"), std::string::npos) << e.what();
    }
  }
}

TEST(RoundToMultiple, WholeNumberOutside32BitsIsError6) {
  // 2147483647 becomes 2147483648 in the first step, one past the range.
  for (double value : {2147483647.0, 4294967295.0, -2147483650.0}) {
    try {
      (void)RoundToMultiple(value, 512, 1);
      FAIL() << value;
    } catch (const RoundingError& e) {
      EXPECT_EQ(e.code(), 6) << value;
      EXPECT_NE(std::string(e.what()).find("Error 6"), std::string::npos) << e.what();
    }
  }
}

TEST(RoundDigits, RoundsHalfToEvenAfterTheModesBias) {
  // With zero or positive digits, mode 1 adds half a unit and mode 2 takes it off before a tie
  // goes to even: 2 becomes 2.5 and gives 2, while 3 becomes 3.5 and gives 4. With negative digits
  // the rows fit a cut toward zero: 151 in mode 0 gives 100, and in mode 1, 149 + 50 = 199 gives
  // 100 but 150 + 50 = 200 gives 200.
  const DigitsCase cases[] = {
      {2, 0, 1, 2},       {3, 0, 1, 4},        {2.3, 0, 1, 3},       {2.5, 0, 1, 3},
      {2, 0, 2, 2},       {3, 0, 2, 2},        {2.7, 0, 2, 2},       {2.5, 0, 0, 2},
      {3.5, 0, 0, 4},     {1.2345, 2, 1, 1.24}, {1.2345, 2, 2, 1.23}, {1.2345, 2, 0, 1.23},
      {149, -2, 1, 100},  {150, -2, 1, 200},   {151, -2, 0, 100},    {1234, -1, 0, 1230},
      {1235, -1, 1, 1240}, {-149, -2, 1, 0},   {-151, -2, 1, -100},  {-1234, -1, 0, -1230},
  };
  for (const auto& c : cases) {
    // Compared with a few units of tolerance in the last place, because results such as 1.24 have
    // no exact binary form.
    EXPECT_DOUBLE_EQ(RoundDigits(c.value, c.digits, c.mode), c.result)
        << c.value << " digits " << c.digits << " mode " << c.mode;
  }
}

TEST(RoundDigits, Error6ForAPowerOrWholeNumberOutside32Bits) {
  // The power 10^10 is too large here, and in the next line the value 3e9 is. The last line keeps
  // both 2e9 and 10^9 below 2147483647, so it must pass.
  EXPECT_THROW((void)RoundDigits(5, -10, 0), RoundingError);
  EXPECT_THROW((void)RoundDigits(3e9, -1, 0), RoundingError);
  EXPECT_EQ(RoundDigits(2e9, -9, 0), 2e9);
}
