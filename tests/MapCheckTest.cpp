// The health report over many references: each shared map's length is asked for once, however
// many chunks and blocks read it, and what lies past a shared map's end is still found.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>

#include "MapBuilder.h"
#include "map/MapCheck.h"

using namespace sablewren;

namespace {

// Twenty bitmaps of two chunks and forty models, every one reading a shared map.
MapSpec ManyReferences() {
  MapSpec spec;
  const RawHome homes[] = {RawHome::Shared, RawHome::MainMenu, RawHome::SinglePlayerShared};
  for (int t = 0; t < 20; ++t) {
    spec.tags.push_back(Bitmap("b" + std::to_string(t), {Chunk(homes[t % 3], 700), Chunk(homes[(t + 1) % 3], 300)}));
  }
  for (int t = 0; t < 40; ++t) {
    spec.rawBlocks.push_back({homes[t % 3], 512});
    TagSpec model = OtherTag("m" + std::to_string(t), "mode");
    model.raw = {{"Sections", spec.rawBlocks.size() - 1}};
    spec.tags.push_back(model);
  }
  return spec;
}

}  // namespace

TEST(MapCheck, AsksForEachSharedMapsLengthOnceAndStillFindsDataPastItsEnd) {
  const BuiltMap built = BuildMap(ManyReferences());
  // shared.map made one byte shorter than the end of the data that ends last in it.
  std::int64_t end = 0;
  for (const BuiltChunk& c : built.chunks) {
    if (c.home == RawHome::Shared) end = std::max(end, c.position + c.rawSize);
  }
  for (const BuiltRawBlock& b : built.rawBlocks) {
    if (b.home == RawHome::Shared) end = std::max(end, b.position + static_cast<std::int64_t>(b.bytes.size()));
  }
  std::map<std::string, int> asked;
  const auto length = [&](const std::string& name) -> std::optional<std::int64_t> {
    ++asked[name];
    if (name == "single_player_shared.map") return std::nullopt;  // missing
    if (name == "shared.map") return end - 1;
    return static_cast<std::int64_t>(built.SharedImage(RawHome::MainMenu).size());
  };
  const std::vector<Finding> findings = CheckMap(built.map, length);

  EXPECT_EQ(asked, (std::map<std::string, int>{{"mainmenu.map", 1}, {"shared.map", 1}, {"single_player_shared.map", 1}}));
  int missing = 0, pastTheEnd = 0;
  for (const Finding& f : findings) {
    if (f.message == "single_player_shared.map is missing, so its chunks were not checked") ++missing;
    if (f.message.find("of shared.map (raw offset") != std::string::npos) ++pastTheEnd;
  }
  EXPECT_EQ(missing, 1);
  EXPECT_EQ(pastTheEnd, 1) << "the one chunk or block that ends last in shared.map";
}
