// `internalize`: the window's internalize command, or the batch, from the arguments.
#include "cli/InternalizeVerb.h"


#include "map/BitmapChunks.h"
#include "cli/ConsoleHost.h"
#include "file/FileReason.h"
#include "commands/InternalizeAll.h"
#include "file/MapError.h"
#include "map/MapView.h"
#include "commands/Refusal.h"
#include "map/SharedMap.h"
#include "map/TagTable.h"

namespace sablewren {


void InternalizeVerb::Define(CLI::App& command) {
  command.add_option("MAP", map_, "The map file; it is changed in place")->required()->check(NonEmptyPath());
  bitmapOption_ = command.add_option("--bitmap", bitmap_, "The bitmap's name, as list shows it");
  chunkOption_ = command.add_option("--chunk", chunkText_, "The chunk's (reflexive) number, from 1, in decimal");
  allOption_ = command.add_flag("--all", all_, "Every chunk of every bitmap whose raw data lies in a shared map");
  auto* shared = command.add_option("--shared", shared_, "The shared map that holds the chunk's raw data")
                     ->check(NonEmptyPath());
  auto* dir = command.add_option("--shared-dir", sharedDir_,
                                 "The folder of the shared maps, found there by name (default: the map's folder)")
                  ->check(NonEmptyPath());
  shared->excludes(dir);
  allOption_->excludes(bitmapOption_)->excludes(chunkOption_)->excludes(shared);
  command.add_option("--method", method_, "Where the data goes: appended (non-proper) or in front of the index (proper)")
      ->check(CLI::IsMember({"non-proper", "proper"}));
  command.add_flag("--yes", yes_, "Answer Yes to the proper method's question");
  command.add_flag("--resign", resign_, "Sign the map in the same save (the window does not)");
  command.add_flag("--dry-run", dryRun_, "Do every check and print what would be done; write nothing");
  command.add_option("--backup", backup_, "Copy the untouched map to this new file before saving")
      ->check(NonEmptyPath());
  AddLockWait(command, lockWait_);
}

void InternalizeVerb::Validate() {
  if (!all_ && (bitmapOption_->count() == 0 || chunkOption_->count() == 0)) {
    throw CLI::ValidationError("internalize", "give --bitmap NAME and --chunk N, or --all");
  }
  if (chunkOption_->count() != 0) chunk_ = DecimalArgument("--chunk", chunkText_, "reflexive number", kLargestChunkCount);
}

int InternalizeVerb::Run() {
  MapState state;
  // One run at a time reads, changes and saves the map: the lock is held from the first read.
  TakeMap(state, ReadMapFile(map_, LockWait(lockWait_)));
  ConsoleHost host;
  host.answerYesNo = [this](const std::string& question) { return AnswerOnCommandLine(question, yes_ || dryRun_); };
  const PlacementMethod method = method_ == "proper" ? PlacementMethod::Proper : PlacementMethod::NonProper;
  SaveSteps steps;
  steps.resign = resign_;
  steps.backup = backup_;
  steps.dryRun = dryRun_;

  const CommandOutcome outcome =
      all_ ? InternalizeAll(state, host, SharedMapFolder(map_, sharedDir_), method, steps)
           : InternalizeChunk(state, host, ChosenChunk(state),
                              shared_.empty() ? SharedSource::InFolder(SharedMapFolder(map_, sharedDir_)) : SharedSource::File(shared_),
                              method, steps);
  const auto messages = host.TakeMessages();
  saved_ = outcome == CommandOutcome::Done && !dryRun_;
  return ReportOutcome(outcome, messages, dryRun_);
}

ChunkRef InternalizeVerb::ChosenChunk(const MapState& state) const {
  return {BitmapWithChunk(map_, state.mapBytes(), state.layout, state.tags, bitmap_, chunk_), chunk_};
}

}  // namespace sablewren
