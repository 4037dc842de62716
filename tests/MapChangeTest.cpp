// One change of a map: every command that changes a map tells its host the same stages when it
// fails, and a dry run leaves the file, the image and the state's view as the file is.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "commands/CommandHost.h"
#include "commands/ImportChunk.h"
#include "commands/InternalizeChunk.h"
#include "commands/InternalizeClasses.h"
#include "commands/Refusal.h"
#include "commands/ResignMap.h"
#include "map/MapView.h"
#include "map/TagTable.h"
#include "pictures/PictureFiles.h"
#include "Workspace.h"

using namespace sablewren;

namespace fs = std::filesystem;

namespace {

constexpr const char* kRifle = "objects\\weapons\\rifle\\bitmaps\\rifle";

class NoProgress : public PlacementProgress {
 public:
  void Reset() override {}
  void Start(std::int64_t) override {}
  void Reached(std::int64_t) override {}
  void Finish(std::int64_t) override {}
  void Show() override {}
};

// A host that keeps the stages it is told and answers Yes; `atWorking` runs when the work begins.
class RecordingHost : public CommandHost {
 public:
  void Tell(const std::string& text) override { messages.push_back(text); }
  [[nodiscard]] CommandAnswer Ask(const std::string&) override { return CommandAnswer::Yes; }
  [[nodiscard]] std::unique_ptr<PlacementProgress> NewProgress() override { return std::make_unique<NoProgress>(); }
  void Reached(CommandStage stage) override {
    if (stage == CommandStage::ChunkPlaced) return;  // a batch's, one a placement
    stages.push_back(stage);
    if (stage == CommandStage::Working && atWorking) atWorking();
  }

  std::vector<std::string> messages;
  std::vector<CommandStage> stages;
  std::function<void()> atWorking;
};

// Another program's change to the map, a second later than what was there.
void ChangeLater(const fs::path& file) {
  std::string bytes = ReadWholeFile(file);
  bytes[0x900] = static_cast<char>(bytes[0x900] ^ 0x5A);
  const auto when = fs::last_write_time(file) + std::chrono::seconds(1);
  WriteWholeFile(file, bytes);
  fs::last_write_time(file, when);
}

std::size_t EntryNamed(const MapState& state, const std::string& name) { return *LastBitmapNamed(state.tags, name); }

// A picture of the rifle's first chunk's size, other than the one it holds.
fs::path PictureFile(const Workspace& w) { return w.folder.path() / "new.png"; }

void WritePictureFile(const Workspace& w) {
  const KnownPicture picture = TestPicture(128, 128, 9);
  const std::vector<std::uint8_t> png = EncodePng(picture.rgba, 128, 128);
  WriteWholeFile(PictureFile(w), std::string(png.begin(), png.end()));
}

std::ptrdiff_t FilesIn(const fs::path& folder) {
  return std::distance(fs::directory_iterator(folder), fs::directory_iterator());
}

struct CommandCase {
  const char* what;
  std::function<CommandOutcome(Workspace& w, CommandHost& host)> run;
};

std::vector<CommandCase> EveryCommandThatChangesAMap() {
  const auto folder = [](const Workspace& w) { return w.folder.path().string(); };
  const auto rifle = [](const Workspace& w, std::int64_t n) { return ChunkRef{EntryNamed(w.state, kRifle), n}; };
  return {
      {"internalize one chunk, non-proper",
       [=](Workspace& w, CommandHost& host) {
         return InternalizeChunk(w.state, host, rifle(w, 1), SharedSource::InFolder(folder(w)), PlacementMethod::NonProper);
       }},
      {"internalize one chunk, proper",
       [=](Workspace& w, CommandHost& host) {
         return InternalizeChunk(w.state, host, rifle(w, 1), SharedSource::InFolder(folder(w)), PlacementMethod::Proper);
       }},
      {"internalize --all",
       [=](Workspace& w, CommandHost& host) { return InternalizeAll(w.state, host, folder(w), PlacementMethod::NonProper); }},
      {"internalize --class all --all, proper",
       [=](Workspace& w, CommandHost& host) {
         RawChoice every;
         every.everyClass = true;
         return InternalizeClasses(w.state, host, folder(w), PlacementMethod::Proper, every);
       }},
      {"import one picture",
       [=](Workspace& w, CommandHost& host) {
         return ImportChunk(w.state, host, rifle(w, 1), {PictureFile(w).string(), {}}, {}).outcome;
       }},
      {"import --all",
       [=](Workspace& w, CommandHost& host) {
         ImportSettings settings;
         settings.sharedFolder = folder(w);
         const std::string file = PictureFile(w).string();
         return ImportChunks(w.state, host, {{rifle(w, 1), file, {}}, {rifle(w, 3), "", "no file"}}, settings, {}).outcome;
       }},
      {"resign",
       [](Workspace& w, CommandHost& host) {
         (void)ResignMap(w.mapPath.string(), std::chrono::milliseconds(0), host);
         return CommandOutcome::Done;
       }},
      {"resign --to",
       [](Workspace& w, CommandHost& host) {
         (void)ResignMapTo(w.mapPath.string(), std::chrono::milliseconds(0), 0x12345678, host);
         return CommandOutcome::Done;
       }},
  };
}

MapSpec UnsignedSample() {
  MapSpec spec = SampleSpec();
  spec.sign = false;  // so that resign has work to do
  return spec;
}

}  // namespace

TEST(MapChange, EveryCommandThatFailsOnceItsWorkBeganTellsTheHostWorkingThenFailedAndSavesNothing) {
  // The window's Command2 and Replace run the same commands with the window as their host.
  for (const CommandCase& c : EveryCommandThatChangesAMap()) {
    SCOPED_TRACE(c.what);
    Workspace w(UnsignedSample());
    WritePictureFile(w);
    const std::ptrdiff_t files = FilesIn(w.folder.path());
    RecordingHost host;
    std::string theirs;
    host.atWorking = [&] {
      ChangeLater(w.mapPath);
      theirs = w.MapFileBytes();
    };

    EXPECT_EQ(RunCommand(host, kMapUnchanged, [&] { return c.run(w, host); }), CommandOutcome::Refused);

    EXPECT_EQ(host.stages, (std::vector<CommandStage>{CommandStage::Working, CommandStage::Failed}));
    ASSERT_FALSE(host.messages.empty());
    EXPECT_EQ(host.messages.back(), "The map changed on disk since it was opened; nothing was saved. Open it again.");
    EXPECT_TRUE(w.MapFileBytes() == theirs);
    EXPECT_EQ(FilesIn(w.folder.path()), files) << "a file left beside the map";
  }
}

TEST(MapChange, ADryRunOfOneChunkEitherMethodLeavesTheFileTheImageAndTheViewAsTheFileIs) {
  for (const PlacementMethod method : {PlacementMethod::NonProper, PlacementMethod::Proper}) {
    SCOPED_TRACE(method == PlacementMethod::Proper ? "proper" : "non-proper");
    Workspace w(SampleSpec());
    const std::string before = w.MapFileBytes();
    RecordingHost host;
    SaveSteps dryRun;
    dryRun.dryRun = true;

    EXPECT_EQ(RunCommand(host, kMapUnchanged,
                         [&] {
                           return InternalizeChunk(w.state, host, {EntryNamed(w.state, kRifle), 1},
                                                   SharedSource::InFolder(w.folder.path().string()), method, dryRun);
                         }),
              CommandOutcome::Done)
        << host.messages.back();

    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].rfind("Would add 0x10000 bytes at ", 0), 0u) << host.messages[0];
    EXPECT_EQ(host.stages, (std::vector<CommandStage>{CommandStage::Working, CommandStage::Finished, CommandStage::MapReadAgain}));
    EXPECT_TRUE(w.MapFileBytes() == before);
    EXPECT_TRUE(AsString(w.state.mapBytes()) == before);
    const MapView file = ReadMapView(w.built.map);
    EXPECT_EQ(w.state.layout.fileSize, file.layout.fileSize);
    EXPECT_EQ(w.state.layout.indexOffset, file.layout.indexOffset);
    EXPECT_EQ(w.state.tags.tagMetaOffsets, file.tags.tagMetaOffsets);
  }
}
