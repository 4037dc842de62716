// libFuzzer target: any bytes as a map file, through extracting every chunk's picture, opening it,
// choosing each bitmap and chunk, the internalize command with both methods, the batch, and the
// raw data of every class listed, checked and internalized with both methods, on a window that
// answers everything.
// Every input must end in success or a clear refusal: a crash, a sanitizer report or an
// unexpected exception (reported by the core as "An unexpected error") stops the fuzzer.
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "map/BitmapChunks.h"
#include "pictures/PictureData.h"
#include "FuzzWindow.h"
#include "MapBuilder.h"
#include "file/MapError.h"
#include "map/MapState.h"
#include "map/MapView.h"
#include "map/SharedMap.h"
#include "map/TagTable.h"
#include "commands/InternalizeClasses.h"
#include "commands/InternalizeClasses.h"
#include "commands/MapReports.h"
#include "commands/Refusal.h"
#include "form/WindowEvents.h"
#include "form/WindowHost.h"

using namespace sablewren;

namespace fs = std::filesystem;

namespace {

// A folder on a memory file system (the saves sync, which is instant there) holding the sample's
// shared maps, so that the seeds' chunks really internalize.
const fs::path& Folder() {
  static const fs::path folder = [] {
    const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    // Fuzzing jobs end with _Exit, past any cleanup: remove the folders of jobs that are gone.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(base, ec)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("sablewren-fuzz-", 0) != 0) continue;
      const long pid = std::strtol(name.c_str() + 15, nullptr, 10);
      if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) fs::remove_all(entry.path(), ec);
    }
    const fs::path f = base / ("sablewren-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(f);
    BuildMap(SampleSpec()).WriteTo(f, "sample.map");
    // The raw sample's shared maps hold the sample's chunks where they were, and its other classes' blocks behind them.
    BuildMap(RawSampleSpec()).WriteTo(f, "rawsample.map");
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(Folder(), ec);
    });
    return f;
  }();
  return folder;
}

void WriteMap(const fs::path& path, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Opens the input afresh; false when it is refused.
bool Open(MapState& state, FuzzWindow& window, const fs::path& map, const std::uint8_t* data, std::size_t size) {
  WriteMap(map, data, size);
  window.mapFile = map.string();
  WindowLoad(state, window);
  return ClickCommand1(state, window) == CommandOutcome::Done;
}

// Every chunk's picture extracted to memory, as PNG and as DDS: a refusal is the one way to fail.
void ExtractEveryChunk(const fs::path& map) {
  OpenedMap opened;
  try {
    opened = ReadMapFile(map.string());
  } catch (const MapError&) {
    return;
  }
  const TagTable& tags = opened.view.tags;
  for (const std::size_t entry : BitmapEntries(tags, opened.view.layout.tagCount)) {
    try {
      for (const ChunkFields& chunk : ReadChunkTable(opened.file.image(), tags.tagMetaOffsets[entry], opened.view.layout.metaMagic)) {
        try {
          const ChunkPicture picture = ReadChunkPicture(opened.file.image(), chunk.offset);
          const ByteImage raw = ReadChunkRaw(opened.file.image(), opened.file.stamp(), chunk,
                                             SharedMapPath(Folder().string(), SharedMapName(chunk.rawOffset.location())));
          (void)ChunkDds(picture, raw.bytes());
          (void)ChunkPng(picture, raw.bytes(), picture.mipmaps % 3);
        } catch (const MapError&) {
        }
      }
    } catch (const MapError&) {
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path map = Folder() / "fuzz.map";
  WriteMap(map, data, size);
  ExtractEveryChunk(map);
  // Listed and checked: a refusal is the one way to fail.
  try {
    (void)ListRaw(map.string());
  } catch (const MapError&) {
  }
  try {
    (void)CheckMapFile(map.string(), Folder().string());
  } catch (const MapError&) {
  }
  for (bool proper : {false, true}) {
    MapState state;
    FuzzWindow window;
    if (!Open(state, window, map, data, size)) return 0;
    for (std::size_t i = 0; i < window.list1.size() && i < 4; ++i) {
      window.list1Selected = static_cast<long>(i);
      if (ClickList1(state, window) != CommandOutcome::Done) continue;
      for (std::size_t n = 0; n < window.combo1.size() && n < 3; ++n) {
        if (window.list1Selected < 0) window.list1Selected = static_cast<long>(i < window.list1.size() ? i : 0);
        window.combo1Selected = static_cast<long>(n);
        (void)ClickCombo1(state, window);
        window.option1 = proper;
        window.sharedFile = (Folder() / (state.sharedName.empty() ? "shared.map" : state.sharedName)).string();
        (void)ClickCommand2(state, window);
        if (window.list1.empty()) break;
        window.list1Selected = static_cast<long>(i < window.list1.size() ? i : 0);
        if (ClickList1(state, window) != CommandOutcome::Done) break;
      }
    }
    MapState batch;
    FuzzWindow batchWindow;
    if (Open(batch, batchWindow, map, data, size)) {
      WindowHost host(batch, batchWindow);
      (void)RunCommand(host, kMapUnchanged, [&] {
        return InternalizeAll(batch, host, Folder().string(), proper ? PlacementMethod::Proper : PlacementMethod::NonProper);
      });
    }
    MapState classes;
    FuzzWindow classesWindow;
    if (Open(classes, classesWindow, map, data, size)) {
      WindowHost host(classes, classesWindow);
      (void)RunCommand(host, kMapUnchanged, [&] {
        RawChoice every;
        every.everyClass = true;
        return InternalizeClasses(classes, host, Folder().string(), proper ? PlacementMethod::Proper : PlacementMethod::NonProper,
                                  every);
      });
    }
  }
  return 0;
}
