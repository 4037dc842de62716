// Internalizing the raw data of the chosen classes.
#include "commands/InternalizeClasses.h"

#include <algorithm>
#include <vector>

#include "commands/InternalizeChunk.h"
#include "file/MapError.h"
#include "map/SharedMap.h"
#include "map/StructureBsps.h"

namespace sablewren {

namespace {

// "objects\rifle Model Sections 1", as the completion message names it (a bitmap's as ever:
// "ui\hud\crosshair Reflexive Number 1").
std::string RawOf(const MapState& state, const RawReference& r) {
  const std::string& tag = state.tags.NameOf(r.entry);
  if (r.rawClass() == RawClass::Bitmap) return tag + " " + r.Field();
  return tag + " " + TitleOf(r.rawClass()) + " " + r.Field();
}

// "the model objects\rifle, Sections 1", in refusals.
std::string Described(const MapState& state, const RawReference& r) {
  return std::string("the ") + NameOf(r.rawClass()) + " " + state.tags.NameOf(r.entry) + ", " + r.Field();
}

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
  if (total == 0) return std::nullopt;
  return "Sounds' permutation chunks are not moved: " + std::to_string(total) + (total == 1 ? " is" : " are") +
         " still read from shared maps (" + where + ").";
}


}  // namespace

CommandOutcome InternalizeClasses(MapState& state, CommandHost& host, const std::string& sharedFolder,
                                  PlacementMethod method, const RawChoice& choice, const SaveSteps& steps) {
  CheckSaveSteps(state, steps);
  const RawClassSet classes = choice.everyClass ? MovableClasses() : choice.classes;
  std::vector<RawReference> all = ReadRawReferences(state.mapBytes(), state.layout, state.tags, classes | Only(RawClass::Sound));
  if (choice.tag) {
    std::erase_if(all, [&](const RawReference& r) { return state.tags.NameOf(r.entry) != *choice.tag; });
    const bool any = std::any_of(all.begin(), all.end(), [](const RawReference& r) { return r.rawClass() != RawClass::Sound; });
    if (!any) {
      throw MapError(state.mapPath() + " has no tag named \"" + *choice.tag + "\" that holds raw data of the class" +
                     (classes.count() == 1 ? " " : "es ") + NamesOf(classes) + ".");
    }
  }
  std::vector<RawReference> todo;
  for (const RawReference& r : all) {
    if (r.rawClass() != RawClass::Sound && !r.rawOffset.internal()) todo.push_back(r);
  }
  const bool soundsToo = choice.everyClass || Has(classes, RawClass::SoundExtra);
  const std::optional<std::string> sounds = soundsToo ? SoundsLine(all) : std::nullopt;
  // Said when every class now lies in the map.
  auto standing = [&]() -> std::optional<std::string> {
    if (!choice.everyClass || choice.tag) return std::nullopt;
    const std::string& map = state.layout.mapName;
    return sounds ? map + " stands alone but for its sounds, which are not moved."
                  : map + " stands alone: it reads no raw data from a shared map.";
  };
  const std::string of = choice.tag ? "tag " + *choice.tag : state.layout.mapName;
  if (todo.empty()) {
    host.Tell("The raw data of " + NamesOf(classes) + " of " + of + " is already internal: there is nothing to internalize.");
    if (sounds) host.Tell(*sounds);
    if (const auto line = standing()) host.Tell(*line);
    return CommandOutcome::NothingChanged;
  }
  if (method == PlacementMethod::Proper) {
    RequireProperMethodFits(state, BspBlocksBehind::Moved);
    if (host.Ask(kProperQuestion) != CommandAnswer::Yes) return CommandOutcome::Declined;
  }

  const std::vector<RawBlock> blocks = BlocksOf(todo);
  const std::vector<StructureBsp> bsps =
      ReadStructureBsps(state.mapBytes(), state.layout, state.tags, state.layout.fileSize);
  const FileOffset indexBefore = state.layout.indexOffset;
  SharedMaps sharedMaps(sharedFolder, state.mapStamp(), state.layout.kind);
  std::vector<std::string> done;
  const RawReference* current = nullptr;
  InternalizeInOneSave(state, host, steps, [&](ImageEdit& edit) {
    ChunkPlan plan;
    std::vector<ChunkPlan> inserts;
    std::vector<SharedMapFile*> insertsFrom;
    for (const RawBlock& block : blocks) {
      const RawReference& first = todo[block.references.front()];
      current = &first;
      SharedMapFile& shared = sharedMaps.For(block.rawOffset.location());
      const ChunkSource source{first.ChunkOffset(), block.rawOffset, Described(state, first), shared.length(), shared.path()};
      plan = PlanRawBlock(state, source, block.size, method);
      const std::string rawOf = RawOf(state, first) + AndMore(block.references.size());
      done.push_back(steps.dryRun ? DryRunMessageOf(plan, rawOf) : CompletionMessageOf(plan, state.layout.mapName, rawOf));
      for (const std::size_t i : block.references) PatchReference(edit, plan, todo[i].offsetField, todo[i].ChunkOffset());
      state.layout.fileSize = plan.newFileSize;
      if (method == PlacementMethod::Proper) {
        // Planned as if the blocks before it were inserted: the tail moves once for all.
        state.layout.indexOffset = plan.indexOffset + plan.paddedSize;
        inserts.push_back(plan);
        insertsFrom.push_back(&shared);
        continue;
      }
      // The save copies the block from its shared map: none is held in memory.
      PlaceNonProper(edit, plan, RawSource(shared.AsOtherFile(), plan.source), *host.NewProgress());
      host.Reached(CommandStage::ChunkPlaced);
    }
    if (!inserts.empty()) {
      std::size_t i = 0;
      PlaceProperTogether(edit, inserts, [&](const ChunkPlan& insert) {
        current = &todo[blocks[i].references.front()];
        return RawSource(insertsFrom[i++]->AsOtherFile(), insert.source);
      }, *host.NewProgress());
      FollowMovedBspBlocks(edit, bsps, indexBefore, plan.newFileSize - inserts.front().fileSize);
      host.Reached(CommandStage::ChunkPlaced);
    }
    return plan.newFileSize;
  }, [&] { return current == nullptr ? std::string() : "the raw data of " + Described(state, *current); });
  for (const std::string& message : done) host.Tell(message);
  if (sounds) host.Tell(*sounds);
  if (!steps.dryRun) {
    if (const auto line = standing()) host.Tell(*line);
  }
  return CommandOutcome::Done;
}

}  // namespace sablewren
