// The preview both windows show, without a window: each chunk's panel (caption, picture scaled to
// fit or why it is not shown, where its data is read from), the shared maps the user chooses and
// how long they are kept, the picture as it is painted, and "Replace..." run through the scripted
// window: the question, the import, the signature, the preview read again, the refusals.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>

#include "GameFolder.h"
#include "MapBuilder.h"
#include "MapErrorOf.h"
#include "PictureMaker.h"
#include "Workspace.h"
#include "form/BitmapPreview.h"
#include "map/MapView.h"
#include "map/Signature.h"
#include "map/TagTable.h"
#include "pictures/PictureFiles.h"
#include "pictures/PictureFormat.h"

using namespace sablewren;

namespace {

const std::string kRifle = "objects\\weapons\\rifle\\bitmaps\\rifle";
const std::string kSparks = "effects\\bitmaps\\sparks";
const std::string kBackground = "ui\\main_menu\\background";
const std::string kCrosshair = "ui\\hud\\crosshair";

// The sample opened in the scripted window, as a window holds it for its previews.
struct Session {
  explicit Session(const MapSpec& spec = SampleSpec()) : w(spec, "sample.map") { choices.MapOpened(w.state.mapPath()); }

  [[nodiscard]] std::size_t Entry(const std::string& bitmap) const { return *LastBitmapNamed(w.state.tags, bitmap); }
  [[nodiscard]] BitmapPreview Preview(const std::string& bitmap) { return BitmapPreview(w.state, Entry(bitmap), choices); }
  [[nodiscard]] std::string Path(const std::string& file) const { return (w.folder / file).string(); }
  // A shared map moved out of the map's folder, into elsewhere/.
  void MoveAway(const char* file) {
    std::filesystem::create_directories(w.folder / "elsewhere");
    std::filesystem::rename(w.folder / file, w.folder / "elsewhere" / file);
  }
  void WritePng(const char* file, int width, int height, int seed = 3) {
    const auto png = EncodePng(TestPicture(width, height, seed).rgba, width, height);
    WriteWholeFile(w.folder / file, std::string(png.begin(), png.end()));
  }

  Workspace w;
  SharedMapChoices choices;
};

// The window's message box and picture dialog over the preview, answered from a script.
struct ScriptedPrompts : PreviewPrompts {
  std::deque<std::string> pictures;  // an empty text cancels
  std::vector<std::string> told;
  std::vector<std::pair<std::string, std::string>> dialogs;  // filter, the file it held
  std::function<void()> whileOpen;  // what the user does elsewhere while the dialog is open
  void Tell(const std::string& text) override { told.push_back(text); }
  std::string ChoosePicture(const std::string& filter, const std::string& current) override {
    dialogs.emplace_back(filter, current);
    if (whileOpen) std::exchange(whileOpen, nullptr)();
    if (pictures.empty()) return {};
    std::string file = pictures.front();
    pictures.pop_front();
    return file;
  }
};

ByteImage ImageOf(const std::string& bytes) {
  ByteImage image(bytes.size());
  std::memcpy(image.data(), bytes.data(), bytes.size());
  return image;
}

}  // namespace

TEST(BitmapPreview, ShowsEveryChunkInItsTablesOrderWithItsCaptionAndItsOwnPicture) {
  Session s;
  const BitmapPreview preview = s.Preview(kRifle);
  EXPECT_EQ(preview.Title(), "Preview - " + kRifle);
  const std::string shared = s.Path("shared.map");
  const MapSpec spec = SampleSpec();
  const std::vector<ChunkSpec>& chunks = spec.tags[2].chunks;  // the rifle's
  const struct {
    const char* caption;
    int side;  // each fits already: decoded as it is
  } expected[] = {{"Reflexive number 1: 128x128 A8R8G8B8 0 mips, 65536 bytes in shared.map (", 128},
                  {"Reflexive number 2: 128x128 DXT5 0 mips, 16384 bytes in shared.map (", 128},
                  {"Reflexive number 3: 32x32 A8R8G8B8 0 mips swizzled, 4096 bytes in shared.map (", 32}};
  ASSERT_EQ(preview.Panels().size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    const PreviewPanel& panel = preview.Panels()[i];
    EXPECT_EQ(panel.fields.number, static_cast<std::int64_t>(i + 1));
    EXPECT_EQ(panel.caption, expected[i].caption + shared + ")");
    EXPECT_EQ(panel.readFrom, shared);
    EXPECT_TRUE(panel.shown()) << panel.reason;
    EXPECT_EQ(panel.chooseSharedMap, "");
    EXPECT_TRUE(panel.replaceable);
    const PictureSpec& picture = *chunks[i].picture;
    EXPECT_EQ(std::pair(panel.scaled.width, panel.scaled.height), std::pair(expected[i].side, expected[i].side));
    if (picture.format == PictureFormatCode::kA8R8G8B8) {  // exact, and unswizzled where the chunk is swizzled
      EXPECT_TRUE(panel.scaled.rgba == AsStored(picture.format, PictureOf(picture, 0, 0)).rgba) << i;
    }
  }

  const BitmapPreview sparks = s.Preview(kSparks);
  ASSERT_EQ(sparks.Panels().size(), 1u);
  EXPECT_EQ(sparks.Panels()[0].caption, "Reflexive number 1: 64x32 DXT3 0 mips, 2048 bytes in the map");
  EXPECT_EQ(sparks.Panels()[0].readFrom, "");
  EXPECT_TRUE(sparks.Panels()[0].shown());
}

// A PC map's pictures are zlib streams, never swizzled, their cube faces in the PC's order: each
// panel shows the same picture as the same chunk of the Xbox sample, its caption the stored size.
TEST(BitmapPreview, APcMapsPanelsShowThePicturesTheXboxMapsShow) {
  Session xbox;
  Session pc(PcSampleSpec());
  std::size_t panels = 0;
  for (const std::string& bitmap : {kBackground, kRifle, kSparks, std::string("scenarios\\bitmaps\\sky"), kCrosshair}) {
    SCOPED_TRACE(bitmap);
    const BitmapPreview x = xbox.Preview(bitmap), p = pc.Preview(bitmap);
    ASSERT_EQ(p.Panels().size(), x.Panels().size());
    for (std::size_t i = 0; i < p.Panels().size(); ++i) {
      const PreviewPanel& panel = p.Panels()[i];
      ASSERT_TRUE(panel.shown()) << panel.reason;
      EXPECT_EQ(panel.picture.kind, MapKind::Pc);
      EXPECT_NE(panel.fields.rawSize, x.Panels()[i].fields.rawSize);  // compressed
      EXPECT_NE(panel.caption.find(", " + std::to_string(panel.fields.rawSize) + " bytes "), std::string::npos) << panel.caption;
      EXPECT_EQ(panel.caption.find("swizzled"), std::string::npos) << panel.caption;
      EXPECT_EQ(std::pair(panel.scaled.width, panel.scaled.height),
                std::pair(x.Panels()[i].scaled.width, x.Panels()[i].scaled.height));
      EXPECT_TRUE(panel.scaled.rgba == x.Panels()[i].scaled.rgba) << "panel " << i;
      ++panels;
    }
  }
  EXPECT_EQ(panels, 10u);  // the cube and the linear picture among them
}

TEST(BitmapPreview, DataInASharedMapOutsideTheMapsFolderWaitsUntilTheUserChoosesIt) {
  Session s;
  s.MoveAway("mainmenu.map");
  BitmapPreview preview = s.Preview(kBackground);
  ASSERT_EQ(preview.Panels().size(), 3u);
  for (const PreviewPanel& panel : preview.Panels()) {
    EXPECT_FALSE(panel.shown());
    EXPECT_EQ(panel.reason, "Its data lies in mainmenu.map, which is not in the map's folder: choose it to see the picture.");
    EXPECT_EQ(panel.chooseSharedMap, "Choose mainmenu.map...");
    EXPECT_TRUE(panel.caption.ends_with(" bytes in mainmenu.map (not found)")) << panel.caption;  // no path that is not there
    EXPECT_TRUE(panel.replaceable);  // an import never reads the shared map
  }
  EXPECT_EQ(preview.SharedMapFilterFor(1), "Shared Halo 2 Map(mainmenu.map)|*.map");

  preview.ChooseSharedMap(1, "");  // the dialog cancelled
  EXPECT_FALSE(preview.Panels()[0].shown());
  const std::string chosen = s.Path("elsewhere/mainmenu.map");
  preview.ChooseSharedMap(1, chosen);  // serves every chunk in that shared map
  for (const PreviewPanel& panel : preview.Panels()) {
    EXPECT_TRUE(panel.shown()) << panel.reason;
    EXPECT_EQ(panel.chooseSharedMap, "");
    EXPECT_EQ(panel.readFrom, chosen);
    EXPECT_TRUE(panel.caption.ends_with(" bytes in mainmenu.map (" + chosen + ")")) << panel.caption;
  }
}

TEST(BitmapPreview, ASharedMapChosenServesTheMapsOtherBitmapsUntilAnotherMapIsOpened) {
  Session s;
  s.MoveAway("shared.map");
  BitmapPreview rifle = s.Preview(kRifle);
  rifle.ChooseSharedMap(0, s.Path("elsewhere/shared.map"));
  const BitmapPreview crosshair = s.Preview(kCrosshair);  // not asked again
  EXPECT_TRUE(crosshair.Panels()[0].shown()) << crosshair.Panels()[0].reason;
  EXPECT_EQ(crosshair.Panels()[0].readFrom, s.Path("elsewhere/shared.map"));

  // Another map opened (its folder has no shared.map either): the choice was for the map before,
  // and a preview of that map keeps what is chosen in it to itself.
  std::filesystem::create_directory(s.w.folder / "other");
  std::filesystem::copy_file(s.w.mapPath, s.w.folder / "other" / "sample.map");
  s.w.window.WillChoose(Dialog::CMD1, s.Path("other/sample.map"));
  ASSERT_EQ(ClickCommand1(s.w.state, s.w.window), CommandOutcome::Done);
  s.choices.MapOpened(s.w.state.mapPath());
  const BitmapPreview other = s.Preview(kCrosshair);
  EXPECT_FALSE(other.Panels()[0].shown());
  EXPECT_TRUE(other.Panels()[0].caption.ends_with("in shared.map (not found)")) << other.Panels()[0].caption;
  rifle.ChooseSharedMap(0, s.Path("elsewhere/shared.map"));
  EXPECT_TRUE(rifle.Panels()[0].shown());
  EXPECT_FALSE(s.Preview(kCrosshair).Panels()[0].shown());
}

TEST(BitmapPreview, SaysWhatItCannotShowAndOffersTheSharedMapAgain) {
  MapSpec spec = SampleSpec();
  spec.tags.push_back(Bitmap("crafted", {Chunk(RawHome::Shared, MakePicture(14, 4, 4)), Chunk(RawHome::Internal, MakePicture(14, 4, 4))}));
  Session s(spec);
  BuiltMap& built = s.w.built;
  Write16(built.map, built.Chunk(spec.tags.size() - 1, 1).offset + 4, 65535);  // width
  Write16(built.map, built.Chunk(spec.tags.size() - 1, 1).offset + 6, 8200);   // height
  Write16(built.map, built.Chunk(spec.tags.size() - 1, 2).offset + 12, 99);    // format: none a picture has
  (void)built.WriteTo(s.w.folder.path(), "sample.map");
  s.w.window.WillChoose(Dialog::CMD1, s.w.mapPath.string());
  ASSERT_EQ(ClickCommand1(s.w.state, s.w.window), CommandOutcome::Done);

  const BitmapPreview crafted = s.Preview("crafted");
  ASSERT_EQ(crafted.Panels().size(), 2u);
  const PreviewPanel& large = crafted.Panels()[0];
  EXPECT_FALSE(large.shown());
  EXPECT_TRUE(large.reason.starts_with("Its picture is 65535x8200: Sablewren takes pictures of at most 16384 texels a side."))
      << large.reason;
  EXPECT_EQ(large.chooseSharedMap, "Choose shared.map...");  // the data lies in a shared map: perhaps another file
  EXPECT_TRUE(large.replaceable);
  const PreviewPanel& unknown = crafted.Panels()[1];
  EXPECT_FALSE(unknown.shown());
  EXPECT_NE(unknown.reason, "");
  EXPECT_EQ(unknown.chooseSharedMap, "");  // its data is in the map: there is nothing to choose
  EXPECT_FALSE(unknown.replaceable);       // no picture can be written in a format there is not

  // The wrong shared map chosen: the refusal, and the button to choose again; then the right one.
  BitmapPreview background = s.Preview(kBackground);
  background.ChooseSharedMap(0, s.Path("shared.map"));
  for (const PreviewPanel& panel : background.Panels()) {
    EXPECT_FALSE(panel.shown());
    EXPECT_NE(panel.reason.find("not mainmenu.map"), std::string::npos) << panel.reason;
    EXPECT_EQ(panel.chooseSharedMap, "Choose mainmenu.map...");
  }
  background.ChooseSharedMap(0, s.Path("mainmenu.map"));
  for (const PreviewPanel& panel : background.Panels()) EXPECT_TRUE(panel.shown()) << panel.reason;
}

TEST(BitmapPreview, ShowsAnotherBitmapInItsPlaceAndKeepsItsOwnWhereTheOtherIsRefused) {
  MapSpec spec = SampleSpec();
  spec.tags.push_back(Bitmap("damaged", {Chunk(RawHome::Internal, MakePicture(14, 4, 4))}));
  spec.tags.back().chunkCount = 100000;  // a table far past the map's end
  Session s(spec);
  BitmapPreview preview = s.Preview(kRifle);
  EXPECT_TRUE(preview.Shows(s.w.state, s.Entry(kRifle)));
  EXPECT_FALSE(preview.Shows(s.w.state, s.Entry(kSparks)));
  preview.ShowBitmap(s.w.state, s.Entry(kSparks));
  EXPECT_EQ(preview.Title(), "Preview - " + kSparks);
  EXPECT_EQ(preview.Panels().size(), 1u);
  EXPECT_TRUE(preview.Shows(s.w.state, s.Entry(kSparks)));

  EXPECT_NE(MapErrorOf([&] { preview.ShowBitmap(s.w.state, s.Entry("damaged")); }), "no MapError");
  EXPECT_EQ(preview.Title(), "Preview - " + kSparks);
  EXPECT_EQ(preview.Panels().size(), 1u);
  EXPECT_TRUE(preview.Shows(s.w.state, s.Entry(kSparks)));
}

TEST(BitmapPreview, ALargePictureIsScaledDownInBandsAndTooLittleMemoryIsSaid) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than any limit leaves";
#else
  TempFolder folder;
  const auto map = WriteLargePictureMap(folder.path());
  MapState state;
  TakeMap(state, ReadMapFile(map.string()));
  SharedMapChoices choices;
  std::ifstream statm("/proc/self/statm");
  std::uint64_t pages = 0;
  statm >> pages;
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_AS, &before), 0);
  // Room for the raw data and a band of it decoded at a time, not for the whole decoded picture;
  // with room for less than its raw data the panel says so.
  const struct {
    std::uint64_t room;
    bool shown;
  } limits[] = {{std::uint64_t{256} << 20, true}, {std::uint64_t{16} << 20, false}};
  for (const auto& limit : limits) {
    const rlimit tight{pages * 4096 + limit.room, before.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &tight), 0);
    std::optional<BitmapPreview> preview;
    preview.emplace(state, 0, choices);
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &before), 0);
    const PreviewPanel& panel = preview->Panels()[0];
    if (limit.shown) {
      EXPECT_EQ(std::pair(panel.scaled.width, panel.scaled.height), std::pair(256, 128)) << panel.reason;
    } else {
      EXPECT_EQ(panel.reason, "There is not enough memory for this.");
    }
  }
#endif
}

TEST(BitmapPreview, APictureIsPaintedWholeItsShapeKeptOverACheckerboardWhereItLetsAnyShowThrough) {
  const auto picture = [](int width, int height, std::vector<std::uint8_t> rgba) { return DecodedPicture{width, height, std::move(rgba)}; };
  const auto pixel = [](const DecodedPicture& p, int x, int y) {
    const std::uint8_t* at = &p.rgba[static_cast<std::size_t>((y * p.width + x) * 4)];
    return std::vector<int>{at[0], at[1], at[2], at[3]};
  };
  // Opaque: enlarged texel by texel, no checkerboard, the shape kept.
  const DecodedPicture wide = PaintedPicture(picture(2, 1, {10, 20, 30, 255, 200, 100, 50, 255}), 256);
  EXPECT_EQ(std::pair(wide.width, wide.height), std::pair(256, 128));
  EXPECT_EQ(pixel(wide, 0, 0), (std::vector<int>{10, 20, 30, 255}));
  EXPECT_EQ(pixel(wide, 127, 127), (std::vector<int>{10, 20, 30, 255}));
  EXPECT_EQ(pixel(wide, 128, 0), (std::vector<int>{200, 100, 50, 255}));
  const DecodedPicture strip = PaintedPicture(picture(24, 4, std::vector<std::uint8_t>(24 * 4 * 4, 255)), 256);
  EXPECT_EQ(std::pair(strip.width, strip.height), std::pair(256, 42));
  // One texel lets the background through: squares of 8 (at 256 a side), grey and white, the
  // picture over them by its alpha; an opaque texel hides them.
  const DecodedPicture clear = PaintedPicture(picture(2, 1, {0, 0, 0, 0, 255, 0, 0, 255}), 256);
  EXPECT_EQ(pixel(clear, 0, 0), (std::vector<int>{204, 204, 204, 255}));
  EXPECT_EQ(pixel(clear, 8, 0), (std::vector<int>{255, 255, 255, 255}));
  EXPECT_EQ(pixel(clear, 8, 8), (std::vector<int>{204, 204, 204, 255}));
  EXPECT_EQ(pixel(clear, 200, 8), (std::vector<int>{255, 0, 0, 255}));
  const DecodedPicture half = PaintedPicture(picture(1, 1, {0, 0, 0, 128}), 384);
  EXPECT_EQ(pixel(half, 0, 0), (std::vector<int>{102, 102, 102, 255}));  // over grey
  EXPECT_EQ(pixel(half, 12, 0), (std::vector<int>{127, 127, 127, 255}));  // squares of 12 at 384 a side
  EXPECT_EQ(PaintedPicture({}, 256).rgba.size(), 0u);
  // A light picture (the crosshair: white, alpha 64; a pale yellow) goes over dark squares it
  // stands out from, a dark one over the light ones.
  const struct {
    std::vector<std::uint8_t> texel;
    std::vector<int> squares;  // the pixels over the first two squares
  } cases[] = {
      {{255, 255, 255, 64}, {102, 128}},
      {{0, 0, 0, 64}, {153, 191}},
      {{250, 240, 200, 128}, {146, 163}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.texel[3]);
    const DecodedPicture painted = PaintedPicture(picture(1, 1, c.texel), 256);
    EXPECT_EQ((std::vector<int>{pixel(painted, 0, 0)[1], pixel(painted, 8, 0)[1]}), c.squares);
  }
}

TEST(BitmapPreview, ReplaceAsksThenImportsSignsAndTheReloadedPreviewShowsWhatTheMapHolds) {
  Session s;
  const std::string before = s.w.MapFileBytes();
  BitmapPreview preview = s.Preview(kSparks);
  const DecodedPicture shown = preview.Panels()[0].scaled;
  s.WritePng("edited.png", 64, 32, 5);
  ScriptedPrompts prompts;
  std::string lastPicture;

  // Cancelled in the dialog, then answered No: nothing changes.
  EXPECT_TRUE(ReplaceInPreview(s.w.state, s.w.window, preview, 1, prompts, lastPicture));
  ASSERT_EQ(prompts.dialogs.size(), 1u);
  EXPECT_EQ(prompts.dialogs[0], std::pair(std::string(kPictureFilter), std::string()));
  EXPECT_TRUE(s.w.window.messages.empty());
  prompts.pictures.push_back(s.Path("edited.png"));
  s.w.window.WillAnswer(MessageAnswer::No);
  EXPECT_TRUE(ReplaceInPreview(s.w.state, s.w.window, preview, 1, prompts, lastPicture));
  EXPECT_EQ(s.w.window.messages.back(),
            "Replace the picture of bitmap " + kSparks + ", reflexive number 1, with " + s.Path("edited.png") +
                "?\n\nIt will be written as 64x32 DXT3 0 mips (2048 bytes, encoded), in place of its old data at "
                "0x00000800. The map will be resigned.");
  EXPECT_EQ(s.w.MapFileBytes(), before);

  // Yes: imported in place and signed, the dialog opening at the file chosen last.
  prompts.pictures.push_back(s.Path("edited.png"));
  s.w.window.WillAnswer(MessageAnswer::Yes);
  EXPECT_TRUE(ReplaceInPreview(s.w.state, s.w.window, preview, 1, prompts, lastPicture));
  EXPECT_EQ(prompts.dialogs.back().second, s.Path("edited.png"));
  EXPECT_EQ(lastPicture, s.Path("edited.png"));
  EXPECT_TRUE(s.w.window.messages.back().starts_with("Imported " + s.Path("edited.png") + " into Bitmap " + kSparks +
                                                     " reflexive number 1: 64x32 DXT3 0 mips"))
      << s.w.window.messages.back();
  const std::string after = s.w.MapFileBytes();
  EXPECT_NE(after, before);
  EXPECT_EQ(after.size(), before.size());
  const FileSignature signature = ReadSignature(ImageOf(after));
  EXPECT_EQ(signature.stored, signature.computed);
  EXPECT_TRUE(preview.Shows(s.w.state, s.Entry(kSparks)));
  EXPECT_TRUE(preview.Panels()[0].scaled.rgba != shown.rgba);
  MapState saved;
  TakeMap(saved, ReadMapFile(s.w.mapPath.string()));
  SharedMapChoices none;
  EXPECT_TRUE(preview.Panels()[0].scaled.rgba == BitmapPreview(saved, s.Entry(kSparks), none).Panels()[0].scaled.rgba);

  // A picture that cannot go in: refused as every refusal, the map as it was.
  WriteWholeFile(s.w.folder / "note.png", "not a picture");
  prompts.pictures.push_back(s.Path("note.png"));
  EXPECT_TRUE(ReplaceInPreview(s.w.state, s.w.window, preview, 1, prompts, lastPicture));
  EXPECT_NE(s.w.window.messages.back().find("note.png\" cannot be imported: it is not a DDS, PNG or TGA picture."),
            std::string::npos)
      << s.w.window.messages.back();
  EXPECT_TRUE(s.w.window.messages.back().ends_with("The map was not changed."));
  EXPECT_EQ(s.w.MapFileBytes(), after);

  // A preview of a map that changed since is not used to replace anything: no dialog, no question.
  s.w.Choose(kRifle, "1");
  ASSERT_EQ(s.w.Internalize(Control::Option2, s.Path("shared.map")), CommandOutcome::Done);
  const std::string internalized = s.w.MapFileBytes();
  const std::size_t dialogs = prompts.dialogs.size(), messages = s.w.window.messages.size();
  EXPECT_TRUE(ReplaceInPreview(s.w.state, s.w.window, preview, 1, prompts, lastPicture));
  ASSERT_EQ(prompts.told.size(), 1u);
  EXPECT_EQ(prompts.told[0], "This preview shows the map as it was before its last change: preview the bitmap again to "
                             "replace its pictures. The map was not changed.");
  EXPECT_EQ(prompts.dialogs.size(), dialogs);
  EXPECT_EQ(s.w.window.messages.size(), messages);
  EXPECT_EQ(s.w.MapFileBytes(), internalized);

  // Nor one whose map changes while the picture dialog is open (a window that lets the user work
  // in the main window meanwhile): no question, nothing imported.
  BitmapPreview fresh = s.Preview(kSparks);
  prompts.pictures.push_back(s.Path("edited.png"));
  prompts.whileOpen = [&] {
    s.w.Choose(kRifle, "2");
    ASSERT_EQ(s.w.Internalize(Control::Option2, s.Path("shared.map")), CommandOutcome::Done);
  };
  const std::size_t asked = s.w.window.messages.size();
  EXPECT_TRUE(ReplaceInPreview(s.w.state, s.w.window, fresh, 1, prompts, lastPicture));
  const std::string changedMeanwhile = s.w.MapFileBytes();
  EXPECT_NE(changedMeanwhile, internalized);
  EXPECT_EQ(prompts.told.size(), 2u);
  EXPECT_EQ(prompts.told.back(), prompts.told.front());
  EXPECT_EQ(s.w.window.messages.size(), asked + 1);  // the internalize's own message, no question
  EXPECT_TRUE(s.w.window.messages.back().starts_with("Done ")) << s.w.window.messages.back();
}

TEST(BitmapPreview, ReplaceNeverWritesOverASoundsBytesThatLieInsideThePicturesOldData) {
  // A sound's permutation chunk points 128 bytes into the sparks' old data: its length is not
  // known, so the bytes from there on are the sound's, and the new picture goes elsewhere.
  MapSpec spec = SampleSpec();
  spec.rawBlocks.push_back({RawHome::Internal, 4096});
  TagSpec sound = OtherTag("sound\\snow", "ugh!");
  sound.raw = {{"Permutation Chunks", spec.rawBlocks.size() - 1}};
  spec.tags.push_back(sound);
  const BuiltRawBlock owned = BuildMap(spec).rawBlocks.back();
  spec.tags[3].chunks[0].rawOffset = static_cast<std::uint32_t>(owned.position - 128);  // the sparks' only chunk
  Session s(spec);
  const std::string before = s.w.MapFileBytes();
  s.WritePng("edited.png", 64, 32);
  ScriptedPrompts prompts;
  std::string lastPicture;
  BitmapPreview preview = s.Preview(kSparks);

  prompts.pictures.push_back(s.Path("edited.png"));
  s.w.window.WillAnswer(MessageAnswer::No);
  EXPECT_TRUE(ReplaceInPreview(s.w.state, s.w.window, preview, 1, prompts, lastPicture));
  const std::string& question = s.w.window.messages.back();
  EXPECT_NE(question.find("It will be written as 64x32 DXT3 0 mips (2048 bytes, encoded), appended at 0x"), std::string::npos)
      << question;
  char old[16];
  std::snprintf(old, sizeof old, "0x%08llX", static_cast<unsigned long long>(owned.position - 128));
  EXPECT_NE(question.find(std::string("(not over its old data at ") + old +
                          ": it overlaps the raw data of sound sound\\snow, Permutation Chunks 1, whose length is not known ("),
            std::string::npos)
      << question;
  EXPECT_EQ(s.w.MapFileBytes(), before);

  prompts.pictures.push_back(s.Path("edited.png"));
  s.w.window.WillAnswer(MessageAnswer::Yes);
  EXPECT_TRUE(ReplaceInPreview(s.w.state, s.w.window, preview, 1, prompts, lastPicture));
  const std::string after = s.w.MapFileBytes();
  EXPECT_GT(after.size(), before.size());
  EXPECT_TRUE(after.substr(static_cast<std::size_t>(owned.position), owned.bytes.size()) ==
              std::string(owned.bytes.begin(), owned.bytes.end()));
}

TEST(BitmapPreview, ReplaceOffersTheResizeTheChunkNeedsAndSaysWhereTheOldDataStays) {
  Session s;
  s.MoveAway("shared.map");
  const std::string before = s.w.MapFileBytes();
  s.WritePng("odd.png", 30, 30);
  s.WritePng("wide.png", 128, 64);
  const struct {
    const char* what;
    std::string bitmap;
    std::int64_t number;
    const char* file;
    std::vector<std::string> says;
  } cases[] = {
      {"a swizzled chunk in shared.map, a picture of 30x30", kRifle, 3, "odd.png",
       {"?\n\nIts picture is 30x30, and a swizzled chunk's sides must be powers of two: it will be resized to 32x32. "
        "It will be written as 32x32 A8R8G8B8 0 mips swizzled (4096 bytes, encoded), appended at 0x",
        ". The old data stays in shared.map, which is not changed. The map will be resigned."}},
      {"a chunk in the map, a larger picture", kSparks, 1, "wide.png",
       {"?\n\nIt will be written as 128x64 DXT3 0 mips (8192 bytes, encoded), appended at 0x",
        ". The old data stays in the map, no longer used. The map will be resigned."}},
  };
  ScriptedPrompts prompts;
  std::string lastPicture;
  for (const auto& c : cases) {
    BitmapPreview preview = s.Preview(c.bitmap);
    prompts.pictures.push_back(s.Path(c.file));
    s.w.window.WillAnswer(MessageAnswer::No);
    EXPECT_TRUE(ReplaceInPreview(s.w.state, s.w.window, preview, c.number, prompts, lastPicture));
    for (const std::string& part : c.says) {
      EXPECT_NE(s.w.window.messages.back().find(part), std::string::npos) << c.what << ": " << s.w.window.messages.back();
    }
    EXPECT_EQ(s.w.MapFileBytes(), before);
  }

  // Yes: imported with the resize, and the chunks still in shared.map shown from the file chosen.
  BitmapPreview preview = s.Preview(kRifle);
  preview.ChooseSharedMap(0, s.Path("elsewhere/shared.map"));
  prompts.pictures.push_back(s.Path("odd.png"));
  s.w.window.WillAnswer(MessageAnswer::Yes);
  EXPECT_TRUE(ReplaceInPreview(s.w.state, s.w.window, preview, 3, prompts, lastPicture));
  EXPECT_TRUE(s.w.window.messages.back().starts_with("Imported " + s.Path("odd.png") + " into Bitmap " + kRifle +
                                                     " reflexive number 3: 32x32 A8R8G8B8 0 mips swizzled"))
      << s.w.window.messages.back();
  for (const std::string& message : s.w.window.messages) EXPECT_EQ(message.find("--resize"), std::string::npos) << message;
  EXPECT_NE(s.w.MapFileBytes(), before);
  for (const PreviewPanel& panel : preview.Panels()) EXPECT_TRUE(panel.shown()) << panel.caption << ": " << panel.reason;
  EXPECT_TRUE(preview.Panels()[2].caption.ends_with(" bytes in the map")) << preview.Panels()[2].caption;
}

TEST(BitmapPreview, AChunkOfASharedMapMarkedAsItsOwnIsShownFromItsOwnBytes) {
  // mainmenu.map opened as the map: its preview's location bits name mainmenu.map itself.
  TempFolder folder;
  const GameFolder game = BuildGameFolder();
  game.WriteTo(folder.path());
  MapState state;
  TakeMap(state, ReadMapFile((folder / "mainmenu.map").string()));
  SharedMapChoices choices;
  choices.MapOpened(state.mapPath());
  const BitmapPreview preview(state, *LastBitmapNamed(state.tags, "ui\\level_previews\\ascension"), choices);
  ASSERT_EQ(preview.Panels().size(), 1u);
  const PreviewPanel& panel = preview.Panels()[0];
  EXPECT_EQ(panel.caption, "Reflexive number 1: 64x64 A8R8G8B8 0 mips, 16384 bytes in the map");
  ASSERT_TRUE(panel.shown()) << panel.reason;
  EXPECT_EQ(panel.chooseSharedMap, "");
  EXPECT_TRUE(panel.scaled.rgba == PictureOf(MakePicture(PictureFormatCode::kA8R8G8B8, 64, 64), 0, 0).rgba);
}
