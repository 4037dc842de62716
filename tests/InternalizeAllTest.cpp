// The batch over every chunk in a shared map: the same bytes as the command run on each chunk in
// turn, one save, and nothing saved when any chunk is refused.
#include <gtest/gtest.h>

#include <string>

#include "commands/InternalizeClasses.h"
#include "commands/Refusal.h"
#include "form/WindowHost.h"
#include "Workspace.h"

using namespace sablewren;

namespace {

MapSpec Mixed() {
  MapSpec spec = SampleSpec();
  spec.tags.push_back(Bitmap("ui\\hud\\crosshair", {Chunk(RawHome::Shared, 700)}));  // a second bearer of a name
  return spec;
}

// The map the internalize command leaves when run on every chunk in a shared map, one by one, in
// tag index order and then chunk order.
std::string OneByOne(const MapSpec& spec, bool proper) {
  Workspace w(spec);
  const BuiltMap& b = w.built;
  for (const BuiltChunk& chunk : b.chunks) {
    if (chunk.home == RawHome::Internal || spec.tags[chunk.tag].tagClass != "bitm") continue;
    // The window can only reach the last bearer of a name: choose it through its own meta.
    w.window.SelectList1(spec.tags[chunk.tag].name);
    (void)ClickList1(w.state, w.window);
    w.state.bitmapEntry = chunk.tag;
    w.state.bitmapMeta = w.state.tags.tagMetaOffsets[chunk.tag];
    w.state.chunkCount = static_cast<std::int64_t>(spec.tags[chunk.tag].chunks.size());
    w.window.combo1.clear();
    for (std::size_t n = 1; n <= spec.tags[chunk.tag].chunks.size(); ++n) w.window.combo1.push_back(std::to_string(n));
    w.window.SelectCombo1(std::to_string(chunk.number));
    (void)ClickCombo1(w.state, w.window);
    EXPECT_EQ(w.Internalize(proper ? Control::Option1 : Control::Option2, w.SharedPath(chunk.home)),
              CommandOutcome::Done)
        << w.window.messages.back();
  }
  return w.MapFileBytes();
}

}  // namespace

TEST(InternalizeAll, LeavesTheBytesTheCommandLeavesRunOnEachChunkInTurn) {
  // The batch follows the map's view from chunk to chunk without reading the tag table again
  // where it cannot have changed: maps with the name table before and behind the index, and with
  // bytes past the header's file size.
  MapSpec namesBehind = Mixed();
  namesBehind.namesLast = true;
  MapSpec tail = Mixed();
  tail.tailBytes = 3000;
  const struct {
    const char* what;
    MapSpec spec;
    bool proper;
  } cases[] = {{"non-proper", Mixed(), false},
               {"proper", Mixed(), true},
               {"non-proper, names behind the index", namesBehind, false},
               {"proper, bytes past the file size", tail, true}};
  for (const auto& [what, spec, proper] : cases) {
    SCOPED_TRACE(what);
    Workspace w(spec);
    w.window.WillAnswer(MessageAnswer::Yes);
    WindowHost host(w.state, w.window);
    EXPECT_EQ(InternalizeAll(w.state, host, w.folder.path().string(),
                             proper ? PlacementMethod::Proper : PlacementMethod::NonProper),
              CommandOutcome::Done)
        << w.window.messages.back();
    const std::string expected = OneByOne(spec, proper);
    EXPECT_EQ(w.MapFileBytes(), expected);
    EXPECT_EQ(AsString(w.state.mapBytes()), expected);
    // One completion message a chunk, naming it; the question asked once.
    std::size_t done = 0;
    for (const auto& m : w.window.messages) done += m.rfind("Done 0x", 0) == 0;
    EXPECT_EQ(done, 9u);
    EXPECT_EQ(w.window.CallsStartingWith("ShowMessage(YesNo").size(), proper ? 1u : 0u);
  }
}

TEST(InternalizeAll, ARefusedChunkSavesNothingAndNamesBitmapAndChunk) {
  const MapSpec spec = Mixed();
  Workspace w(spec);
  const std::string before = w.MapFileBytes();
  // The last shared map the batch needs is too short for its chunk.
  WriteWholeFile(w.folder / "single_player_shared.map", std::string(4096, 'x'));
  WindowHost host(w.state, w.window);
  EXPECT_EQ(RunCommand(host, kMapUnchanged,
                       [&] { return InternalizeAll(w.state, host, w.folder.path().string(), PlacementMethod::NonProper); }),
            CommandOutcome::Refused);
  ASSERT_EQ(w.window.messages.size(), 1u);
  EXPECT_EQ(w.window.messages[0].rfind("Could not internalize bitmap scenarios\\bitmaps\\sky, reflexive number 1: ", 0), 0u)
      << w.window.messages[0];
  EXPECT_NE(w.window.messages[0].find("The map was not changed."), std::string::npos);
  EXPECT_EQ(w.MapFileBytes(), before);
  EXPECT_EQ(AsString(w.state.mapBytes()), before);
  EXPECT_EQ(w.state.layout.fileSize, w.built.fileSize);
}

TEST(InternalizeAll, NothingInASharedMapSaysSoAndChangesNothing) {
  MapSpec spec;
  spec.tags = {Bitmap("a", {Chunk(RawHome::Internal, 100)})};
  Workspace w(spec);
  const std::string before = w.MapFileBytes();
  WindowHost host(w.state, w.window);
  EXPECT_EQ(InternalizeAll(w.state, host, w.folder.path().string(), PlacementMethod::Proper),
            CommandOutcome::NothingChanged);
  EXPECT_EQ(w.window.messages, std::vector<std::string>{"Every bitmap of testmap is already internal: there is nothing to internalize."});
  EXPECT_EQ(w.MapFileBytes(), before);
}
