// preview-memory MAP BITMAP [--decode-only]: the peak memory of the window's preview of BITMAP
// (offscreen, every chunk shown), or with --decode-only of its chunks' full pictures decoded
// alone, printed in MiB.
#include <sys/resource.h>

#include <QApplication>

#include <cstdio>
#include <exception>
#include <string>

#include "form/SharedMapChoices.h"
#include "map/BitmapChunks.h"
#include "map/MapView.h"
#include "map/SharedMap.h"
#include "map/TagTable.h"
#include "pictures/PictureData.h"
#include "window/PreviewWindow.h"
#include "window/Prompter.h"

using namespace sablewren;

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: preview-memory MAP BITMAP [--decode-only]\n");
    return 2;
  }
  // Qt picks its platform plugin while QApplication is constructed, so this must be set first; the
  // run then needs no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  try {
    MapState state;
    TakeMap(state, ReadMapFile(argv[1]));
    const auto entry = LastBitmapNamed(state.tags, argv[2]);
    // Both branches below dereference entry, so an unknown name has to end here, with status 1.
    if (!entry) throw std::runtime_error(std::string("no bitmap ") + argv[2]);
    if (argc > 3 && std::string(argv[3]) == "--decode-only") {
      for (const ChunkFields& fields : ReadChunkTable(state.mapBytes(), state.tags.tagMetaOffsets[*entry], state.layout.metaMagic)) {
        const ChunkPicture picture = ReadChunkPicture(state.mapBytes(), fields.offset);
        const ChunkFields needed = PictureDataOf(picture, fields, 0);
        const ByteImage raw = ReadChunkRaw(state.mapBytes(), state.mapStamp(), needed,
                                           SharedMapPath(SharedMapFolder(argv[1]), SharedMapName(needed.rawOffset.location())));
        // The raw bytes and the decoded picture are freed on each pass, so the peak follows the
        // largest chunk, not the sum of them.
        const DecodedPicture decoded = DecodeChunkPicture(picture, raw.bytes(), 0);
        std::fprintf(stderr, "decoded %dx%d\n", decoded.width, decoded.height);
      }
    } else {
      QtPrompter prompter;
      SharedMapChoices choices;
      // Declared after the prompter and the choices, so it is destroyed before them.
      PreviewWindow preview(nullptr, state, *entry, prompter, choices);
      preview.show();
      // There is no exec(): one pass handles the events pending after show(), then the window is
      // destroyed.
      QApplication::processEvents();
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "preview-memory: %s\n", e.what());
    return 1;
  }
  // The peak is a high-water mark of the whole process, so it still counts what was freed above,
  // and Qt and the map too. Linux gives it in KiB: 204800 prints as 200.0.
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  std::printf("%.1f\n", static_cast<double>(usage.ru_maxrss) / 1024);
  return 0;
}
