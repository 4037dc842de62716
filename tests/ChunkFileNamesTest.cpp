// The names of the picture files of extract --all and import --all: chosen once for a map, told
// apart as Windows tells files apart, and refused where no file may bear them.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "commands/ChunkFileNames.h"

using namespace sablewren;

TEST(ChunkFileNames, NamesWindowsTakesForOneFileAreToldApartInTheMapsOrder) {
  // Each chunk in the map's order, and its file (with "/" between folders) or what its refusal says.
  const struct {
    std::string name;
    std::int64_t number;
    std::string file;     // empty: refused
    std::string refusal;
  } cases[] = {
      {"fx\\glow", 1, "fx/glow_1", ""},
      {"FX\\GLOW", 1, "fx/GLOW_1-2", ""},       // the folder as first spelt, the file told apart
      {"fx.\\glow", 1, "fx/glow_1-3", ""},      // a folder's trailing dots and spaces dropped
      {"fx \\Glow", 2, "fx/Glow_2", ""},        // another chunk's number: another file
      {"fx\\glow_1-2", 1, "fx/glow_1-2_1", ""}, // a tag's own file never ends in "-K"
      {"ui\\caf\xC3\xA9", 1, "ui/caf\xC3\xA9_1", ""},
      {"UI\\CAF\xC3\x89", 1, "ui/CAF\xC3\x89_1-2", ""},  // É and é, as Windows folds them
      {"ui\\stra\xC3\x9F" "e", 1, "ui/stra\xC3\x9F" "e_1", ""},
      {"ui\\STRASSE", 1, "ui/STRASSE_1", ""},            // ß has no capital that Windows takes for SS
      {"ui\\a\xC3\xB7", 1, "ui/a\xC3\xB7_1", ""},
      {"ui\\a\xC3\x97", 1, "ui/a\xC3\x97_1", ""},        // ÷ and × are no pair of letters
      {"A\\b\\c", 1, "A/b/c_1", ""},
      {"a\\B\\d", 1, "A/b/d_1", ""},                     // each folder of a path as first spelt
      {"ui\\con", 1, "ui/con_1", ""},                    // "con_1" is no device
      {"com10\\x", 1, "com10/x_1", ""},
      {"con\\x", 1, "", "its part \"con\" is the name of a device on Windows"},
      {"NUL.\\x", 1, "", "its part \"NUL.\" is the name of a device on Windows"},
      {"ui\\aux.old", 1, "", "its part \"aux.old\" is the name of a device on Windows"},  // whatever extension follows
      {"Com1 .x\\y", 1, "", "its part \"Com1 .x\" is the name of a device on Windows"},
      {"lpt\xC2\xB2\\x", 1, "", "its part \"lpt\xC2\xB2\" is the name of a device on Windows"},
      {"...\\x", 1, "", "its part \"...\" cannot be a folder name"},
      {". .\\x", 1, "", "its part \". .\" cannot be a folder name"},
      {"..\\x", 1, "", "it has a \"..\" part, which would lead out of the folder of pictures"},
      {"\\root", 1, "", "it is an absolute path"},
      {"a\\\\b", 1, "", "its part \"\" cannot be a file or folder name"},
      {"a\\c:d", 1, "", "its part \"c:d\" cannot be a file or folder name"},
  };
  std::vector<std::pair<std::string, std::int64_t>> chunks;
  for (const auto& c : cases) chunks.emplace_back(c.name, c.number);
  const std::vector<ChunkFileName> names = ChooseChunkFileNames(chunks);
  ASSERT_EQ(names.size(), chunks.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(names[i].stem.generic_string(), cases[i].file) << names[i].why;
    if (cases[i].file.empty()) {
      EXPECT_NE(names[i].why.find(cases[i].refusal), std::string::npos) << names[i].why;
    } else {
      EXPECT_EQ(names[i].why, "");
    }
  }
}
