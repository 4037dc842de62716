// The internalize command on the scripted window: each path through it, the exact bytes both
// methods leave, and every refusal leaving the map file, the image and the window as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "file/FileSource.h"
#include "form/MapDisplay.h"
#include "text/HandleToHex.h"
#include "file/MapError.h"
#include "map/MapFault.h"
#include "internalize/Placement.h"
#include "ScopedCopyWay.h"
#include "ScopedMount.h"
#include "Workspace.h"

using namespace sablewren;

namespace {

constexpr const char* kBitmap = "ui\\example";

// Rounds up to whole blocks of 512 bytes: 0 stays 0, 1 and 512 both give 512, and 513 gives 1024.
std::int64_t Padded(std::int64_t size) { return (size + 511) / 512 * 512; }

// Writes the lowest byte first, so 0x400 becomes the bytes 00 04 00 00.
void Set32(std::string& bytes, std::int64_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[static_cast<std::size_t>(at + i)] = static_cast<char>(value >> (8 * i));
}


// What the written sequence of steps leaves in the map file, computed the plain way.
std::string Expected(const std::string& file, const BuiltChunk& chunk, std::int64_t fileSize, std::int64_t indexOffset,
                     bool proper) {
  const std::int64_t padded = Padded(chunk.rawSize);
  std::string patched = file;
  // The chunk's fields are patched before anything is inserted, because chunk.offset counts from
  // the start of the old file. With the proper method the patched record then moves up together
  // with the bytes around it.
  Set32(patched, chunk.offset + 32, 0xFFFFFFFF);
  Set32(patched, chunk.offset + 36, 0xFFFFFFFF);
  Set32(patched, chunk.offset + 56, 0);
  Set32(patched, chunk.offset + 60, 0);
  // The raw offset names the place where the block will start: the old index offset when it goes
  // in front of the index, the old file size when it is appended.
  Set32(patched, chunk.offset + 28, static_cast<std::uint32_t>(proper ? indexOffset : fileSize));
  // Only the bytes within the header's file size take part in the move. The resize fills up with
  // zeros should the file be shorter than that.
  std::string body = patched.substr(0, static_cast<std::size_t>(fileSize));
  body.resize(static_cast<std::size_t>(fileSize), '\0');
  const std::string block = std::string(chunk.raw.begin(), chunk.raw.end()) + std::string(padded - chunk.rawSize, '\0');
  std::string out = proper ? body.substr(0, indexOffset) + block + body.substr(indexOffset) : body + block;
  // The header fields at 8 and 16 are set after the insertion. They lie in front of the index, so
  // their own positions are the same for both methods.
  Set32(out, 8, static_cast<std::uint32_t>(fileSize + padded));
  if (proper) Set32(out, 16, static_cast<std::uint32_t>(indexOffset + padded));
  // Bytes past the header's file size are not shifted. The new block overwrites the first of them
  // and the rest stay at their old positions: with a tail of 5000 bytes and a block of 1024, the
  // last 3976 remain.
  if (patched.size() > out.size()) out += patched.substr(out.size());
  return out;
}

// The bitmap is tag 1 and its second chunk has the size and home the test asks for. That chunk is
// chunks[1] in the spec, which counts from zero, but Chunk(1, 2) in the built map, which counts
// chunks from one.
MapSpec OneBitmap(std::uint32_t rawSize, RawHome home = RawHome::Shared) {
  MapSpec spec;
  spec.tags = {OtherTag("globals\\globals", "matg", 400),
               Bitmap(kBitmap, {Chunk(RawHome::Internal, 700), Chunk(home, rawSize), Chunk(RawHome::MainMenu, 64)}),
               OtherTag("ui\\shader", "shad", 200)};
  return spec;
}

// The calls of a command with the intermediate progress values taken out.
std::vector<std::string> Steady(const std::vector<std::string>& calls, std::size_t from) {
  std::vector<std::string> kept;
  for (std::size_t i = from; i < calls.size(); ++i) {
    const bool value = calls[i].rfind("SetPB1Value(", 0) == 0;
    // A value counts as passed over when another nonzero value follows it directly. From 100, 500,
    // 1023, 0 this keeps 1023 and 0, so a reset to zero stays visible and ends the run before it.
    const bool nextIsStep = i + 1 < calls.size() && calls[i + 1].rfind("SetPB1Value(", 0) == 0 &&
                            calls[i + 1] != "SetPB1Value(0)";
    // Of a loop's run of values only the last one (the loop's last step) is certain.
    if (value && nextIsStep && calls[i] != "SetPB1Value(0)") continue;
    kept.push_back(calls[i]);
  }
  return kept;
}

}  // namespace

TEST(Selection, FillsCombo1WithOneToTheCountNothingSelectedAndLeavesCommand2) {
  Workspace w(OneBitmap(100));
  w.window.SelectList1(kBitmap);
  EXPECT_EQ(ClickList1(w.state, w.window), CommandOutcome::Done);
  // The log is compared as a whole, so a call that touched Command2 or selected an entry would
  // fail here.
  EXPECT_EQ(w.window.calls, (std::vector<std::string>{"SetEnabled(Combo1, true)", "SetEnabled(Option1, true)",
                                                      "SetEnabled(Option2, true)", "ClearCombo1()", "AddCombo1(1)",
                                                      "AddCombo1(2)", "AddCombo1(3)"}));
  EXPECT_EQ(w.state.bitmapMeta, w.built.metaOffsets[1]);
  EXPECT_EQ(w.state.chunkCount, 3);
  EXPECT_EQ(w.window.Combo1Text(), "");

  w.window.SelectCombo1("2");
  (void)ClickCombo1(w.state, w.window);
  EXPECT_TRUE(w.window.Enabled(Control::Command2));
  // Clicking the name again refills Combo1 with nothing chosen; Command2 stays enabled.
  (void)ClickList1(w.state, w.window);
  EXPECT_EQ(w.window.Combo1Text(), "");
  EXPECT_TRUE(w.window.Enabled(Control::Command2));
}

TEST(Selection, TheLastBitmapBearingTheNameWinsAndOtherClassesAreNeverChosen) {
  MapSpec spec = OneBitmap(100);
  spec.tags.push_back(Bitmap(kBitmap, {Chunk(RawHome::Shared, 1)}));
  spec.tags.push_back(OtherTag("other", "shad", 200));
  Workspace w(spec);
  w.window.SelectList1(kBitmap);
  (void)ClickList1(w.state, w.window);
  // Tag 3 is the second bearer and has one chunk where tag 1 has three, so the contents of Combo1
  // also tell which of the two was taken.
  EXPECT_EQ(w.state.bitmapMeta, w.built.metaOffsets[3]);
  EXPECT_EQ(w.window.combo1, (std::vector<std::string>{"1"}));

  // A shader bearing the name last, whose meta would read as a table of 3 chunks, is passed over.
  spec.tags.back().name = kBitmap;
  Workspace shader(spec);
  // The chunk count is read 68 bytes into a bitmap's meta. With 3 planted there, choosing the
  // shader by mistake would fill Combo1 with three numbers instead of one.
  Write32(shader.state.mapBytes(), shader.built.metaOffsets[4] + 68, 3);
  shader.window.SelectList1(kBitmap);
  (void)ClickList1(shader.state, shader.window);
  EXPECT_EQ(shader.state.bitmapMeta, shader.built.metaOffsets[3]);
  EXPECT_EQ(shader.window.combo1, (std::vector<std::string>{"1"}));
}

TEST(Selection, CountZeroEnablesAnEmptyCombo1SoCommand2CannotBeEnabled) {
  MapSpec spec;
  spec.tags = {Bitmap("empty", {})};
  Workspace w(spec);
  w.window.SelectList1("empty");
  (void)ClickList1(w.state, w.window);
  EXPECT_TRUE(w.window.Enabled(Control::Combo1));
  EXPECT_TRUE(w.window.combo1.empty());
  // With no entry to choose, the click reports that nothing changed and Command2 stays disabled,
  // so an empty bitmap cannot reach the internalize command.
  EXPECT_EQ(ClickCombo1(w.state, w.window), CommandOutcome::NothingChanged);
  EXPECT_FALSE(w.window.Enabled(Control::Command2));
}

TEST(Selection, AChunkTableOutsideTheMapIsRefusedAndCombo1LeftEmpty) {
  // One case gives a count far too large for the map, the other a table address far outside it.
  // The unary plus turns each lambda into a plain function pointer, which gives both elements of
  // the list the same type.
  for (auto damage : {+[](TagSpec& t) { t.chunkCount = 4294967295u; }, +[](TagSpec& t) { t.chunkAddress = 0x7FFFFFF0u; }}) {
    MapSpec spec = OneBitmap(100);
    damage(spec.tags[1]);
    Workspace w(spec);
    w.window.SelectList1(kBitmap);
    EXPECT_EQ(ClickList1(w.state, w.window), CommandOutcome::Refused);
    EXPECT_TRUE(w.window.combo1.empty());
    ASSERT_EQ(w.window.messages.size(), 1u);
    EXPECT_NE(w.window.messages[0].find("chunks of the bitmap whose meta is at offset"), std::string::npos)
        << w.window.messages[0];
  }
}

TEST(Internalize, BothMethodsLeaveExactlyTheWrittenBytesForEveryRawSizeAndWayOfCopying) {
  // The old file's bytes copied by the file system or the kernel where they can, or read and written.
  for (const char* way : kCopyWays) {
    const ScopedCopyWay chosen(way);
    // The sizes lie on both sides of the block boundary and pad to 0, 512, 512, 512, 1024, 5120
    // and 70144 bytes. The first checks that an empty chunk adds no block at all.
    for (std::uint32_t rawSize : {0u, 1u, 511u, 512u, 513u, 5000u, 70000u}) {
      for (bool proper : {false, true}) {
        SCOPED_TRACE(std::string(way) + " " + std::to_string(rawSize) + (proper ? " proper" : " non-proper"));
        Workspace w(OneBitmap(rawSize));
        // The file and the meta offsets are copied before the command runs, since it replaces
        // both.
        const std::string before = w.MapFileBytes();
        const BuiltChunk& chunk = w.built.Chunk(1, 2);
        const std::vector<std::int64_t> metasBefore = w.state.tags.tagMetaOffsets;
        w.Choose(kBitmap, "2");

        ASSERT_EQ(w.Internalize(proper ? Control::Option1 : Control::Option2, w.SharedPath(RawHome::Shared)),
                  CommandOutcome::Done)
            << (w.window.messages.empty() ? "" : w.window.messages.back());

        const std::string expected = Expected(before, chunk, w.built.fileSize, w.built.indexOffset, proper);
        EXPECT_EQ(w.MapFileBytes(), expected);
        EXPECT_EQ(AsString(w.state.mapBytes()), expected);
        // The views are derived afresh from the new image.
        const std::int64_t padded = Padded(rawSize);
        EXPECT_EQ(w.state.layout.fileSize, w.built.fileSize + padded);
        EXPECT_EQ(w.state.layout.indexOffset, w.built.indexOffset + (proper ? padded : 0));
        // Metas lie behind the index, so an insertion in front of the index moves each of them up
        // by the padded size, while an appended block moves none.
        for (std::size_t k = 0; k + 1 < metasBefore.size(); ++k) {
          EXPECT_EQ(w.state.tags.tagMetaOffsets[k], metasBefore[k] + (proper ? padded : 0));
        }
        EXPECT_EQ(w.window.caption, "Sablewren - testmap - Kestrune");
        EXPECT_EQ(w.window.height, WindowHeight::Full);
        EXPECT_FALSE(w.window.Enabled(Control::Command2));
        EXPECT_EQ(w.window.pb1Value, 0);
      }
    }
  }
}

TEST(Internalize, CompletionMessagesAreCharacterForCharacter) {
  ChunkPlan plan;
  // The method is left unset here, and the text below shows that a plan defaults to the non-proper
  // one. The size is printed without leading zeros, 10752 as 2A00, but the position with eight
  // digits, 29663232 as 01C4A000.
  plan.paddedSize = 10752;
  plan.at = 29663232;
  EXPECT_EQ(CompletionMessage(plan, "testmap", "ui\\example", "2"),
            "Done 0x2A00 Bytes Have Been Added To testmap At 0x01C4A000 For The Raw Data Of ui\\example Reflexive Number "
            "2 Using The Non Proper Method!!!");
  plan.method = PlacementMethod::Proper;
  plan.paddedSize = 2048;
  plan.at = 22082560;
  EXPECT_EQ(CompletionMessage(plan, "testmap", "ui\\example", "1"),
            "Done 0x800 Bytes Have Been Added To testmap At 0x0150F400 For The Raw Data Of ui\\example Reflexive Number "
            "1 Using The Proper Method!!!");
  plan.paddedSize = 512;
  plan.at = 4096;
  EXPECT_NE(CompletionMessage(plan, "m", "b", "1").find("Done 0x200 Bytes Have Been Added To m At 0x00001000"),
            std::string::npos);
}

TEST(Internalize, NonProperStepsInOrder) {
  Workspace w(OneBitmap(1000));
  w.Choose(kBitmap, "2");
  // The position in the log is taken after the selection, so only the calls made by the command
  // itself are compared.
  const auto from = w.window.calls.size();
  ASSERT_EQ(w.Internalize(Control::Option2, w.SharedPath(RawHome::Shared)), CommandOutcome::Done);
  const std::string done = "Done 0x400 Bytes Have Been Added To testmap At 0x" + SwapHex(SwapHex(DecToHex(w.built.fileSize))) +
                           " For The Raw Data Of ui\\example Reflexive Number 2 Using The Non Proper Method!!!";
  // A raw size of 1000 pads to 1024, which is PB1's maximum, and the last step is 1023. The
  // completion message comes while the bar is still full; only after it are the bar, the height
  // and the controls put back and the list refilled.
  const std::vector<std::string> expected{
      "SetFilter(CMD2, Shared Halo 2 Map(shared.map)|*.map)", "ShowDialog(CMD2)",
      "SetCaption(Internalizing Bitmap In testmap...)", "SetHeight(5865)", "SetPB1Value(0)", "SetPB1Max(1024)",
      "ShowPB1()", "SetPB1Value(1023)", "ShowMessage(OK, " + done + ")", "SetPB1Value(0)", "SetHeight(5385)",
      "SetEnabled(Combo1, false)", "SetEnabled(Command2, false)", "SetEnabled(Option1, false)",
      "SetEnabled(Option2, false)", "SetCaption(Sablewren - testmap - Kestrune)", "ClearList1()",
      "AddList1(ui\\example)"};
  EXPECT_EQ(Steady(w.window.calls, from), expected);
}

TEST(Internalize, ProperStepsInOrderWithTheMoveThenTheCopyOnPB1) {
  Workspace w(OneBitmap(1));
  w.Choose(kBitmap, "2");
  const auto from = w.window.calls.size();
  ASSERT_EQ(w.Internalize(Control::Option1, w.SharedPath(RawHome::Shared)), CommandOutcome::Done);
  // The first run of the bar counts the bytes from the index to the end of the file, which have to
  // move up. The second counts the block: one raw byte padded to 512, ending at step 511.
  const std::int64_t moving = w.built.fileSize - w.built.indexOffset;
  const auto steady = Steady(w.window.calls, from);
  // Only the first 13 steady calls are compared, up to the height being put back. What follows is
  // left to the non-proper test above.
  const std::vector<std::string> head(steady.begin(), steady.begin() + 13);
  EXPECT_EQ(head, (std::vector<std::string>{
                      "SetFilter(CMD2, Shared Halo 2 Map(shared.map)|*.map)", "ShowDialog(CMD2)",
                      "SetCaption(Internalizing Bitmap In testmap...)", "SetHeight(5865)",
                      "ShowMessage(YesNo, Takes Much Much Longer Than Non Proper Because The Index And All Meta Is "
                      "Shifted. Continue?)",
                      "SetPB1Max(" + std::to_string(moving) + ")", "SetPB1Value(" + std::to_string(moving - 1) + ")",
                      "SetPB1Value(0)", "SetPB1Max(512)", "SetPB1Value(511)",
                      "ShowMessage(OK, Done 0x200 Bytes Have Been Added To testmap At 0x" +
                          SwapHex(SwapHex(DecToHex(w.built.indexOffset))) +
                          " For The Raw Data Of ui\\example Reflexive Number 2 Using The Proper Method!!!)",
                      "SetPB1Value(0)", "SetHeight(5385)"}));
}

TEST(Internalize, RawSizeZeroCopiesNothingAndGivesPB1TheMaximumOne) {
  Workspace w(OneBitmap(0));
  w.Choose(kBitmap, "2");
  ASSERT_EQ(w.Internalize(Control::Option2, w.SharedPath(RawHome::Shared)), CommandOutcome::Done);
  // No step value appears between the maximum and the final reset, because there is no byte to
  // copy. The maximum is 1 although the padded size is 0.
  EXPECT_EQ(w.window.CallsStartingWith("SetPB1"),
            (std::vector<std::string>{"SetPB1Value(0)", "SetPB1Max(1)", "SetPB1Value(0)"}));
  EXPECT_NE(w.window.messages.back().find("Done 0x0 Bytes"), std::string::npos);
}

TEST(Internalize, DeclinedProperMethodChangesNothingAndShowsTheMapAtTheWorkingHeight) {
  Workspace w(OneBitmap(1000));
  const std::string before = w.MapFileBytes();
  w.Choose(kBitmap, "2");
  // The question is asked after the window has changed for the work, so declining has to restore
  // the caption, disable the controls and refill the list, although no byte was written.
  EXPECT_EQ(w.Internalize(Control::Option1, w.SharedPath(RawHome::Shared), MessageAnswer::No), CommandOutcome::Declined);
  EXPECT_EQ(w.MapFileBytes(), before);
  EXPECT_EQ(AsString(w.state.mapBytes()), before);
  EXPECT_EQ(w.window.caption, "Sablewren - testmap - Kestrune");
  // A finished command returns to the full height; a declined one stays at the working height.
  EXPECT_EQ(w.window.height, WindowHeight::Working);
  for (Control c : {Control::Combo1, Control::Command2, Control::Option1, Control::Option2}) {
    EXPECT_FALSE(w.window.Enabled(c)) << ControlName(c);
  }
  EXPECT_EQ(w.window.List1Text(), "");  // List1 was refilled
  EXPECT_EQ(w.window.list1, std::vector<std::string>{kBitmap});
}

TEST(Internalize, CancelledSharedMapDialogSaysSoAndChangesNothing) {
  Workspace w(OneBitmap(1000));
  const std::string before = w.MapFileBytes();
  w.Choose(kBitmap, "2");
  // No path stands for a cancelled dialog. The command ends before it alters the window, so the
  // chosen number and the enabled Command2 remain and the user can try again at once.
  EXPECT_EQ(w.Internalize(Control::Option2, std::nullopt), CommandOutcome::NothingChanged);
  EXPECT_EQ(w.window.messages, std::vector<std::string>{"You Must Select The Location Of The Shared Map!"});
  EXPECT_EQ(w.MapFileBytes(), before);
  EXPECT_TRUE(w.window.Enabled(Control::Command2));
  EXPECT_EQ(w.window.Combo1Text(), "2");
  EXPECT_EQ(w.window.height, WindowHeight::Full);
}

TEST(Internalize, TopBitsZeroIsAlreadyInternalAfterTheSharedMapIsAskedFor) {
  // Digits 0 to 3: this map, also beyond 256 MiB.
  for (std::uint32_t rawOffset : {0x00000800u, 0x10000800u, 0x2FFFFE00u, 0x3FFFFFFFu}) {
    MapSpec spec = OneBitmap(100);
    // The top two bits of all four offsets are zero. The lower two bits of the first hex digit
    // belong to the position, so 0x3FFFFFFF still means this map.
    spec.tags[1].chunks[1].rawOffset = rawOffset;
    Workspace w(spec);
    const std::string before = w.MapFileBytes();
    w.Choose(kBitmap, "2");
    EXPECT_EQ(w.Internalize(Control::Option2, w.mapPath.string()), CommandOutcome::AlreadyInternal);
    // The brackets are empty because data inside the map itself has no shared map to name. The
    // dialog is shown all the same, before the command reports that there is nothing to do.
    EXPECT_EQ(w.window.filters[1], "Shared Halo 2 Map()|*.map");
    EXPECT_EQ(w.window.messages, std::vector<std::string>{"Bitmap Is Already Internal."});
    for (Control c : {Control::Combo1, Control::Command2, Control::Option1, Control::Option2}) {
      EXPECT_FALSE(w.window.Enabled(c));
    }
    // Unlike a declined command, this path does not refill the list, so both selections are still
    // there although the controls are disabled.
    EXPECT_EQ(w.window.List1Text(), kBitmap);
    EXPECT_EQ(w.window.Combo1Text(), "2");
    EXPECT_EQ(w.MapFileBytes(), before);
  }
}

TEST(Internalize, EveryLocationDigitNamesItsSharedMapAndTheLow30BitsArePosition) {
  // The top two bits choose the map: 01 is mainmenu.map, 10 shared.map and 11
  // single_player_shared.map. The other two bits of the digit count towards the position, so
  // 0x50000800 is byte 0x10000800 of mainmenu.map.
  const struct {
    std::uint32_t rawOffset;
    const char* shared;
  } cases[] = {
      {0x40000800, "mainmenu.map"}, {0x50000800, "mainmenu.map"}, {0x60000800, "mainmenu.map"},
      {0x70000800, "mainmenu.map"}, {0x80000800, "shared.map"},   {0x90000800, "shared.map"},
      {0xA0000800, "shared.map"},   {0xB0000800, "shared.map"},   {0xC0000800, "single_player_shared.map"},
      {0xD0000800, "single_player_shared.map"}, {0xE0000800, "single_player_shared.map"},
      {0xF0000800, "single_player_shared.map"},
  };
  for (const auto& c : cases) {
    MapSpec spec = OneBitmap(100);
    spec.tags[1].chunks[1].rawOffset = c.rawOffset;
    Workspace w(spec);
    w.Choose(kBitmap, "2");
    const auto outcome = w.Internalize(Control::Option2, (w.folder / c.shared).string());
    EXPECT_EQ(w.window.filters[1], std::string("Shared Halo 2 Map(") + c.shared + ")|*.map");
    const std::int64_t position = c.rawOffset & 0x3FFFFFFF;
    // The rows starting with 4, 8 and C have position 0x800 and are checked only for the name in
    // the filter. The others start at 0x10000800 or later, which is past the end of the small
    // shared map.
    if (position < 0x800 + 1) continue;
    // Past 256 MiB of a small shared map: refused, naming the position from the low 30 bits.
    EXPECT_EQ(outcome, CommandOutcome::Refused);
    EXPECT_NE(w.window.messages.back().find("would start at byte " + HexOffset(position)), std::string::npos)
        << w.window.messages.back();
  }
}

TEST(Internalize, RawDataPastTheSharedMapsEndIsNamedByItsRange) {
  // The first row starts 500 bytes before the end and runs 500 past it, so the message gives a
  // range of bytes. The others start at the end or beyond it, and even an empty chunk is refused
  // when it starts one byte past.
  const struct {
    std::uint32_t rawSize;
    std::int64_t past;  // bytes past the shared map's end at which the data starts
    const char* says;
  } cases[] = {
      {1000, -500, "would be bytes "},
      {0, 1, "would start at byte "},
      {1000, 0, "would start at byte "},
  };
  for (const auto& c : cases) {
    MapSpec spec = OneBitmap(c.rawSize);
    // The shared map's length is measured on a build of the undamaged spec. The offset is then set
    // relative to it, and the workspace builds the map again with that offset.
    const auto length = static_cast<std::int64_t>(BuildMap(spec).SharedImage(RawHome::Shared).size());
    // Setting the top bit alone selects shared.map; the length plus the shift fills the position
    // bits.
    spec.tags[1].chunks[1].rawOffset = 0x80000000u | static_cast<std::uint32_t>(length + c.past);
    Workspace w(spec);
    w.Choose(kBitmap, "2");
    EXPECT_EQ(w.Internalize(Control::Option2, w.SharedPath(RawHome::Shared)), CommandOutcome::Refused);
    const std::string& message = w.window.messages.back();
    EXPECT_NE(message.find(c.says + HexOffset(length + c.past)), std::string::npos) << message;
    // Data that starts exactly at the end already counts as starting past it, since no byte can be
    // read there. That is why the test is for zero or more.
    EXPECT_EQ(message.find("starts past the end") != std::string::npos, c.past >= 0) << message;
  }
}

TEST(Internalize, NoChunkNumberChosenIsRefused) {
  Workspace w(OneBitmap(100));
  w.Choose(kBitmap, "2");
  w.window.SelectList1(kBitmap);
  (void)ClickList1(w.state, w.window);  // Combo1 refilled: no number, Command2 still enabled
  ASSERT_TRUE(w.window.Enabled(Control::Command2));
  // Command2 stays enabled when the list refills Combo1, so the command itself has to notice that
  // no number is chosen.
  EXPECT_EQ(ClickCommand2(w.state, w.window), CommandOutcome::Refused);
  EXPECT_NE(w.window.messages.back().find("No reflexive number is chosen"), std::string::npos);
  EXPECT_NE(w.window.messages.back().find("The map was not changed."), std::string::npos);
}

TEST(Internalize, RefusalsComeBeforeAnyChangeAndSayWhy) {
  // Each row damages the spec before the map is built, so the file on disk and the image both
  // carry the damage. The message column holds only a fragment that tells this refusal from the
  // others.
  const struct {
    const char* what;
    void (*damage)(MapSpec&);
    Control method;
    const char* message;
  } cases[] = {
      {"raw data past the shared map's end", [](MapSpec& s) { s.tags[1].chunks[1].rawOffset = 0x80100000u; },
       Control::Option2, "which is only"},
      {"raw size that cannot be rounded", [](MapSpec& s) { s.tags[1].chunks[1].rawSizeStored = 0x7FFFFFFFu; },
       Control::Option2, "cannot be rounded to whole blocks of 512 bytes (Error 6"},
      {"a header file size of almost 4 GiB", [](MapSpec& s) { s.damage.fileSize = 0xFFFFFF00u; }, Control::Option2,
       "but its header gives its size as 4294967040: it has been cut short"},
      {"a file shorter than its header says", [](MapSpec& s) { s.damage.fileSize = 0x40000000u; }, Control::Option2,
       "but its header gives its size as 1073741824: it has been cut short"},
      {"a file size inside the index", [](MapSpec& s) { s.damage.fileSize = 0x900u; }, Control::Option1,
       "the tag index ends at"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MapSpec spec = OneBitmap(1000);
    c.damage(spec);
    Workspace w(spec);
    const std::string before = w.MapFileBytes();
    w.Choose(kBitmap, "2");
    const auto from = w.window.calls.size();
    EXPECT_EQ(w.Internalize(c.method, w.SharedPath(RawHome::Shared)), CommandOutcome::Refused);
    ASSERT_FALSE(w.window.messages.empty());
    EXPECT_NE(w.window.messages.back().find(c.message), std::string::npos) << w.window.messages.back();
    EXPECT_NE(w.window.messages.back().find("The map was not changed."), std::string::npos);
    EXPECT_EQ(w.MapFileBytes(), before);
    EXPECT_EQ(AsString(w.state.mapBytes()), before);
    // The caption is the first thing the command changes once it starts work, so no caption call
    // means that the refusal came before the work began.
    EXPECT_EQ(w.window.CallsStartingWith("SetCaption").size(), 0u) << "the window changed before the refusal";
    EXPECT_EQ(w.window.height, WindowHeight::Full);
    // Some call must have been made after the selection, which shows that the command really ran.
    EXPECT_TRUE(w.window.calls.size() > from);
  }
}

TEST(Internalize, ChunkFieldsOutsideTheImageAreRefused) {
  Workspace w(OneBitmap(1000));
  const std::string before = w.MapFileBytes();
  w.Choose(kBitmap, "2");
  // The meta's chunk address, changed after the selection checked it.
  const std::int64_t address = w.state.bitmapMeta + 72;
  // The chunk table address is stored as an offset plus metaMagic. The new one puts the table 100
  // bytes before the end of the image. Records are 116 bytes long, so the second would start 16
  // bytes past the end.
  Write32(w.state.mapBytes(), address, static_cast<std::uint32_t>(w.state.mapBytes().size() - 100 + w.state.layout.metaMagic));
  EXPECT_EQ(w.Internalize(Control::Option2, w.SharedPath(RawHome::Shared)), CommandOutcome::Refused);
  EXPECT_NE(w.window.messages.back().find("reflexive number 2 of the bitmap would end at offset"), std::string::npos)
      << w.window.messages.back();
  // Only the file is compared, because the test itself has altered the image.
  EXPECT_EQ(w.MapFileBytes(), before);
}

TEST(Internalize, TheSameChunkTwiceIsAlreadyInternalTheSecondTime) {
  Workspace w(OneBitmap(1000));
  w.Choose(kBitmap, "2");
  ASSERT_EQ(w.Internalize(Control::Option2, w.SharedPath(RawHome::Shared)), CommandOutcome::Done);
  const std::string after = w.MapFileBytes();
  // A finished command disables the controls and refills the list, so the chunk must be chosen
  // again. Its raw offset now has its top bits clear, which is how the second run knows that the
  // data is internal.
  w.Choose(kBitmap, "2");
  EXPECT_EQ(w.Internalize(Control::Option2, w.SharedPath(RawHome::Shared)), CommandOutcome::AlreadyInternal);
  EXPECT_EQ(w.MapFileBytes(), after);
}

TEST(Internalize, ProperMethodMovesRawDataAppendedBehindTheIndexAndRepointsItsChunk) {
  Workspace w(OneBitmap(1000));
  w.Choose(kBitmap, "2");
  ASSERT_EQ(w.Internalize(Control::Option2, w.SharedPath(RawHome::Shared)), CommandOutcome::Done);
  w.Choose(kBitmap, "3");
  ASSERT_EQ(w.Internalize(Control::Option1, w.SharedPath(RawHome::MainMenu)), CommandOutcome::Done) << w.window.messages.back();
  // Chunk 2's data was appended at the old end; chunk 3's 512 bytes went in front of the index,
  // which moved everything behind it up, chunk 2's data and its raw offset with it.
  const std::string after = w.MapFileBytes();
  const BuiltChunk& appended = w.built.Chunk(1, 2);
  // The appended block began at the old file size. Chunk 3 has 64 bytes of raw data, padded to
  // 512, and their insertion in front of the index pushes the block up by that much.
  const std::int64_t now = w.built.fileSize + 512;
  // The chunk's record lies behind the index as well, so both the record and the raw offset inside
  // it have moved by 512.
  EXPECT_EQ(Read32(w.state.mapBytes(), appended.offset + 512 + 28), now);
  EXPECT_TRUE(after.substr(static_cast<std::size_t>(now), appended.raw.size()) == std::string(appended.raw.begin(), appended.raw.end()));
  EXPECT_EQ(Read32(w.state.mapBytes(), w.built.Chunk(1, 3).offset + 512 + 28), w.built.indexOffset);
  EXPECT_EQ(after, AsString(w.state.mapBytes()));
}

TEST(Internalize, ProperMethodIsRefusedWhenAMetaOrAChunkTableLiesInFrontOfTheIndex) {
  for (const bool chunkTable : {false, true}) {
    Workspace w(OneBitmap(1000));
    ByteImage bytes = w.built.map;
    // Chunk 1's internal raw data (700 bytes) lies in front of the index: room for a 400-byte
    // meta or the 3 chunks' table.
    const BuiltChunk& room = w.built.Chunk(1, 1);
    ASSERT_LT(room.position + 700, w.built.indexOffset);
    // An address is the file offset plus metaMagic, so this one leads to the start of chunk 1's
    // raw data.
    const auto address = static_cast<std::uint32_t>(room.position + w.state.layout.metaMagic);
    if (chunkTable) {
      const std::int64_t table = w.built.Chunk(1, 1).offset;
      // The three records of 116 bytes take 348 bytes, which fit in the 700 bytes of raw data they
      // replace.
      for (std::int64_t i = 0; i < 3 * 116; ++i) bytes[room.position + i] = bytes[table + i];
      // The word 72 bytes into the bitmap's meta is the address of its chunk table, so the bitmap
      // now reads its chunks from the copy.
      Write32(bytes, w.state.tags.tagMetaOffsets[1] + 72, address);
    } else {
      // Index entries are 16 bytes long with the meta address at byte 8, and the third tag is
      // entry 2.
      Write32(bytes, w.state.layout.tagIndexStart + 2 * 16 + 8, address);  // the third tag's meta address
    }
    const auto moved = w.folder.path() / "moved.map";
    WriteWholeFile(moved, AsString(bytes));
    // The altered map is written out and opened like any other, so the layout and tag table in the
    // state are read from the altered bytes.
    w.window.WillChoose(Dialog::CMD1, moved.string());
    ASSERT_EQ(ClickCommand1(w.state, w.window), CommandOutcome::Done) << w.window.messages.back();
    const std::string before = ReadWholeFile(moved);
    w.Choose(kBitmap, "2");
    // An insertion moves everything behind the index and shifts the addresses to match. Bytes in
    // front of the index stay where they are, so an address leading there would no longer find
    // them.
    EXPECT_EQ(w.Internalize(Control::Option1, w.SharedPath(RawHome::Shared)), CommandOutcome::Refused);
    const std::string what = chunkTable ? "the chunk table of bitmap ui\\example" : "the meta of tag ui\\shader";
    EXPECT_NE(w.window.messages.back().find("would move the address of " + what + " away from its bytes, which lie at " +
                                            HexOffset(room.position) + ", in front of the tag index at " +
                                            HexOffset(w.built.indexOffset)),
              std::string::npos)
        << w.window.messages.back();
    EXPECT_EQ(ReadWholeFile(moved), before);
    // The non-proper method leaves every address as it was.
    w.Choose(kBitmap, "2");
    // The refusal leaves the map usable: the same chunk can still be internalized in the same
    // window by appending.
    EXPECT_EQ(w.Internalize(Control::Option2, w.SharedPath(RawHome::Shared)), CommandOutcome::Done) << chunkTable;
  }
}

TEST(Internalize, BytesPastTheHeadersFileSizeStayAsTheWritesLeaveThem) {
  // The block is 1024 bytes long, so it covers the tail of 100 bytes completely and leaves part of
  // the tail of 5000.
  for (std::uint32_t tail : {100u, 5000u}) {
    for (bool proper : {false, true}) {
      MapSpec spec = OneBitmap(1000);
      spec.tailBytes = tail;
      Workspace w(spec);
      const std::string before = w.MapFileBytes();
      w.Choose(kBitmap, "2");
      ASSERT_EQ(w.Internalize(proper ? Control::Option1 : Control::Option2, w.SharedPath(RawHome::Shared)),
                CommandOutcome::Done);
      const std::string expected =
          Expected(before, w.built.Chunk(1, 2), w.built.fileSize, w.built.indexOffset, proper);
      EXPECT_EQ(w.MapFileBytes(), expected) << tail << proper;
      // The image ends at the new file size in the header, the old one plus 1024, while the file
      // on disk can go on past it with what is left of the tail.
      EXPECT_EQ(AsString(w.state.mapBytes()), expected.substr(0, w.built.fileSize + 1024));
    }
  }
}

TEST(Internalize, AFailedSaveLeavesFileImageAndWindowAsBeforeTheCommand) {
  for (bool proper : {false, true}) {
    // The shared maps are kept in a folder of their own, so on the small disk only the map and the
    // new copy beside it need room.
    TempFolder shared;
    const BuiltMap built = BuildMap(OneBitmap(60000));
    built.WriteTo(shared.path());
    Workspace w(OneBitmap(60000));
    // A disk with room for the map but not for the new map beside it.
    std::filesystem::create_directory(w.folder.path() / "disk");
    ScopedMount small(w.folder.path() / "disk", "24k");
    // Where the small disk cannot be mounted the test is skipped with the reason, since without it
    // the save would not run out of room.
    if (!small.mounted()) GTEST_SKIP() << small.whyNot();
    const auto mapPath = w.folder.path() / "disk" / "testmap.map";
    std::filesystem::copy_file(w.mapPath, mapPath);
    w.window.WillChoose(Dialog::CMD1, mapPath.string());
    ASSERT_EQ(ClickCommand1(w.state, w.window), CommandOutcome::Done);
    const std::string before = ReadWholeFile(mapPath);
    w.Choose(kBitmap, "2");
    // This height differs from the full height a finished command sets, so the check below can
    // tell restoring the earlier height from simply setting the usual one.
    w.window.SetHeight(WindowHeight::Working);  // as after a declined proper method
    // Earlier messages are cleared so that the count below is exact: the refusal alone for the
    // non-proper method, the question and the refusal for the proper one.
    w.window.messages.clear();

    EXPECT_EQ(w.Internalize(proper ? Control::Option1 : Control::Option2,
                            (shared.path() / "shared.map").string()),
              CommandOutcome::Refused);

    ASSERT_EQ(w.window.messages.size(), proper ? 2u : 1u);
    EXPECT_EQ(w.window.messages.back(), "Could not save \"" + mapPath.string() + "\": the disk is full. The map was not changed.");
    EXPECT_EQ(ReadWholeFile(mapPath), before);
    EXPECT_EQ(AsString(w.state.mapBytes()), before);
    EXPECT_EQ(w.window.caption, "Sablewren - testmap - Kestrune");
    EXPECT_EQ(w.window.height, WindowHeight::Working);
    EXPECT_EQ(w.window.pb1Value, 0);
    EXPECT_TRUE(w.window.Enabled(Control::Command2));
    // The folder holds one entry, the map itself, so the partly written new file must have been
    // removed after the failure.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(mapPath.parent_path()),
                            std::filesystem::directory_iterator()),
              1);
  }
}
