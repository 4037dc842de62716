// Opening a map: the header and index values, the tag table, the bitmap list, and the refusal of
// damaged maps that leaves the open one as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "file/FileSource.h"
#include "MapBuilder.h"
#include "map/MapView.h"
#include "map/TagTable.h"
#include "form/MapDisplay.h"
#include "ScriptedWindow.h"
#include "TempFolder.h"
#include "form/WindowEvents.h"

using namespace sablewren;

namespace {

// The worked example's values, set byte by byte into an otherwise empty image.
ByteImage WorkedExample() {
  // The names and the unset fields rely on the zero bytes. 70000 leaves room for the entry at the
  // tag index end (65640 + 16 = 65656), but the metas start at 106496, past the image: their
  // offsets are derived here, and no meta can be read.
  ByteImage image(70000);
  Write32(image, 16, 65536);
  Write32(image, 20, 40960);
  // Address that the first byte behind the 32-byte index header stands for. Subtracting its file
  // offset, 65536 + 32 = 65568, gives the index magic 2147418112.
  Write32(image, 65536, 2147483680u);
  Write32(image, 65540, 2);
  // 24 above the class table's address, which is the room of two classes of 12 bytes each.
  Write32(image, 65544, 2147483704u);
  Write32(image, 65560, 3);
  // Meta address of entry 0: the tag index starts at 65592 and an entry holds this address at its
  // byte 8.
  Write32(image, 65600, 2147549184u);
  Write32(image, 708, 1000);
  image[1000] = 'a';  // names "a", "", "bc"
  image[1003] = 'b';
  image[1004] = 'c';
  return image;
}

// Does not grow the image, so the whole run from `at` must already lie inside it.
void SetBytes(ByteImage& image, std::int64_t at, std::initializer_list<std::uint8_t> bytes) {
  for (std::uint8_t b : bytes) image[static_cast<std::size_t>(at++)] = b;
}

// State and window live together, so that a test can open several maps one after another and see
// what the earlier one left behind.
struct Opened {
  MapState state;
  ScriptedWindow window;
};

// The answer is queued before the click, because the command asks for the dialog's result while it
// runs.
CommandOutcome Open(Opened& session, const std::filesystem::path& path) {
  session.window.WillChoose(Dialog::CMD1, path.string());
  return ClickCommand1(session.state, session.window);
}

}  // namespace

TEST(OpenMap, DerivesTheWorkedExamplesValues) {
  const MapLayout m = ReadMapLayout(WorkedExample());
  EXPECT_EQ(m.indexOffset, 65536);
  EXPECT_EQ(m.indexMagic, 2147418112);
  EXPECT_EQ(m.classCount, 2);
  // 65536 + 32 for the header + 2 classes * 12.
  EXPECT_EQ(m.tagIndexStart, 65592);
  EXPECT_EQ(m.tagCount, 3);
  // 65592 + 3 entries * 16. The entry behind the index starts here.
  EXPECT_EQ(m.tagIndexEnd, 65640);
  // Entry 0's meta address less the offset where the metas start: 2147549184 - (65536 + 40960).
  EXPECT_EQ(m.metaMagic, 2147442688);
  EXPECT_EQ(m.namesOffset, 1000);
  const TagTable t = ReadTagTable(WorkedExample(), m);
  EXPECT_EQ(t.tagMetaOffsets[0], 106496);  // 65536 + 40960
  std::vector<std::string> names;
  for (std::size_t k = 0; k <= 3; ++k) names.push_back(t.NameOf(k));  // 3: the entry behind the index
  EXPECT_EQ(names, (std::vector<std::string>{"a", "", "bc", ""}));
}

TEST(OpenMap, TagIndexStartComesFromTheClassCountNotTheTagIndexAddress) {
  ByteImage image = WorkedExample();
  Write32(image, 65600 + 16, 2147549184u);  // the meta address the moved tag index address now reads
  // Moves the tag index address by one entry. Read through the index magic it would give
  // 2147483720 - 2147418112 = 65608, while the class count still gives 65592.
  Write32(image, 65544, 2147483704u + 16);
  const MapLayout m = ReadMapLayout(image);
  EXPECT_EQ(m.tagIndexStart, 65592);
}

// The cases fix three rules: a zero byte is left out and does not end the name, the field reaches
// from offset 408 up to and including 440, and a byte above 0x7F comes out as UTF-8 (0xE9 becomes
// C3 A9).
TEST(OpenMap, MapNameSkipsZeroBytesAndTheCaptionNamesIt) {
  const struct {
    std::initializer_list<std::uint8_t> bytes;
    std::int64_t at;
    std::string name;
  } cases[] = {
      {{0x61, 0x62, 0x63}, 408, "abc"},
      {{0x61, 0x62, 0x00, 0x63, 0x64}, 408, "abcd"},
      {{0x7A}, 440, "z"},
      {{0xE9}, 408, "\xC3\xA9"},
      {{}, 408, ""},
  };
  for (const auto& c : cases) {
    // A new image for each case, since bytes set for a longer name would otherwise show up in a
    // shorter one.
    ByteImage image = WorkedExample();
    SetBytes(image, c.at, c.bytes);
    MapState state;
    ScriptedWindow window;
    state.mapBytes() = image;
    RefreshMapView(state, window);
    EXPECT_EQ(state.layout.mapName, c.name);
    EXPECT_EQ(window.caption, "Sablewren - " + c.name + " - Kestrune");
  }
}

// The calls are compared as one whole list, so an added, missing or reordered call fails. The
// example has no bitmap entry and no map name, hence the bare ClearList1 and the two spaces in the
// caption.
TEST(OpenMap, DisablesTheFourSelectionControlsThenSetsTheCaptionThenRefillsList1) {
  MapState state;
  ScriptedWindow window;
  state.mapBytes() = WorkedExample();
  RefreshMapView(state, window);
  EXPECT_EQ(window.calls, (std::vector<std::string>{
                              "SetEnabled(Combo1, false)", "SetEnabled(Command2, false)", "SetEnabled(Option1, false)",
                              "SetEnabled(Option2, false)", "SetCaption(Sablewren -  - Kestrune)", "ClearList1()"}));
}

// Classes are stored with their letters reversed: the bytes 6D 74 69 62 read "mtib" in the file
// and mean bitm. An entry's class is at its byte 0 and its meta address at byte 8.
TEST(GetTags, ListsEveryEntryOfClassBitmWithAMetaByNameIncludingTheOneBehindTheIndex) {
  MapState state;
  ScriptedWindow window;
  state.mapBytes() = WorkedExample();
  // Entries 0 to 2, then entry 3: the 16 bytes at the tag index end.
  SetBytes(state.mapBytes(), 65592, {0x6D, 0x74, 0x69, 0x62});       // bitm: "a"
  SetBytes(state.mapBytes(), 65592 + 16, {0x6D, 0x74, 0x69, 0x62});  // bitm: ""
  Write32(state.mapBytes(), 65592 + 16 + 8, 2147549184u + 16);
  SetBytes(state.mapBytes(), 65592 + 32, {0x62, 0x69, 0x74, 0x6D});  // mtib: "bc" not listed
  SetBytes(state.mapBytes(), 65640, {0x6D, 0x74, 0x69, 0x62});       // bitm behind the index: ""
  Write32(state.mapBytes(), 65640 + 8, 2147549184u + 32);
  RefreshMapView(state, window);
  // Entries 1 and 3 both have empty names. Neither is dropped or merged, and they sort before "a".
  EXPECT_EQ(window.list1, (std::vector<std::string>{"", "", "a"}));

  // An entry at meta address 0 (or 0xFFFFFFFF) with size 0 has no meta: no bitmap of this map.
  Write32(state.mapBytes(), 65592 + 16 + 8, 0xFFFFFFFFu);
  Write32(state.mapBytes(), 65640 + 8, 0);
  RefreshMapView(state, window);
  EXPECT_EQ(window.list1, (std::vector<std::string>{"a"}));
  // Changes the bytes only. The tag table checked next still comes from the refresh above, when
  // entries 1 and 3 had no meta.
  Write32(state.mapBytes(), 65592 + 16 + 8, 2147549184u + 16);
  Write32(state.mapBytes(), 65640 + 8, 2147549184u + 32);
  // Three tags plus the entry behind the index; entries without a meta keep their place in the
  // table, though the list leaves them out.
  EXPECT_EQ(state.tags.tagClasses.size(), 4u);
  EXPECT_EQ(state.tags.NamedEntries(), 3u);

  RefreshMapView(state, window);
  // Three rows and not four: the list is emptied before it is filled again.
  EXPECT_EQ(window.list1, (std::vector<std::string>{"", "", "a"}));
}

TEST(GetTags, UpperCaseOrReversedClassIsNotABitmapAndEqualNamesGiveTwoEntries) {
  MapSpec spec;
  spec.tags = {Bitmap("same", {}), Bitmap("same", {}), OtherTag("upper", "BITM"), OtherTag("z", "shad")};
  MapState state;
  ScriptedWindow window;
  state.mapBytes() = BuildMap(spec).map;
  RefreshMapView(state, window);
  EXPECT_EQ(window.list1, (std::vector<std::string>{"same", "same"}));

  // The same state and window go on, so the two rows of the map before must disappear when the new
  // one has no bitmap.
  spec.tags = {OtherTag("a", "shad")};
  state.mapBytes() = BuildMap(spec).map;
  RefreshMapView(state, window);
  EXPECT_TRUE(window.list1.empty());
}

TEST(OpenCommand, OpensTheChosenMapAtFullHeightWithItsBitmapsSorted) {
  TempFolder folder;
  const BuiltMap built = BuildMap(SampleSpec());
  Opened s;
  WindowLoad(s.state, s.window);
  EXPECT_EQ(Open(s, built.WriteTo(folder.path())), CommandOutcome::Done);
  EXPECT_EQ(s.window.filters[0], "Halo 2 Map(*.map)|*.map");
  EXPECT_EQ(s.window.caption, "Sablewren - sample - Kestrune");
  EXPECT_EQ(s.window.height, WindowHeight::Full);
  EXPECT_EQ(s.window.list1, (std::vector<std::string>{"effects\\bitmaps\\sparks", "objects\\weapons\\rifle\\bitmaps\\rifle",
                                                      "scenarios\\bitmaps\\sky", "ui\\hud\\crosshair",
                                                      "ui\\main_menu\\background"}));
  EXPECT_EQ(s.state.layout.fileSize, built.fileSize);
  EXPECT_EQ(s.state.layout.indexOffset, built.indexOffset);
  EXPECT_EQ(s.state.layout.metaMagic, built.metaMagic);
  // Compares only as many offsets as the builder made, since the table can go on with the entry
  // behind the index. It must hold at least that many for this range to be valid.
  EXPECT_EQ(std::vector<std::int64_t>(s.state.tags.tagMetaOffsets.begin(),
                                      s.state.tags.tagMetaOffsets.begin() + static_cast<std::ptrdiff_t>(built.metaOffsets.size())),
            built.metaOffsets);
}

TEST(OpenCommand, CancelBeforeAnyChoiceChangesNothingAndAfterOneReadsTheSameMapAgain) {
  TempFolder folder;
  Opened s;
  WindowLoad(s.state, s.window);
  s.window.WillChoose(Dialog::CMD1, std::nullopt);
  EXPECT_EQ(ClickCommand1(s.state, s.window), CommandOutcome::NothingChanged);
  EXPECT_EQ(s.window.height, WindowHeight::Compact);
  EXPECT_EQ(s.window.caption, "Sablewren - Kestrune");

  const auto path = BuildMap(SampleSpec()).WriteTo(folder.path());
  ASSERT_EQ(Open(s, path), CommandOutcome::Done);
  // A selection and a height other than Full are set first, so that reading the map again shows as
  // both being reset.
  s.window.SelectList1("ui\\hud\\crosshair");
  s.window.SetHeight(WindowHeight::Working);
  s.window.WillChoose(Dialog::CMD1, std::nullopt);
  EXPECT_EQ(ClickCommand1(s.state, s.window), CommandOutcome::Done);
  EXPECT_EQ(s.window.List1Text(), "");
  EXPECT_EQ(s.window.list1.size(), 5u);
  EXPECT_EQ(s.window.height, WindowHeight::Full);
}

namespace {

// Takes a plain function pointer, so the lambdas passed in cannot capture. Each call damages its
// own copy of the sample.
MapSpec Damaged(void (*damage)(MapSpec&)) {
  MapSpec spec = SampleSpec();
  damage(spec);
  return spec;
}

}  // namespace

TEST(OpenCommand, DamagedMapIsRefusedClearlyAndTheOpenMapStaysAsItWas) {
  const BuiltMap good = BuildMap(SampleSpec());
  // The two counts would overflow 32 bits: 16 * 4294967295 and 12 * 1073741824 both pass 2^32, and
  // a wrapped sum could seem to lie inside the file. Cut to 440 bytes, a map lacks byte 440, the
  // last of its name, so the name's end is reported as 441 = 0x1B9.
  const struct {
    const char* what;
    MapSpec spec;
    const char* message;
  } cases[] = {
      {"tag count beyond the file", Damaged([](MapSpec& s) { s.damage.tagCount = 0xFFFFFFFF; }),
       "the tag index of 4294967295 tags would end at offset"},
      {"class count beyond the file", Damaged([](MapSpec& s) { s.damage.classCountStored = 0x40000000; }),
       "the index header with its 1073741824 tag classes would end"},
      {"index offset past the end", Damaged([](MapSpec& s) { s.damage.indexOffset = 0x7FFFFFF0; }), "it has no byte at offset"},
      {"name table offset past the end", Damaged([](MapSpec& s) { s.damage.namesOffset = 0x10000000; }),
       "the tag name table would end at offset 0x10000000"},
      {"name table without terminators", Damaged([](MapSpec& s) {
         // With both set, no zero byte follows before the file ends, so not one of the 10 names is
         // complete.
         s.namesLast = true;
         s.damage.unterminatedNames = true;
       }),
       "holds only 0 of the 10 tag names before the file ends"},
      {"shorter than a header", Damaged([](MapSpec& s) { s.damage.truncateAt = 440; }),
       "the map name in the header would end at offset 0x000001B9"},
  };
  // A new session for each case, as exactly one message is expected below.
  for (const auto& c : cases) {
    TempFolder folder;
    Opened s;
    ASSERT_EQ(Open(s, good.WriteTo(folder.path(), "good.map")), CommandOutcome::Done);
    s.window.SelectList1("ui\\hud\\crosshair");
    // Counted after the selection, so that only calls made by the refused open are added.
    const auto before = s.window.calls.size();
    const std::string badPath = BuildMap(c.spec).WriteTo(folder.path(), "bad.map").string();

    EXPECT_EQ(Open(s, badPath), CommandOutcome::Refused) << c.what;

    ASSERT_EQ(s.window.messages.size(), 1u) << c.what;
    EXPECT_NE(s.window.messages[0].find(c.message), std::string::npos) << c.what << ": " << s.window.messages[0];
    EXPECT_NE(s.window.messages[0].find("The map that was open stays open."), std::string::npos);
    // After the dialog, nothing but the message box.
    EXPECT_EQ(s.window.calls.size(), before + 3) << c.what;
    EXPECT_EQ(s.window.caption, "Sablewren - sample - Kestrune");
    EXPECT_EQ(s.window.List1Text(), "ui\\hud\\crosshair");
    // The bytes and the path must both still be the good map's: a refused file may replace
    // neither.
    EXPECT_EQ(s.state.mapBytes(), good.map);
    EXPECT_EQ(s.state.mapPath(), (folder / "good.map").string());
  }
}

TEST(OpenCommand, OpensAPcMapAsItsLayoutSaysAndTellsTheKindByTheBuildStringAlone) {
  TempFolder folder;
  Opened s;
  // One session serves all three opens, so the last check also proves that none of them raised a
  // message.
  ASSERT_EQ(Open(s, BuildMap(PcSampleSpec()).WriteTo(folder.path(), "pcsample.map")), CommandOutcome::Done);
  EXPECT_EQ(s.window.caption, "Sablewren - pcsample - Kestrune");
  // Its placeholders of shared.map's bitmaps, at meta address 0 and size 0, are no bitmaps of it.
  const std::vector<std::string> pcBitmaps{"effects\\bitmaps\\sparks", "objects\\weapons\\rifle\\bitmaps\\rifle",
                                           "scenarios\\bitmaps\\sky", "ui\\hud\\crosshair", "ui\\main_menu\\background"};
  EXPECT_EQ(s.window.list1, pcBitmaps);
  // The word at 0x24 only corroborates the build string: an Xbox map holding the PC's 0xFFFFFFFF
  // there, or a PC map holding anything else, opens as its build string says.
  ByteImage xbox = BuildMap(SampleSpec()).map;
  Write32(xbox, 0x24, 0xFFFFFFFFu);
  WriteWholeFile(folder.path() / "xbox.map", std::string(xbox.begin(), xbox.end()));
  ByteImage pc = BuildMap(PcSampleSpec()).map;
  Write32(pc, 0x24, 0);
  WriteWholeFile(folder.path() / "pc.map", std::string(pc.begin(), pc.end()));

  ASSERT_EQ(Open(s, folder.path() / "xbox.map"), CommandOutcome::Done) << (s.window.messages.empty() ? "" : s.window.messages[0]);
  EXPECT_EQ(s.window.caption, "Sablewren - sample - Kestrune");
  EXPECT_NE(std::find(s.window.list1.begin(), s.window.list1.end(), "ui\\hud\\crosshair"), s.window.list1.end());
  ASSERT_EQ(Open(s, folder.path() / "pc.map"), CommandOutcome::Done) << (s.window.messages.empty() ? "" : s.window.messages[0]);
  EXPECT_EQ(s.window.list1, pcBitmaps);
  EXPECT_TRUE(s.window.messages.empty());
}

TEST(OpenCommand, TruncatedAnywhereIsRefusedNeverACrash) {
  const BuiltMap good = BuildMap(SampleSpec());
  TempFolder folder;
  int refused = 0;
  // The limit below is the index header of 32 bytes, 3 classes of 12, and 16 bytes for each of 10
  // tags and the entry behind them: 244 bytes past the index offset. Beyond it the outcome is left
  // open, and getting through the call is the whole test.
  for (std::size_t at = 1; at < good.map.size(); at += 97) {
    MapSpec spec = SampleSpec();
    spec.damage.truncateAt = at;
    Opened s;
    const auto outcome = Open(s, BuildMap(spec).WriteTo(folder.path()));
    // Cut inside the metas the index and names are still whole; anywhere before, the map is refused.
    if (static_cast<std::int64_t>(at) < good.indexOffset + 32 + 12 * 3 + 16 * 11) {
      EXPECT_EQ(outcome, CommandOutcome::Refused) << at;
      ++refused;
    }
  }
  // Guards against a loop that checks nothing: more than 10 refusals mean that cuts up to at least
  // 1 + 10 * 97 = 971 bytes were tried and refused.
  EXPECT_GT(refused, 10);
}
