// The tag table: each entry's class, meta and name, the names kept as the map's bytes, and the
// bitmap a name finds.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "MapBuilder.h"
#include "map/MapView.h"
#include "map/TagTable.h"

using namespace sablewren;

// A name is kept as the map's bytes and made into text when asked for; a bitmap is found by its
// name in UTF-8 without making every name, on both kinds of map.
TEST(TagTable, NamesAreTheMapsBytesAsLatin1TextAndABitmapIsFoundByItsUtf8Name) {
  for (const bool pc : {false, true}) {
    SCOPED_TRACE(pc ? "PC" : "Xbox");
    MapSpec spec;
    spec.pc = pc;
    spec.tags = {Bitmap("ui\\caf\xE9", {}), OtherTag("ui\\caf\xE9", "shad"), Bitmap("plain", {}), Bitmap("plain", {})};
    const ByteImage image = BuildMap(spec).map;
    const MapView view = ReadMapView(image);
    EXPECT_EQ(view.tags.NameOf(0), "ui\\caf\xC3\xA9");
    EXPECT_EQ(view.tags.NameBytesOf(1), "ui\\caf\xE9");
    EXPECT_EQ(LastBitmapNamed(view.tags, "ui\\caf\xC3\xA9"), 0u);
    EXPECT_EQ(LastBitmapNamed(view.tags, "plain"), 3u) << "the last bearer";
    for (const char* none : {"ui\\caf\xE9", "ui\\caf\xC4\x93", "ui\\caf", "plain\xC3"}) {
      EXPECT_EQ(LastBitmapNamed(view.tags, none), std::nullopt) << none;  // Latin-1 bytes, U+0113, a prefix, cut UTF-8
    }
    const std::vector<bool> reached = ReachedByName(view.tags);
    EXPECT_EQ(std::vector<bool>(reached.begin(), reached.begin() + 4), (std::vector<bool>{true, false, false, true}));
  }
}
