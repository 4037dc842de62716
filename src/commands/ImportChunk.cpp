// Putting pictures into bitmap chunks.
#include "commands/ImportChunk.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <filesystem>
#include <set>
#include <string_view>
#include <system_error>

#include "commands/OrderedWork.h"
#include "commands/SharedChunkRule.h"
#include "file/AtomicFile.h"
#include "internalize/Placer.h"
#include "file/FileReason.h"
#include "file/FileSource.h"
#include "file/MapError.h"
#include "map/BitmapChunks.h"
#include "map/ImageAccess.h"
#include "map/MapFault.h"
#include "map/MapView.h"
#include "map/OwnedBytes.h"
#include "map/SharedMap.h"
#include "pictures/PictureData.h"
#include "pictures/PictureFormat.h"
#include "pictures/PictureInput.h"
#include "pictures/StoredRaw.h"

namespace sablewren {

namespace {

// Whether two chunks' fields lay out the same picture. The compressed flag (0x2) and a DXT
// chunk's swizzled flag lay out nothing (the format does), and an import sets them as the format
// says: a chunk whose flags disagree with its format still holds the picture its data shows.
bool SamePicture(const ChunkPicture& a, const ChunkPicture& b) {
  constexpr std::uint16_t kSetByTheFormat = 0x2 | 0x8;
  const FormatInfo* format = FindFormat(a.format);
  const bool blocks = format != nullptr && format->blocks;  // never swizzled, whatever the flag
  return a.width == b.width && a.height == b.height && a.depth == b.depth && a.type == b.type && a.format == b.format &&
         (a.flags & ~kSetByTheFormat) == (b.flags & ~kSetByTheFormat) && (blocks || a.swizzled() == b.swizzled()) &&
         a.mipmaps == b.mipmaps;
}

std::string ChunkName(const ChunkImported& c) { return "Bitmap " + c.bitmap + " reflexive number " + std::to_string(c.number); }

}  // namespace

std::string WhereItGoes(const ChunkImported& c) {
  std::string where;
  switch (c.place) {
    case ChunkImported::Place::InPlace: return "in place of its old data at " + HexOffset(c.at);
    case ChunkImported::Place::Inserted: where = "inserted at " + HexOffset(c.at) + ", in front of the tag index"; break;
    case ChunkImported::Place::Appended: where = "appended at " + HexOffset(c.at); break;
  }
  if (!c.notInPlace.empty()) where += " (not over its old data at " + HexOffset(c.oldPosition) + ": " + c.notInPlace + ")";
  return where;
}

std::string HowItIsMade(const ChunkImported& c) {
  if (c.asStored) return "as the file stores them";
  return c.decodedFrom.empty() ? "encoded" : "decoded from " + c.decodedFrom + " and encoded";
}

namespace {

// The message for one chunk once the batch is saved (or would be).
std::string Message(const ChunkImported& c, bool dryRun, const std::string& uncomparedHint) {
  switch (c.result) {
    case ChunkImported::Result::AlreadyHeld:
      return ChunkName(c) + " already holds the picture of " + c.file + ": it was left as it is.";
    case ChunkImported::Result::NoFile: return ChunkName(c) + " was left as it is: " + c.missing + ".";
    case ChunkImported::Result::SharedChunk:
      return ChunkName(c) + " was left as it is: it shares its chunk with a bitmap imported before it.";
    case ChunkImported::Result::Uncompared:
      return ChunkName(c) + " was left as it is: whether " + c.file + " shows another picture than the one it holds " +
             "cannot be told, as " + c.missing + " is not there to read it from" + uncomparedHint + ".";
    case ChunkImported::Result::Imported: break;
  }
  return std::string(dryRun ? "Would import " : "Imported ") + c.file + " into " + ChunkName(c) + ": " +
         DescribePicture(c.after) + ", " + std::to_string(c.newSize) + " bytes " +
         HowItIsMade(c) + ", " + WhereItGoes(c) + ".";
}

// A chunk of the batch as found before any change.
struct Target {
  ChunkImported report;
  LocatedChunk located;
  // Not empty: the chunk's data is a shared map's own, and this says why its layout is kept.
  std::string keptFor;
  // A picture to read and encode: neither left out for want of a file nor for a shared chunk.
  [[nodiscard]] bool HasPicture() const { return report.result == ChunkImported::Result::Imported; }
};

// What a worker made of one item's file.
struct Prepared {
  std::optional<ImportedPicture> picture;  // none: nothing to write
  bool holdsAlready = false;               // the file shows the picture the chunk holds
  bool uncompared = false;                 // it could not be told whether it does (its shared map missing)
};

// The picture a chunk holds now, read to be compared with a file's: from the map file (a reader
// of its own, so that it can run beside the other workers) or from the shared map where that is
// found. `missing`: its shared map is not there to read, so no comparison can be made.
struct HeldPicture {
  std::optional<ByteImage> raw;  // none: it cannot be read, or holds no picture
  bool missing = false;
};

HeldPicture ReadHeldPicture(const Target& t, const ImportSettings& settings, const FileSource& map, const FileStamp& mapStamp) {
  HeldPicture held;
  const RawOffset rawOffset = t.located.rawOffset;
  std::string sharedPath;
  if (!rawOffset.internal()) {
    sharedPath = settings.sharedFolder.empty() ? "" : SharedMapPath(settings.sharedFolder, SharedMapName(rawOffset.location()));
    std::error_code ec;
    if (sharedPath.empty() || !std::filesystem::exists(PathFromUtf8(sharedPath), ec)) {
      held.missing = true;
      return held;
    }
  }
  try {
    const ChunkFields fields{t.report.number, t.located.offset, rawOffset, static_cast<std::uint32_t>(t.report.oldSize),
                             t.report.before.kind};
    const ChunkFields needed = PictureDataOf(t.report.before, fields, std::nullopt);
    if (rawOffset.internal()) {
      const std::int64_t at = needed.rawOffset.position();
      if (at + needed.rawSize > map.length()) return held;
      ByteImage raw(needed.rawSize);
      map.Read(at, raw.data(), needed.rawSize);
      held.raw = std::move(raw);
    } else {
      held.raw = ReadChunkRaw(ByteImage{}, mapStamp, needed, sharedPath);
    }
  } catch (const MapError&) {
    // A picture it cannot show is no picture a file could show.
  }
  return held;
}

// Whether a PNG or TGA is to be compared with the picture the chunk holds, to be written in the
// chunk's own format and levels: a picture extract wrote and nobody edited, which encoding again
// would only make worse (DXT) or whose stored mip levels it would replace.
bool ComparesWithHeld(const InputPicture& input, const Target& t, const ImportOptions& options) {
  const ChunkPicture& old = t.report.before;
  return input.rgba() && !options.resize && (!options.format || *options.format == old.format) &&
         (!options.mipmaps || *options.mipmaps == old.mipmaps);
}

// Whether the RGBA picture of a PNG or TGA is the held picture decoded.
bool ShowsHeld(const InputPicture& input, const Target& t, const ByteImage& held) {
  try {
    const DecodedPicture shown = DecodeChunkPicture(t.report.before, held.bytes(), 0);
    return shown.width == input.width && shown.height == input.height && shown.rgba == input.data;
  } catch (const MapError&) {
    return false;
  }
}

// The proper method's question was answered No.
struct Declined {};

// The pictures placed as one batch of placements in the change.
class Batch {
 public:
  Batch(MapState& state, CommandHost& host, const ImportSettings& settings, MapChange& change)
      : state_(state), host_(host), settings_(settings), change_(change), edit_(change.edit()),
        placer_(state, change.edit(), change.layout(), change.shifts(), settings.method),
        owners_(OwnedBytes::Of(state.mapBytes(), state.layout, state.tags)) {}

  // Decides where one chunk's new data goes and writes the chunk's fields in the image; the data
  // goes to the scratch file at once, and into the map when the batch is placed (Finish), so that
  // memory holds no picture beyond the one being taken.
  void Take(Target& target, ImportedPicture& imported) {
    ChunkImported& c = target.report;
    c.after = imported.picture;
    c.asStored = imported.asStored;
    c.decodedFrom = imported.decodedFrom;
    c.newSize = static_cast<std::int64_t>(imported.raw.size());
    const FileOffset chunkOffset = target.located.offset;
    const FileOffset position = target.located.rawOffset.position();
    // Written over the chunk's old data only where it has room for the new and nothing else
    // points at those bytes (data appended by this batch lies past the map as it was).
    if (!target.keptFor.empty()) return TakeKept(target, imported);
    if (target.located.rawOffset.internal()) {
      if (c.newSize > c.oldSize) {
        c.notInPlace = "it is " + std::to_string(c.newSize) + " bytes, more than the " + std::to_string(c.oldSize) + " it held";
      } else if (auto why = owners_.WhyNotItsAlone(chunkOffset, position, c.oldSize)) {
        c.notInPlace = std::move(*why);
      } else {
        c.place = ChunkImported::Place::InPlace;
        c.at = position;
        Confirm(c);
        change_.Begin();
        WriteFields(chunkOffset, c);
        placer_.KeepInPlace(chunkOffset, position, c.newSize, c.oldSize, FromScratch(Keep(imported)));
        return;
      }
    }
    const std::string label = "reflexive number " + std::to_string(c.number);
    const std::size_t slot = froms_.size();
    const ChunkPlan plan = placer_.PlanNew(chunkOffset, c.newSize, label, FromScratch(slot));
    c.at = plan.at;
    c.place = settings_.method == PlacementMethod::Proper ? ChunkImported::Place::Inserted : ChunkImported::Place::Appended;
    Confirm(c);
    if (settings_.method == PlacementMethod::Proper && !asked_) {
      asked_ = true;
      change_.Begin();
      if (host_.Ask(kProperQuestion) != CommandAnswer::Yes) throw Declined{};
    }
    change_.Begin();
    placer_.Repoint(plan, chunkOffset + BitmapChunk::kRawOffset, chunkOffset);
    WriteFields(chunkOffset, c);
    (void)Keep(imported);
  }

  // A shared map's own chunk: its new data, which keeps the chunk's layout, over its old data
  // alone, its raw size as the maps that read it hold it (the new data's zero padding past it
  // dropped).
  void TakeKept(Target& target, ImportedPicture& imported) {
    ChunkImported& c = target.report;
    const FileOffset chunkOffset = target.located.offset;
    const FileOffset position = target.located.rawOffset.position();
    std::string whyNot;
    if (c.newSize > c.oldSize) {
      if (std::any_of(imported.raw.begin() + c.oldSize, imported.raw.end(), [](std::uint8_t b) { return b != 0; })) {
        whyNot = "it is " + std::to_string(c.newSize) + " bytes, more than the " + std::to_string(c.oldSize) + " it held";
      } else {
        imported.raw.resize(static_cast<std::size_t>(c.oldSize));
        c.newSize = c.oldSize;
      }
    }
    if (whyNot.empty()) {
      if (auto why = owners_.WhyNotItsAlone(chunkOffset, position, c.oldSize)) whyNot = std::move(*why);
    }
    if (!whyNot.empty()) throw MapError(ChunkName(c) + ": " + SharedChunkRule::NotInPlace(whyNot, target.keptFor) + ".");
    c.place = ChunkImported::Place::InPlace;
    c.at = position;
    Confirm(c);
    change_.Begin();
    WriteChunkPicture(edit_, chunkOffset, c.before, c.after);
    // On the Xbox the kept layout fixes the picture's bytes, and bytes the chunk claims past them
    // may be what another map reads there (a level's model data): they stay. A PC stream is
    // padded with zeros to the raw size every reader holds.
    const std::int64_t cleared = state_.layout.kind == MapKind::Pc ? c.oldSize : c.newSize;
    placer_.KeepInPlace(chunkOffset, position, c.newSize, cleared, FromScratch(Keep(imported)));
  }

  // The new data placed; false when nothing changed. A dry run places nothing: it wrote nothing
  // aside either.
  bool Finish() {
    if (!change_.begun()) return false;
    if (!change_.dryRun()) {
      placer_.Place([this] { return host_.NewProgress(); }, [this] { host_.Reached(CommandStage::ChunkPlaced); });
    }
    return true;
  }

 private:
  // One chunk's new data, kept in the scratch file until the batch is placed: its slot.
  std::size_t Keep(ImportedPicture& imported) {
    std::int64_t from = 0;
    if (!change_.dryRun()) {  // a dry run writes nothing, not even aside
      if (!scratch_) scratch_ = ScratchFile::Make(PathFromUtf8(state_.mapPath()), state_.mapPath());
      from = scratch_->Append(imported.raw);
    }
    std::vector<std::uint8_t>().swap(imported.raw);
    froms_.push_back(from);
    return froms_.size() - 1;
  }

  // The data of `slot`, read from the scratch file by the save.
  std::function<RawSource()> FromScratch(std::size_t slot) {
    return [this, slot] { return RawSource(scratch_->AsOtherFile(), froms_[slot]); };
  }

  void Confirm(const ChunkImported& c) const {
    if (settings_.confirm && !settings_.confirm(c)) throw Declined{};
  }

  void WriteFields(FileOffset chunkOffset, const ChunkImported& c) {
    edit_.Store4Value(chunkOffset + BitmapChunk::kRawSize, c.newSize);
    WriteChunkPicture(edit_, chunkOffset, c.before, c.after);
  }

  MapState& state_;
  CommandHost& host_;
  const ImportSettings& settings_;
  MapChange& change_;
  ImageEdit& edit_;  // the change's
  Placer placer_;
  const OwnedBytes owners_;  // of the map as it was read
  bool asked_ = false;       // the proper method's question
  std::optional<ScratchFile> scratch_;
  std::vector<std::int64_t> froms_;  // each kept chunk's data in the scratch file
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
    c.bitmap = state.tags.NameOf(item.chunk.entry);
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
    c.oldPosition = t.located.rawOffset.position();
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
// the file; one that names the chunk already is left as it is), keeping its note on what stays.
template <class Step>
void NamingTheChunk(const Target& t, bool batch, Step step) {
  try {
    step();
  } catch (const MapError& e) {
    if (!batch || std::string_view(e.what()).starts_with(ChunkName(t.report) + ":")) throw;
    throw MapError("Bitmap " + t.report.bitmap + ", reflexive number " + std::to_string(t.report.number) + ": " + e.what(),
                   e.saysWhatStays());
  }
}

ImportReport ImportInto(MapState& state, CommandHost& host, const std::vector<ImportItem>& items,
                        const ImportSettings& settings, const SaveSteps& steps, bool batch) {
  MapChange change(state, host, steps);
  std::vector<Target> targets = FindTargets(state, items, batch);
  if (auto rule = SharedChunkRule::For(state, settings.mapsFolder)) {
    for (Target& t : targets) {
      if (t.HasPicture() && t.located.rawOffset.internal()) t.keptFor = rule->WhyKept(t.report.oldPosition, t.report.oldSize);
    }
  }
  // The map file as a reader of its own, for the workers: the one this state read, else a refusal.
  const auto mapSource = FileSource::Open(state.mapPath());
  if (mapSource->stamp() != state.mapStamp()) throw MapChangedOnDisk();
  const FileStamp mapStamp = state.mapStamp();
  ImportReport report;
  Batch work(state, host, settings, change);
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
            const ImportOptions mine =
                t.keptFor.empty() ? options : SharedChunkRule::Keeping(options, t.report.before, t.keptFor, t.report.file);
            std::optional<HeldPicture> held;
            // Whether the held picture, once read, shows the chunk holds this one already, or
            // (a batch's chunk whose shared map is missing) leaves it to be told.
            auto settled = [&](const std::function<bool(const ByteImage&)>& same) {
              if (!held) held = ReadHeldPicture(t, settings, *mapSource, mapStamp);
              prepared.holdsAlready = held->raw && same(*held->raw);
              prepared.uncompared = held->missing && batch && !settings.importUncompared;
              return prepared.holdsAlready || prepared.uncompared;
            };
            if (ComparesWithHeld(input, t, mine) && settled([&](const ByteImage& raw) { return ShowsHeld(input, t, raw); })) {
              return;
            }
            ImportedPicture picture = PrepareImport(input, t.report.before, mine, t.report.file);
            if (SamePicture(t.report.before, picture.picture) &&
                settled([&](const ByteImage& raw) { return SamePictureData(picture.picture, raw.bytes(), picture.raw); })) {
              return;
            }
            prepared.picture = std::move(picture);
          });
          return prepared;
        },
        [&](std::size_t i, Prepared& prepared) {
          Target& t = targets[i];
          if (prepared.holdsAlready) t.report.result = ChunkImported::Result::AlreadyHeld;
          if (prepared.uncompared) {
            t.report.result = ChunkImported::Result::Uncompared;
            const std::string shared = SharedMapName(t.located.rawOffset.location());
            t.report.missing = settings.sharedFolder.empty() ? shared : SharedMapPath(settings.sharedFolder, shared);
          }
          if (prepared.picture) NamingTheChunk(t, batch, [&] { work.Take(t, *prepared.picture); });
        },
        settings.threads);
  } catch (const Declined&) {
    report.outcome = CommandOutcome::Declined;  // the change taken back as a No
    return report;
  }
  std::vector<std::string> lines;
  for (const Target& t : targets) lines.push_back(Message(t.report, steps.dryRun, settings.uncomparedHint));
  const bool changed = work.Finish();
  if (changed) {
    change.Save(lines);
  } else {
    for (const std::string& line : lines) host.Tell(line);
  }
  for (Target& t : targets) report.chunks.push_back(std::move(t.report));
  report.outcome = changed ? CommandOutcome::Done : CommandOutcome::NothingChanged;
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
