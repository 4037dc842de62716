// Putting pictures into bitmap chunks.
#include "boundary/ImportChunk.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <system_error>

#include "boundary/OrderedWork.h"
#include "file/FileReason.h"
#include "file/FileSource.h"
#include "file/MapError.h"
#include "map/BitmapChunks.h"
#include "map/ImageAccess.h"
#include "map/MapFault.h"
#include "map/MapView.h"
#include "map/SharedMap.h"
#include "pictures/PictureData.h"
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

std::string ChunkName(const ChunkImported& c) { return "Bitmap " + c.bitmap + " reflexive number " + std::to_string(c.number); }

}  // namespace

std::string WhereItGoes(const ChunkImported& c) {
  switch (c.place) {
    case ChunkImported::Place::InPlace: return "in place of its old data at " + HexOffset(c.at);
    case ChunkImported::Place::Inserted: return "inserted at " + HexOffset(c.at) + ", in front of the tag index";
    case ChunkImported::Place::Appended: break;
  }
  return "appended at " + HexOffset(c.at);
}

namespace {

// The message for one chunk once the batch is saved (or would be).
std::string Message(const ChunkImported& c, bool dryRun) {
  switch (c.result) {
    case ChunkImported::Result::AlreadyHeld:
      return ChunkName(c) + " already holds the picture of " + c.file + ": it was left as it is.";
    case ChunkImported::Result::NoFile: return ChunkName(c) + " was left as it is: " + c.missing + ".";
    case ChunkImported::Result::SharedChunk:
      return ChunkName(c) + " was left as it is: it shares its chunk with a bitmap imported before it.";
    case ChunkImported::Result::Imported: break;
  }
  return std::string(dryRun ? "Would import " : "Imported ") + c.file + " into " + ChunkName(c) + ": " +
         DescribePicture(c.after) + ", " + std::to_string(c.newSize) + " bytes " +
         (c.asStored ? "as the file stores them" : "encoded") + ", " + WhereItGoes(c) + ".";
}

// A chunk of the batch as found before any change.
struct Target {
  ChunkImported report;
  LocatedChunk located;
  // A picture to read and encode: neither left out for want of a file nor for a shared chunk.
  [[nodiscard]] bool HasPicture() const { return report.result == ChunkImported::Result::Imported; }
};

// What a worker made of one item's file.
struct Prepared {
  std::optional<ImportedPicture> picture;  // none: nothing to write
  bool holdsAlready = false;               // the file shows the picture the chunk holds
};

// Whether a PNG or TGA shows exactly the picture the chunk holds in this map, to be written in
// the chunk's own format and levels: a picture extract wrote and nobody edited, which encoding
// again would only make worse (DXT) or whose stored mip levels it would replace. Read through
// `map`, a reader of the map file of its own, so that it can run beside the other workers; a
// chunk in a shared map is compared only where that shared map is found (it is never needed).
bool ShowsWhatChunkHolds(const InputPicture& input, const Target& t, const ImportSettings& settings, const FileSource& map,
                         const FileStamp& mapStamp) {
  const ChunkPicture& old = t.report.before;
  const ImportOptions& options = settings.options;
  const bool internal = t.located.rawOffset.internal();
  if (!input.rgba() || options.resize || (!internal && settings.sharedFolder.empty())) return false;
  if ((options.format && *options.format != old.format) || (options.mipmaps && *options.mipmaps != old.mipmaps)) {
    return false;
  }
  try {
    const ChunkFields fields{t.report.number, t.located.offset, t.located.rawOffset, static_cast<std::uint32_t>(t.report.oldSize)};
    const ChunkFields needed = PictureDataOf(old, fields, 0);
    const std::int64_t at = needed.rawOffset.position();
    ByteImage raw;
    if (internal) {
      if (at + needed.rawSize > map.length()) return false;
      raw = ByteImage(needed.rawSize);
      map.Read(at, raw.data(), needed.rawSize);
    } else {
      raw = ReadChunkRaw(ByteImage{}, mapStamp, needed,
                         SharedMapPath(settings.sharedFolder, SharedMapName(needed.rawOffset.location())));
    }
    const DecodedPicture shown = DecodeChunkPicture(old, raw.bytes(), 0);
    return shown.width == input.width && shown.height == input.height && shown.rgba == input.data;
  } catch (const MapError&) {
    return false;  // a picture it cannot show is no picture the file could show
  }
}

// The proper method's question was answered No.
struct Declined {};

class Batch {
 public:
  Batch(MapState& state, CommandHost& host, const ImportSettings& settings, const SaveSteps& steps)
      : state_(state), host_(host), settings_(settings), steps_(steps), edit_(state.mapBytes()),
        fileSize_(state.layout.fileSize) {}

  // Places one chunk's new data in the image (nothing saved yet).
  void Take(Target& target, ImportedPicture& imported) {
    ChunkImported& c = target.report;
    c.after = imported.picture;
    c.asStored = imported.asStored;
    c.newSize = static_cast<std::int64_t>(imported.raw.size());
    const FileOffset chunkOffset = target.located.offset;
    const FileOffset position = target.located.rawOffset.position();
    // The chunk's own data in this map, with room for the new: written over it, nothing moves.
    // (The proper method leaves no chunk's data behind the tag index, so an insert moves none;
    // data appended by this batch lies past the map as it was, where no chunk's own data is.)
    if (target.located.rawOffset.internal() && c.newSize <= c.oldSize && position + c.oldSize <= fileSize_) {
      c.place = ChunkImported::Place::InPlace;
      c.at = position;
      if (c.newSize == c.oldSize && SamePicture(c.before, c.after)) {
        state_.mapBytes().Ensure(static_cast<std::size_t>(position), imported.raw.size());
        if (std::memcmp(state_.mapBytes().data() + position, imported.raw.data(), imported.raw.size()) == 0) {
          c.result = ChunkImported::Result::AlreadyHeld;  // the very picture it holds: nothing to write
          c.after = c.before;
          return;
        }
      }
      Confirm(c);
      Begin();
      WriteFields(chunkOffset, c);
      edit_.Keep(position, c.oldSize);
      std::memcpy(edit_.image().data() + position, imported.raw.data(), imported.raw.size());
      std::memset(edit_.image().data() + position + c.newSize, 0, static_cast<std::size_t>(c.oldSize - c.newSize));
      return;
    }
    const std::string label = "reflexive number " + std::to_string(c.number);
    const ChunkPlan plan = PlanNewData(state_, chunkOffset, c.newSize, settings_.method, label, !inserts_.empty());
    c.at = plan.at;
    c.place = settings_.method == PlacementMethod::Proper ? ChunkImported::Place::Inserted : ChunkImported::Place::Appended;
    Confirm(c);
    if (settings_.method == PlacementMethod::Proper && inserts_.empty()) {
      Begin();
      if (host_.Tell(kProperQuestion, MessageButtons::YesNo) != MessageAnswer::Yes) throw Declined{};
    }
    Begin();
    PatchChunk(edit_, plan);
    WriteFields(chunkOffset, c);
    state_.layout.fileSize = plan.newFileSize;
    if (settings_.method == PlacementMethod::NonProper) {
      PlaceNonProper(edit_, plan, std::span<const std::uint8_t>(imported.raw), *host_.NewProgress());
      host_.Reached(CommandStage::ChunkPlaced);
    } else {
      state_.layout.indexOffset = plan.indexOffset + plan.paddedSize;
      inserts_.push_back(plan);
      insertedRaw_.push_back(std::move(imported.raw));
    }
  }

  // The inserts made and the map saved; false when nothing changed.
  bool Finish() {
    if (!begun_) return false;
    if (!inserts_.empty()) {
      std::size_t i = 0;
      PlaceProperTogether(edit_, inserts_, [&](const ChunkPlan&) { return RawSource(std::span<const std::uint8_t>(insertedRaw_[i++])); },
                          *host_.NewProgress());
      host_.Reached(CommandStage::ChunkPlaced);
    }
    SaveMap(state_, edit_, state_.layout.fileSize, steps_);
    return true;
  }

  void Undo() { edit_.Undo(); }
  [[nodiscard]] bool begun() const { return begun_; }

 private:
  void Confirm(const ChunkImported& c) const {
    if (settings_.confirm && !settings_.confirm(c)) throw Declined{};
  }

  void Begin() {
    if (begun_) return;
    begun_ = true;
    host_.Reached(CommandStage::Working);
  }

  void WriteFields(FileOffset chunkOffset, const ChunkImported& c) {
    edit_.Store4Value(chunkOffset + BitmapChunk::kRawSize, c.newSize);
    WriteChunkPicture(edit_, chunkOffset, c.before, c.after);
  }

  MapState& state_;
  CommandHost& host_;
  const ImportSettings& settings_;
  const SaveSteps& steps_;
  ImageEdit edit_;  // undoes every change unless the save went through
  std::int64_t fileSize_;  // of the map as it was read
  bool begun_ = false;
  std::vector<ChunkPlan> inserts_;
  std::vector<std::vector<std::uint8_t>> insertedRaw_;
};

// Every item located and its picture read before any change; a chunk that an earlier item already
// has is left out.
std::vector<Target> FindTargets(const MapState& state, const std::vector<ImportItem>& items, bool batch) {
  std::vector<Target> targets;
  targets.reserve(items.size());
  std::set<FileOffset> seen;
  for (const ImportItem& item : items) {
    Target t;
    ChunkImported& c = t.report;
    c.bitmap = state.tags.tagNames[item.chunk.entry + 1];
    c.number = item.chunk.number;
    c.file = item.file;
    try {
      t.located = LocateChunk(state, item.chunk, "reflexive number " + std::to_string(item.chunk.number) + " of the bitmap");
    } catch (const MapError& e) {
      if (!batch) throw;
      throw MapError("Bitmap " + c.bitmap + ": " + e.what());
    }
    c.before = c.after = ReadChunkPicture(state.mapBytes(), t.located.offset);
    c.oldSize = Load4Value(state.mapBytes(), t.located.offset + BitmapChunk::kRawSize);
    if (!item.missing.empty()) {
      c.result = ChunkImported::Result::NoFile;
      c.missing = item.missing;
    } else if (!seen.insert(t.located.offset).second) {
      c.result = ChunkImported::Result::SharedChunk;
    }
    targets.push_back(std::move(t));
  }
  return targets;
}

// `step` run; in a batch, a refusal names the chunk it came from (the picture's own refusals name
// the file), keeping its note on what stays.
template <class Step>
void NamingTheChunk(const Target& t, bool batch, Step step) {
  try {
    step();
  } catch (const MapError& e) {
    if (!batch) throw;
    throw MapError("Bitmap " + t.report.bitmap + ", reflexive number " + std::to_string(t.report.number) + ": " + e.what(),
                   e.saysWhatStays());
  }
}

ImportReport ImportInto(MapState& state, CommandHost& host, const std::vector<ImportItem>& items,
                        const ImportSettings& settings, const SaveSteps& steps, bool batch) {
  CheckSaveSteps(state, steps);
  std::vector<Target> targets = FindTargets(state, items, batch);
  // The map file as a reader of its own, for the workers: the one this state read, else a refusal.
  const auto mapSource = FileSource::Open(state.mapPath());
  if (mapSource->stamp() != state.mapStamp()) throw MapChangedOnDisk();
  const FileStamp mapStamp = state.mapStamp();
  ImportReport report;
  bool saved = false;
  {
    Batch work(state, host, settings, steps);
    try {
      // Only reading and encoding run on the workers: they touch no map.
      // The threads go to the pictures while there are more of them, else into each picture.
      const unsigned workers = WorkersFor(settings.workers);
      const auto pictures = static_cast<unsigned>(
          std::max<std::ptrdiff_t>(std::count_if(targets.begin(), targets.end(), [](const Target& t) { return t.HasPicture(); }), 1));
      ImportOptions options = settings.options;
      options.encodeWorkers = std::max(workers / pictures, 1u);
      RunInOrder<Prepared>(
          targets.size(), std::min(workers, pictures),
          [&](std::size_t i) {
            const Target& t = targets[i];
            Prepared prepared;
            if (!t.HasPicture()) return prepared;
            NamingTheChunk(t, batch, [&] {
              const InputPicture input = ReadPictureFile(ReadPictureBytes(t.report.file), t.report.file);
              prepared.holdsAlready = ShowsWhatChunkHolds(input, t, settings, *mapSource, mapStamp);
              if (!prepared.holdsAlready) {
                prepared.picture = PrepareImport(input, t.report.before, options, t.report.file);
              }
            });
            return prepared;
          },
          [&](std::size_t i, Prepared& prepared) {
            Target& t = targets[i];
            if (prepared.holdsAlready) t.report.result = ChunkImported::Result::AlreadyHeld;
            if (prepared.picture) NamingTheChunk(t, batch, [&] { work.Take(t, *prepared.picture); });
          },
          settings.threads);
      saved = work.Finish();
      if (saved) host.Reached(CommandStage::Finished);
    } catch (const Declined&) {
      work.Undo();
      ReadMapViewAgain(state);
      host.Reached(CommandStage::MapReadAgain);
      report.outcome = CommandOutcome::Declined;
      return report;
    } catch (...) {  // a refusal, too little memory, anything: the image and the view as they were
      const bool begun = work.begun();
      work.Undo();
      ReadMapViewAgain(state);
      if (begun) host.Reached(CommandStage::Failed);
      host.Reached(CommandStage::MapReadAgain);
      throw;
    }
  }
  ReadMapViewAgain(state);  // the saved map, or after a dry run the map as it was
  host.Reached(CommandStage::MapReadAgain);
  for (Target& t : targets) {
    host.Tell(Message(t.report, steps.dryRun), MessageButtons::Ok);
    report.chunks.push_back(std::move(t.report));
  }
  report.outcome = saved ? CommandOutcome::Done : CommandOutcome::NothingChanged;
  return report;
}

}  // namespace

ImportReport ImportChunk(MapState& state, CommandHost& host, const ChunkRef& chunk, const ImportRequest& request,
                         const SaveSteps& steps) {
  return ImportInto(state, host, {ImportItem{chunk, request.file, {}}}, request.settings, steps, false);
}

ImportReport ImportChunks(MapState& state, CommandHost& host, const std::vector<ImportItem>& items,
                          const ImportSettings& settings, const SaveSteps& steps) {
  return ImportInto(state, host, items, settings, steps, true);
}

}  // namespace sablewren
