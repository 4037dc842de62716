// Form1's one table, which both windows lay out and the font rule reads: each caption's room is
// the part of its own control, on the row its caption is drawn, that no other control covers.
#include <gtest/gtest.h>

#include <string>

#include "form/CaptionFit.h"
#include "form/Form1Layout.h"

using namespace sablewren;

TEST(Form1Table, EachCaptionHasTheRoomOfItsControlUpToTheControlOverItOrTheWindowsEdge) {
  const struct {
    Form1Control control;
    const char* text;
    int room;
    bool besideIndicator;
  } expected[] = {
      {Form1Control::Command1, "Open Halo 2 Map!", 401 - 12, false},  // the button less its frame and padding
      {Form1Control::Label2, "Select Bitmaps Reflexive Number", 176 - 8, false},  // up to Combo1
      {Form1Control::Option1, "Use The Proper Method", 240 - 96, true},           // up to Option2
      {Form1Control::Option2, "Use The Non-Proper Method", 415 - 240, true},      // up to the window's edge
      {Form1Control::Label1, "Select Method", 81, false},  // its own width: Option1 begins past its end
      {Form1Control::Command2, "Internalize Bitmap!", 401 - 12, false},
  };
  const std::vector<CaptionRoom>& rooms = Form1CaptionRooms();
  ASSERT_EQ(rooms.size(), std::size(expected));
  for (std::size_t i = 0; i < rooms.size(); ++i) {
    EXPECT_EQ(rooms[i].control, expected[i].control) << i;
    EXPECT_EQ(rooms[i].text, expected[i].text);
    EXPECT_EQ(rooms[i].room, expected[i].room) << rooms[i].text;
    EXPECT_EQ(rooms[i].besideIndicator, expected[i].besideIndicator) << rooms[i].text;
  }
}

TEST(Form1Table, OnlyAControlLyingAcrossTheRowOfAnothersCaptionCoversIt) {
  const auto covers = [](Form1Control over, Form1Control under) { return Covers(PlaceOf(over), PlaceOf(under)); };
  EXPECT_TRUE(covers(Form1Control::Combo1, Form1Control::Label2));
  EXPECT_TRUE(covers(Form1Control::Option2, Form1Control::Option1));
  // Option1 overlaps the bottom pixel of Label2 only, below its caption.
  EXPECT_FALSE(covers(Form1Control::Option1, Form1Control::Label2));
  // An earlier control lies under a later one, never over it.
  EXPECT_FALSE(covers(Form1Control::Label2, Form1Control::Combo1));
  EXPECT_FALSE(covers(Form1Control::Option1, Form1Control::Option2));
}
