// Putting a picture into a bitmap chunk.
#include "boundary/ImportChunk.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "file/FileReason.h"
#include "file/FileSource.h"
#include "file/MapError.h"
#include "map/BitmapChunks.h"
#include "map/ImageAccess.h"
#include "map/MapFault.h"
#include "map/MapView.h"
#include "pictures/ChunkPicture.h"
#include "pictures/PictureFormat.h"
#include "pictures/PictureInput.h"

namespace sablewren {

namespace {

// A picture file is at most this long: a 4096x4096 A8R8G8B8 cube map with its chains and more.
constexpr std::int64_t kLargestPictureFile = std::int64_t{1} << 30;

std::vector<std::uint8_t> ReadPictureBytes(const std::string& path) {
  RequireRegularFile(path);
  std::error_code ec;
  const auto length = std::filesystem::file_size(PathFromUtf8(path), ec);
  if (!ec && length > static_cast<std::uintmax_t>(kLargestPictureFile)) {
    ThrowCannotRead(path, "it is larger than any picture a chunk can hold");
  }
  const auto source = FileSource::Open(path);  // refuses an empty file too
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(source->length()));
  source->Read(0, bytes.data(), source->length());
  return bytes;
}

bool SamePicture(const ChunkPicture& a, const ChunkPicture& b) {
  return a.width == b.width && a.height == b.height && a.depth == b.depth && a.type == b.type && a.format == b.format &&
         a.flags == b.flags && a.mipmaps == b.mipmaps;
}

std::string Where(bool inPlace, const ChunkPlan& plan) {
  if (inPlace) return "in place of its old data at " + HexOffset(plan.at);
  return plan.method == PlacementMethod::Proper ? "inserted at " + HexOffset(plan.at) + ", in front of the tag index"
                                                : "appended at " + HexOffset(plan.at);
}

}  // namespace

CommandOutcome ImportChunk(MapState& state, CommandHost& host, const ChunkRef& chunk, const ImportRequest& request,
                           const SaveSteps& steps) {
  CheckSaveSteps(state, steps);
  const std::string label = "reflexive number " + std::to_string(chunk.number);
  const LocatedChunk located = LocateChunk(state, chunk, label + " of the bitmap");
  const ChunkPicture old = ReadChunkPicture(state.mapBytes(), located.offset);
  const ImportedPicture imported =
      PrepareImport(ReadPictureFile(ReadPictureBytes(request.file), request.file), old, request.options, request.file);
  const auto newSize = static_cast<std::int64_t>(imported.raw.size());
  const std::int64_t oldSize = Load4Value(state.mapBytes(), located.offset + BitmapChunk::kRawSize);
  // The chunk's own data in this map, with room for the new: written over it, nothing moves.
  const bool inPlace = located.rawOffset.internal() && newSize <= oldSize &&
                       located.rawOffset.position() + oldSize <= state.layout.fileSize;
  ChunkPlan plan = inPlace ? ChunkPlan{} : PlanNewData(state, located.offset, newSize, request.method, label);
  if (inPlace) {
    plan.chunkOffset = located.offset;
    plan.at = located.rawOffset.position();
    plan.rawSize = newSize;
    plan.fileSize = plan.newFileSize = state.layout.fileSize;
  }
  const std::string bitmap = state.tags.tagNames[chunk.entry + 1];
  if (inPlace && newSize == oldSize && SamePicture(old, imported.picture)) {
    state.mapBytes().Ensure(static_cast<std::size_t>(plan.at), imported.raw.size());
    if (std::memcmp(state.mapBytes().data() + plan.at, imported.raw.data(), imported.raw.size()) == 0) {
      // The very picture the chunk holds (a file extract wrote, unchanged): nothing to write.
      host.Tell("Bitmap " + bitmap + " reflexive number " + std::to_string(chunk.number) + " already holds the picture of " +
                    request.file + ": the map was not changed.",
                MessageButtons::Ok);
      return CommandOutcome::NothingChanged;
    }
  }
  const std::string what = "Bitmap " + bitmap + " reflexive number " + std::to_string(chunk.number) + ": " +
                           DescribePicture(imported.picture) + ", " + std::to_string(newSize) + " bytes " +
                           (imported.asStored ? "as the file stores them" : "encoded") + ", " + Where(inPlace, plan);
  host.Reached(CommandStage::Working);
  if (!inPlace && request.method == PlacementMethod::Proper &&
      host.Tell(kProperQuestion, MessageButtons::YesNo) != MessageAnswer::Yes) {
    ReadMapViewAgain(state);
    host.Reached(CommandStage::MapReadAgain);
    return CommandOutcome::Declined;
  }
  {
    ImageEdit edit(state.mapBytes());  // undoes every change unless the save went through
    try {
      PatchChunk(edit, plan);
      edit.Store4Value(located.offset + BitmapChunk::kRawSize, newSize);
      WriteChunkPicture(edit, located.offset, old, imported.picture);
      if (inPlace) {
        edit.Keep(plan.at, oldSize);
        std::memcpy(edit.image().data() + plan.at, imported.raw.data(), imported.raw.size());
        std::memset(edit.image().data() + plan.at + newSize, 0, static_cast<std::size_t>(oldSize - newSize));
      } else if (request.method == PlacementMethod::NonProper) {
        PlaceNonProper(edit, plan, imported.raw, *host.NewProgress());
      } else {
        PlaceProper(edit, plan, imported.raw, *host.NewProgress());
      }
      SaveMap(state, edit, plan.newFileSize, steps);
      host.Tell(steps.dryRun ? "Would import " + request.file + " into " + what + "." : "Imported " + request.file + " into " + what + ".",
                MessageButtons::Ok);
      host.Reached(CommandStage::Finished);
    } catch (...) {
      host.Reached(CommandStage::Failed);
      throw;
    }
  }
  ReadMapViewAgain(state);
  host.Reached(CommandStage::MapReadAgain);
  return CommandOutcome::Done;
}

}  // namespace sablewren
