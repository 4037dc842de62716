// What another program or a wrong choice can do to a map between its opening and its save: a map
// changed, moved or replaced on disk, a cancelled dialog that still holds an earlier file, a
// shared map that is the map itself or another kind of map, a name table the proper method would
// leave behind, two bitmaps sharing one chunk table. Each is refused with the map, the image and
// the window as they were, or done right.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "commands/InternalizeClasses.h"
#include "form/WindowHost.h"
#include "Workspace.h"

using namespace sablewren;

namespace fs = std::filesystem;

namespace {

constexpr const char* kRifle = "objects\\weapons\\rifle\\bitmaps\\rifle";
constexpr const char* kChanged = "The map changed on disk since it was opened; nothing was saved. Open it again.";

// Another program's change to a file, made a second later than what was there.
void ChangeLater(const fs::path& file, const std::string& bytes) {
  const auto when = fs::last_write_time(file) + std::chrono::seconds(1);
  WriteWholeFile(file, bytes);
  fs::last_write_time(file, when);
}

}  // namespace

TEST(ChangedOnDisk, ASaveOverAMapAnotherProgramChangedMovedOrReplacedIsRefusedAndTheirChangeKept) {
  const struct {
    const char* what;
    void (*change)(const fs::path& map, std::string& now);  // leaves in `now` what the path holds
  } cases[] = {
      {"rewritten in place, same size", [](const fs::path& map, std::string& now) {
         now = ReadWholeFile(map);
         now[3000] = static_cast<char>(now[3000] ^ 0x5A);
         ChangeLater(map, now);
       }},
      {"grown by another tool", [](const fs::path& map, std::string& now) {
         now = ReadWholeFile(map) + std::string(512, 'x');
         ChangeLater(map, now);
       }},
      {"replaced by a new file", [](const fs::path& map, std::string& now) {
         now = ReadWholeFile(map);
         WriteWholeFile(map.string() + ".new", now);
         fs::rename(map.string() + ".new", map);
       }},
      {"moved away", [](const fs::path& map, std::string& now) {
         fs::rename(map, map.string() + ".moved");
         now.clear();
       }},
  };
  for (const auto& c : cases) {
    for (Control method : {Control::Option2, Control::Option1}) {
      SCOPED_TRACE(c.what);
      Workspace w(SampleSpec());
      const ByteImage image = w.state.mapBytes();
      w.Choose(kRifle, "2");
      std::string now;
      c.change(w.mapPath, now);

      EXPECT_EQ(w.Internalize(method, w.SharedPath(RawHome::Shared)), CommandOutcome::Refused);

      EXPECT_EQ(w.window.messages.back(), kChanged);
      EXPECT_EQ(fs::exists(w.mapPath), !now.empty());
      if (!now.empty()) {
        EXPECT_EQ(ReadWholeFile(w.mapPath), now);
      }
      EXPECT_EQ(w.state.mapBytes(), image);
      EXPECT_EQ(w.window.caption, "Sablewren - sample - Kestrune");
      EXPECT_EQ(w.window.List1Text(), kRifle);
      EXPECT_TRUE(w.window.Enabled(Control::Command2));
    }
  }
}

TEST(ChangedOnDisk, AMapCutShortWhileOpenIsRefusedAsItIsReadNeverACrash) {
  // The window reads a map as it needs it: the rifle's meta, behind 1 MiB of a shader's, is past
  // what reading the names read ahead, so it has not been read when the map is cut short.
  MapSpec spec = SampleSpec();
  spec.tags[1].metaSize = 1 << 20;
  Workspace w(spec);
  std::filesystem::resize_file(w.mapPath, 4096);
  w.window.SelectList1(kRifle);
  EXPECT_EQ(ClickList1(w.state, w.window), CommandOutcome::Refused);
  EXPECT_EQ(w.window.messages.back(), kChanged);
  EXPECT_EQ(std::filesystem::file_size(w.mapPath), 4096u);
  EXPECT_EQ(w.window.caption, "Sablewren - sample - Kestrune");
}

TEST(ChangedOnDisk, TheWindowsOwnSavesFollowOneAnother) {
  Workspace w(SampleSpec());
  w.Choose(kRifle, "1");
  ASSERT_EQ(w.Internalize(Control::Option2, w.SharedPath(RawHome::Shared)), CommandOutcome::Done);
  w.Choose(kRifle, "2");
  EXPECT_EQ(w.Internalize(Control::Option1, w.SharedPath(RawHome::Shared)), CommandOutcome::Done)  // moves chunk 1's data
      << w.window.messages.back();
  w.Choose(kRifle, "3");
  EXPECT_EQ(w.Internalize(Control::Option2, w.SharedPath(RawHome::Shared)), CommandOutcome::Done)
      << w.window.messages.back();
  EXPECT_EQ(w.MapFileBytes(), AsString(w.state.mapBytes()));
}

TEST(SharedMapDialog, ACancelAlwaysCancelsThoughTheDialogStillHoldsTheLastChoice) {
  Workspace w(SampleSpec());
  w.Choose(kRifle, "1");
  ASSERT_EQ(w.Internalize(Control::Option2, w.SharedPath(RawHome::Shared)), CommandOutcome::Done);
  const std::string after = w.MapFileBytes();
  w.Choose(kRifle, "2");
  w.window.messages.clear();

  EXPECT_EQ(w.Internalize(Control::Option2, std::nullopt), CommandOutcome::NothingChanged);

  EXPECT_EQ(w.window.FileName(Dialog::CMD2), w.SharedPath(RawHome::Shared));  // kept, as the platform's dialog does
  EXPECT_EQ(w.window.messages, std::vector<std::string>{"You Must Select The Location Of The Shared Map!"});
  EXPECT_EQ(w.MapFileBytes(), after);
  EXPECT_TRUE(w.window.Enabled(Control::Command2));
}

TEST(SharedMapChoice, TheMapItselfOrAnotherKindOfMapIsRefusedAndARawDumpIsTaken) {
  MapSpec campaign = SampleSpec();
  campaign.mapType = 0;
  const struct {
    const char* what;
    std::string (*prepare)(Workspace& w);  // the file chosen as shared.map
    const char* message;                   // nullptr: taken
  } cases[] = {
      {"the map itself", [](Workspace& w) { return w.mapPath.string(); }, "is the map itself, not shared.map"},
      {"a hard link to the map", [](Workspace& w) {
         fs::create_hard_link(w.mapPath, w.folder / "link.map");
         return (w.folder / "link.map").string();
       }, "it has 1 other hard link"},  // refused for the link itself, before the dialog
      {"mainmenu.map", [](Workspace& w) { return w.SharedPath(RawHome::MainMenu); },
       "is the main menu's shared map (mainmenu.map) (map type 2 in its header), not shared.map, the shared map the "
       "chunk's raw data lies in."},
      {"single_player_shared.map", [](Workspace& w) { return w.SharedPath(RawHome::SinglePlayerShared); },
       "is the single-player shared map (single_player_shared.map) (map type 4"},
      {"a campaign map", [](Workspace& w) {
         MapSpec other = SampleSpec();
         other.mapType = 0;
         return BuildMap(other).WriteTo(w.folder / "other", "campaign.map").string();
       }, "is a campaign map (map type 0 in its header), not shared.map"},
      {"a raw dump without a header", [](Workspace& w) {
         std::string dump = ReadWholeFile(w.SharedPath(RawHome::Shared));
         std::fill(dump.begin(), dump.begin() + 2048, '\0');
         WriteWholeFile(w.folder / "dump.bin", dump);
         return (w.folder / "dump.bin").string();
       }, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Workspace w(SampleSpec());
    const std::string before = w.MapFileBytes();
    w.Choose(kRifle, "2");
    const std::string shared = c.prepare(w);
    const CommandOutcome outcome = w.Internalize(Control::Option2, shared);
    if (c.message == nullptr) {
      EXPECT_EQ(outcome, CommandOutcome::Done) << w.window.messages.back();
      continue;
    }
    EXPECT_EQ(outcome, CommandOutcome::Refused);
    EXPECT_NE(w.window.messages.back().find(c.message), std::string::npos) << w.window.messages.back();
    EXPECT_EQ(w.MapFileBytes(), before);
  }
}

TEST(ProperMethod, ANameTableBehindTheIndexIsRefusedForItWouldNotMoveWithIt) {
  MapSpec spec = SampleSpec();
  spec.namesLast = true;
  Workspace w(spec);
  const std::string before = w.MapFileBytes();
  w.Choose(kRifle, "2");
  EXPECT_EQ(w.Internalize(Control::Option1, w.SharedPath(RawHome::Shared)), CommandOutcome::Refused);
  EXPECT_NE(w.window.messages.back().find("would move the tag name table at"), std::string::npos)
      << w.window.messages.back();
  EXPECT_EQ(w.MapFileBytes(), before);
  w.Choose(kRifle, "2");
  EXPECT_EQ(w.Internalize(Control::Option2, w.SharedPath(RawHome::Shared)), CommandOutcome::Done);
  EXPECT_EQ(w.window.list1.size(), 5u);  // the names read as before
}

TEST(InternalizeAll, TwoBitmapsSharingOneChunkTableGetItsDataOnce) {
  MapSpec spec;
  spec.tags = {Bitmap("ui\\first", {Chunk(RawHome::Shared, 3000), Chunk(RawHome::MainMenu, 700)}),
               Bitmap("ui\\second", {Chunk(RawHome::Shared, 10), Chunk(RawHome::Shared, 10)})};
  const BuiltMap first = BuildMap(spec);
  spec.tags[1].chunkAddress = static_cast<std::uint32_t>(first.Chunk(0, 1).offset + first.metaMagic);
  for (bool proper : {false, true}) {
    SCOPED_TRACE(proper ? "proper" : "non-proper");
    Workspace w(spec);
    if (proper) w.window.WillAnswer(MessageAnswer::Yes);
    WindowHost host(w.state, w.window);
    ASSERT_EQ(InternalizeAll(w.state, host, w.folder.path().string(),
                             proper ? PlacementMethod::Proper : PlacementMethod::NonProper),
              CommandOutcome::Done)
        << w.window.messages.back();
    const std::size_t question = proper ? 1 : 0;
    ASSERT_EQ(w.window.messages.size(), question + 4);
    EXPECT_NE(w.window.messages[question + 2].find("Bitmap ui\\second reflexive number 1 is already internal"),
              std::string::npos)
        << w.window.messages[question + 2];
    EXPECT_NE(w.window.messages[question + 3].find("reflexive number 2 is already internal"), std::string::npos);
    EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(w.mapPath)), first.fileSize + 3072 + 1024);
  }
}
