// Internalizing the raw data of the chosen classes.
#include "commands/InternalizeClasses.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "commands/InternalizeChunk.h"
#include "commands/MapReports.h"
#include "file/MapError.h"
#include "internalize/Placer.h"
#include "map/SharedMap.h"
#include "map/StructureBsps.h"

namespace sablewren {

namespace {

// "objects\rifle Model Sections 1", as the completion message names it (a bitmap's as ever:
// "ui\hud\crosshair Reflexive Number 1"); a field whose first word is the class's title names the
// class itself ("scenarios\a Lightmap Groups 1 Geometry Buckets 2").
std::string RawOf(const MapState& state, const RawReference& r) {
  const std::string& tag = state.tags.NameOf(r.entry);
  const std::string field = r.Field();
  if (r.rawClass() == RawClass::Bitmap || field.starts_with(std::string(TitleOf(r.rawClass())) + " ")) return tag + " " + field;
  return tag + " " + TitleOf(r.rawClass()) + " " + field;
}

// "the model objects\rifle, Sections 1", in refusals; a bitmap's chunk as every bitmap command
// names it: "the chunk" of "bitmap ui\hud\crosshair, reflexive number 1".
std::string Described(const MapState& state, const RawReference& r) {
  return std::string("the ") + NameOf(r.rawClass()) + " " + state.tags.NameOf(r.entry) + ", " + r.Field();
}
std::string LabelOf(const MapState& state, const RawReference& r) {
  return r.rawClass() == RawClass::Bitmap ? "the chunk" : Described(state, r);
}
std::string FailedAt(const MapState& state, const RawReference& r) {
  if (r.rawClass() == RawClass::Bitmap) {
    return "bitmap " + state.tags.NameOf(r.entry) + ", reflexive number " + std::to_string(r.element[0]);
  }
  return "the raw data of " + Described(state, r);
}

// What a dry run names: a bitmap's chunk as the single chunk's dry run does.
std::string DryRunOf(const MapState& state, const RawReference& r) {
  if (r.rawClass() == RawClass::Bitmap) return state.tags.NameOf(r.entry) + " reflexive number " + std::to_string(r.element[0]);
  return RawOf(state, r);
}

// Words the references beyond the one already named: 1 gives an empty string, 2 gives " And 1 More
// Reference", 3 gives " And 2 More References". The early return also keeps a count of 0 from
// wrapping round in the unsigned subtraction.
std::string AndMore(std::size_t references) {
  if (references <= 1) return "";
  const std::size_t more = references - 1;
  return " And " + std::to_string(more) + " More Reference" + (more == 1 ? "" : "s");
}

// What sounds still read from shared maps: nothing moves them.
std::optional<std::string> SoundsLine(const std::vector<RawReference>& references) {
  const auto uses = SharedUses(references);
  std::string where;
  std::int64_t total = 0;
  for (RawLocation location : {RawLocation::MainMenu, RawLocation::Shared, RawLocation::SinglePlayerShared}) {
    const std::int64_t n = uses[static_cast<std::size_t>(location)].soundChunks;
    if (n == 0) continue;
    where += (where.empty() ? "" : ", ") + std::to_string(n) + " from " + SharedMapName(location);
    total += n;
  }
  // No value means that no sound counted here reads a shared map. InternalizeClasses then leaves
  // the line out, and its closing line may say that the map stands alone.
  if (total == 0) return std::nullopt;
  return "Sounds' permutation chunks are not moved: " + std::to_string(total) + (total == 1 ? " is" : " are") +
         " still read from shared maps (" + where + ").";
}


}  // namespace

CommandOutcome InternalizeClasses(MapState& state, CommandHost& host, const std::string& sharedFolder,
                                  PlacementMethod method, const RawChoice& choice, const SaveSteps& steps) {
  MapChange change(state, host, steps);
  const RawClassSet classes = choice.everyClass ? MovableClasses() : choice.classes;
  // Bitmaps alone are read as every bitmap command reads them: through each one's chunk table.
  const bool bitmapsAlone = !choice.everyClass && classes == Only(RawClass::Bitmap);
  std::vector<RawReference> all = bitmapsAlone ? ReadBitmapReferences(state.mapBytes(), state.layout, state.tags)
                                               : ReadRawReferences(state.mapBytes(), state.layout, state.tags, classes | Only(RawClass::Sound));
  if (choice.tag) {
    std::erase_if(all, [&](const RawReference& r) { return state.tags.NameOf(r.entry) != *choice.tag; });
    const bool any = std::any_of(all.begin(), all.end(), [](const RawReference& r) { return r.rawClass() != RawClass::Sound; });
    if (!any) {
      throw MapError(state.mapPath() + " has no tag named \"" + *choice.tag + "\" that holds raw data of the class" +
                     (classes.count() == 1 ? " " : "es ") + NamesOf(classes) + ".");
    }
  }
  std::vector<RawReference> todo;
  std::vector<std::string> skipped;
  std::unordered_set<FileOffset> fields;
  for (const RawReference& r : all) {
    if (r.rawClass() == RawClass::Sound || r.rawOffset.internal()) continue;
    if (!fields.insert(r.offsetField).second) {
      // Two bitmap tags sharing one chunk table: the one before brings the chunk in.
      skipped.push_back("Bitmap " + state.tags.NameOf(r.entry) + " reflexive number " + std::to_string(r.element[0]) +
                        " is already internal: it shares its chunk with a bitmap internalized before it. Skipped.");
      continue;
    }
    todo.push_back(r);
  }
  const bool soundsToo = choice.everyClass || Has(classes, RawClass::SoundExtra);
  const std::optional<std::string> sounds = soundsToo ? SoundsLine(all) : std::nullopt;
  // An sbsp or ltmp whose meta no structure BSP block holds keeps raw references nobody knows of.
  const std::vector<std::size_t> withoutMeta =
      choice.everyClass ? BspEntriesWithoutMeta(state.mapBytes(), state.layout, state.tags) : std::vector<std::size_t>{};
  // Said when every class now lies in the map.
  auto standing = [&]() -> std::optional<std::string> {
    if (!choice.everyClass || choice.tag) return std::nullopt;
    const std::string& map = state.layout.mapName;
    if (!withoutMeta.empty()) return BspsWithoutMetaStanding(map, state.tags, withoutMeta);
    return sounds ? map + " stands alone but for its sounds, which are not moved."
                  : map + " stands alone: it reads no raw data from a shared map.";
  };
  if (todo.empty()) {
    if (bitmapsAlone && !choice.tag) {
      host.Tell("Every bitmap of " + state.layout.mapName + " is already internal: there is nothing to internalize.");
      return CommandOutcome::NothingChanged;
    }
    const std::string of = choice.tag ? "tag " + *choice.tag : state.layout.mapName;
    host.Tell("The raw data of " + NamesOf(classes) + " of " + of + " is already internal: there is nothing to internalize.");
    if (sounds) host.Tell(*sounds);
    if (const auto line = standing()) host.Tell(*line);
    return CommandOutcome::NothingChanged;
  }
  Placer placer(state, change.edit(), change.layout(), change.shifts(), method);
  if (method == PlacementMethod::Proper) {
    placer.RequireFits();  // what it cannot move is named, before the question
    if (host.Ask(kProperQuestion) != CommandAnswer::Yes) return CommandOutcome::Declined;
  }

  SharedMaps sharedMaps(sharedFolder, state.mapStamp(), state.layout.kind);
  // What each block's line says, kept until the save: its plan and its references.
  struct Said {
    ChunkPlan plan;
    std::size_t first;
    std::size_t references;
  };
  std::vector<Said> said;
  const RawReference* current = nullptr;
  change.Begin();
  try {
    for (const RawBlock& block : BlocksOf(todo)) {
      const RawReference& first = todo[block.references.front()];
      current = &first;
      SharedMapFile& shared = sharedMaps.For(block.rawOffset.location());
      const ChunkSource source{first.ChunkOffset(), block.rawOffset, LabelOf(state, first), shared.length(), shared.path()};
      // The save copies the block from its shared map: none is held in memory.
      const ChunkPlan plan = placer.PlanCopy(source, block.size, [&shared, from = block.rawOffset.position()] {
        return RawSource(shared.AsOtherFile(), from);
      });
      for (const std::size_t i : block.references) placer.Repoint(plan, todo[i].offsetField, todo[i].ChunkOffset());
      said.push_back({plan, block.references.front(), block.references.size()});
    }
    current = nullptr;
    placer.Place([&host] { return host.NewProgress(); }, [&host] { host.Reached(CommandStage::ChunkPlaced); });
  } catch (const MapError& e) {
    if (current == nullptr) throw;
    // The message still says what stays, if it did ("nothing was saved").
    throw MapError("Could not internalize " + FailedAt(state, *current) + ": " + e.what(), e.saysWhatStays());
  }
  std::vector<std::string> after = std::move(skipped);
  if (sounds) after.push_back(*sounds);
  if (!steps.dryRun) {
    if (const auto line = standing()) after.push_back(*line);
  }
  change.SaveBatch(
      said.size(),
      [&](std::size_t i) {
        const Said& s = said[i];
        const std::string more = AndMore(s.references);
        return steps.dryRun ? DryRunMessageOf(s.plan, DryRunOf(state, todo[s.first]) + more)
                            : CompletionMessageOf(s.plan, state.layout.mapName, RawOf(state, todo[s.first]) + more);
      },
      after,
      [&] {
        std::int64_t bytes = 0;
        for (const Said& s : said) bytes += s.plan.paddedSize;
        return BatchSumMessage(said.size(), bytes, said.front().plan, said.back().plan, bitmapsAlone ? "chunk" : "raw block",
                               state.layout.mapName, steps.dryRun);
      });
  return CommandOutcome::Done;
}

CommandOutcome InternalizeAll(MapState& state, CommandHost& host, const std::string& sharedFolder, PlacementMethod method,
                              const SaveSteps& steps) {
  RawChoice bitmaps;
  bitmaps.classes = Only(RawClass::Bitmap);
  return InternalizeClasses(state, host, sharedFolder, method, bitmaps, steps);
}

}  // namespace sablewren
