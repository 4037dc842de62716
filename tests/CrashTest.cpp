// Killing sablewren-cli with SIGKILL at many moments of an internalization or an import, by every way a save
// copies the old bytes: the map file is always the old map or the new one, whole, and a temporary
// file left behind names a dead process, so the next save removes it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "MapBuilder.h"
#include "PictureMaker.h"
#include "RunProgram.h"
#include "ScopedCopyWay.h"
#include "ScopedMount.h"
#include "TempFolder.h"
#include "pictures/PictureFiles.h"

using namespace sablewren;

namespace fs = std::filesystem;

namespace {

constexpr int kKills = 30;  // for each run and each way of copying

MapSpec SixtyFourMiB() {
  constexpr std::uint32_t MiB = 1u << 20;
  MapSpec spec;
  spec.tags = {Bitmap("big\\internal", {Chunk(RawHome::Internal, 56 * MiB)}),
               OtherTag("big\\scenario", "scnr", 4 * MiB),
               Bitmap("big\\a", {Chunk(RawHome::Shared, MiB), Chunk(RawHome::MainMenu, 2 * MiB)}),
               Bitmap("big\\b", {Chunk(RawHome::SinglePlayerShared, MiB + 7)})};
  return spec;
}

// Chunks with pictures for the imports, and tag data that makes the save take a while.
MapSpec PicturesOfSixtyMiB() {
  constexpr std::uint32_t MiB = 1u << 20;
  enum : std::uint16_t { A8R8G8B8 = 11, DXT5 = 16 };
  MapSpec spec;
  spec.tags = {Bitmap("big\\internal", {Chunk(RawHome::Internal, MakePicture(A8R8G8B8, 2048, 2048))}),
               OtherTag("big\\scenario", "scnr", 40 * MiB),
               Bitmap("big\\a", {Chunk(RawHome::Shared, MakePicture(DXT5, 1024, 1024))}),
               Bitmap("big\\b", {Chunk(RawHome::SinglePlayerShared, MakePicture(A8R8G8B8, 256, 256))})};
  return spec;
}

std::vector<std::string> TempFiles(const fs::path& folder) {
  std::vector<std::string> temps;
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    if (name.rfind(".big.map.sablewren-", 0) == 0) temps.push_back(name);
  }
  return temps;
}

bool Alive(pid_t pid) { return ::kill(pid, 0) == 0; }

enum class Runs { Internalize, Import };

// The runs of a kind on `map`: internalizing, or importing a 1024x1024 picture made beside it.
std::vector<std::vector<std::string>> RunsOf(Runs kind, const fs::path& map) {
  if (kind == Runs::Internalize) {
    return {
        {"internalize", map.string(), "--bitmap", "big\\a", "--chunk", "2"},
        {"internalize", map.string(), "--bitmap", "big\\a", "--chunk", "1", "--method", "proper", "--yes"},
        {"internalize", map.string(), "--all"},
    };
  }
  const KnownPicture picture = TestPicture(1024, 1024);
  const std::vector<std::uint8_t> png = EncodePng(picture.rgba, picture.width, picture.height);
  const fs::path file = map.parent_path() / "edited.png";
  WriteWholeFile(file, std::string(png.begin(), png.end()));
  return {
      {"import", map.string(), "--bitmap", "big\\a", file.string(), "--format", "DXT5", "--quality", "fast"},
      {"import", map.string(), "--bitmap", "big\\internal", file.string()},  // in place
      {"import", map.string(), "--bitmap", "big\\b", file.string(), "--method", "proper", "--yes"},
  };
}

// Each run killed at kKills moments over its span, in `folder`, the old bytes copied as `way` allows.
void KillEveryRun(const fs::path& folder, const std::string& way, Runs kind = Runs::Internalize) {
  const ScopedCopyWay chosen(way);
  const fs::path map = BuildMap(kind == Runs::Import ? PicturesOfSixtyMiB() : SixtyFourMiB()).WriteTo(folder, "big.map");
  const std::string before = ReadWholeFile(map);
  const std::vector<std::vector<std::string>> runs = RunsOf(kind, map);
  // The old map back, flushed, so that no run pays for writing out the one before.
  const auto restore = [&] {
    WriteWholeFile(map, before);
    ::sync();
  };
  for (const auto& args : runs) {
    SCOPED_TRACE(way + " " + args[0] + " " + args.back());
    // The longest of three whole runs sets the span the kills are spread over.
    std::chrono::steady_clock::duration duration{};
    for (int i = 0; i < 3; ++i) {
      restore();
      const auto start = std::chrono::steady_clock::now();
      ASSERT_EQ(RunProgram(SABLEWREN_CLI, args).status, 0);
      duration = std::max(duration, std::chrono::steady_clock::now() - start);
    }
    const std::string after = ReadWholeFile(map);
    ASSERT_NE(after, before);

    int old = 0, whole = 0, left = 0;
    for (int i = 0; i < kKills; ++i) {
      restore();
      const pid_t pid = SpawnProgram(SABLEWREN_CLI, args);
      // From the start of the run to well past its longest end.
      std::this_thread::sleep_for(duration * (i + 0.5) * 1.5 / kKills);
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);

      const std::string now = ReadWholeFile(map);
      ASSERT_TRUE(now == before || now == after) << "kill " << i << ": the map is neither the old nor the new one";
      (now == before ? old : whole)++;
      for (const std::string& temp : TempFiles(folder)) {
        const long owner = std::strtol(temp.c_str() + std::string(".big.map.sablewren-").size(), nullptr, 10);
        EXPECT_FALSE(Alive(static_cast<pid_t>(owner))) << temp;
        ++left;
      }
    }
    std::printf("%s, %s %s: of %d kills, %d left the old map and %d the new one; killed runs left %d temporary files\n",
                way.c_str(), args[0].c_str(), args.back().c_str(), kKills, old, whole, left);
    EXPECT_GT(old, 0);
    EXPECT_GT(whole, 0);

    // The next run that saves removes what the killed ones left.
    WriteWholeFile(map, before);
    ASSERT_EQ(RunProgram(SABLEWREN_CLI, args).status, 0);
    EXPECT_EQ(ReadWholeFile(map), after);
    EXPECT_TRUE(TempFiles(folder).empty());
    WriteWholeFile(map, before);
  }
}

}  // namespace

TEST(CrashSafety, KilledAtAnyMomentTheMapIsTheOldOrTheNewWhole) {
  // Where blocks cannot be shared: copied by the kernel, or read and written.
  for (const char* way : {"kernel", "user"}) {
    TempFolder folder;
    KillEveryRun(folder.path(), way);
  }
}

TEST(CrashSafety, KilledAtAnyMomentOfAnImportTheMapIsTheOldOrTheNewWhole) {
  for (const char* way : {"kernel", "user"}) {
    TempFolder folder;
    KillEveryRun(folder.path(), way, Runs::Import);
  }
}

TEST(CrashSafety, KilledAtAnyMomentOnAFileSystemThatClonesTheMapIsTheOldOrTheNewWhole) {
  TempFolder folder;
  fs::create_directory(folder / "xfs");
  const auto disk = ScopedMount::SharingBlocks(folder / "xfs");
  if (!disk->mounted()) GTEST_SKIP() << disk->whyNot();
  KillEveryRun(folder / "xfs", "clone");
}
