// `internalize`: the window's internalize command, or the batch, from the arguments.
#include "cli/InternalizeVerb.h"



#include "map/BitmapChunks.h"
#include "cli/ConsoleHost.h"
#include "cli/EachMap.h"
#include "cli/SignatureText.h"
#include "cli/TerminalText.h"
#include "file/FileReason.h"
#include "commands/NamedChunk.h"
#include "commands/InternalizeClasses.h"
#include "file/MapError.h"
#include "map/MapView.h"
#include "commands/Refusal.h"
#include "map/SharedMap.h"
#include "map/TagTable.h"

namespace sablewren {


// Several options are kept as members because Validate and RunOne ask whether they were given,
// which their text alone does not tell.
void InternalizeVerb::Define(CLI::App& command) {
  command.add_option("MAP", maps_, "The map files, changed in place; with --all or --class, a folder stands for its .map files")
      ->required()
      ->type_name("")
      ->check(NonEmptyPath());
  bitmapOption_ = command.add_option("--bitmap", bitmap_, "The bitmap's name, as list shows it")->type_name("NAME");
  chunkOption_ = command.add_option("--chunk", chunkText_, "The chunk's (reflexive) number, from 1, in decimal")->type_name("N");
  allOption_ = command.add_flag("--all", all_, "Every chunk of every bitmap whose raw data lies in a shared map");
  auto* shared = command.add_option("--shared", shared_, "The shared map that holds the chunk's raw data")
                     ->type_name("FILE")
                     ->check(NonEmptyPath());
  auto* dir = command.add_option("--shared-dir", sharedDir_,
                                 "The folder of the shared maps, found there by name (default: the map's folder)")
                  ->type_name("DIR")
                  ->check(NonEmptyPath());
  // One names a single file and the other a folder to search by name, so only one of them can say
  // where the data is.
  shared->excludes(dir);
  // --all and --class are left free to go together: together they mean every tag of the chosen
  // classes.
  allOption_->excludes(bitmapOption_)->excludes(chunkOption_)->excludes(shared);
  classOption_ = command.add_option("--class", classText_,
                                    "The classes whose raw data to internalize, with --all or --tag: bitmap, model, bsp, "
                                    "lightmap, particle-model, decorator, weather, sound-extra, animation, or all")
                     ->type_name("CLASS[,CLASS...]");
  tagOption_ = command.add_option("--tag", tag_, "Only the tags of this name (with --class)")->type_name("NAME");
  classOption_->excludes(bitmapOption_)->excludes(chunkOption_)->excludes(shared);
  // --tag narrows --class to one name, so it cannot stand beside --all, nor beside options that
  // name one chunk.
  tagOption_->excludes(allOption_)->excludes(bitmapOption_)->excludes(chunkOption_)->excludes(shared);
  command.add_option("--method", method_, "Where the data goes: appended (non-proper) or in front of the index (proper)")
      ->type_name("non-proper|proper")
      ->check(OneOf({"non-proper", "proper"}));
  command.add_flag("--yes", yes_, "Answer Yes to the proper method's question");
  command.add_flag("--resign", resign_, "Sign the map in the same save (the window does not)");
  command.add_flag("--dry-run", dryRun_, "Do every check and print what would be done; write nothing");
  quietOption_ = command.add_flag("--quiet", quiet_, "With --all or --class: one line that sums the batch up, not a line a chunk");
  command.add_option("--backup", backup_, "Copy the untouched map to this new file before saving")
      ->type_name("FILE")
      ->check(NonEmptyPath());
  AddLockWait(command, lockWait_);
}

namespace {

// "model,bsp" or "all": a usage error for a name that is no class, and for sounds, which never move.
RawChoice ClassesArgument(const std::string& text) {
  // For "model,bsp" the first comma is at 5, so the first name is "model" and the search goes on
  // from 6. No comma follows, so the rest, "bsp", is the last name and the loop ends. Names must
  // match with no spaces around them being removed here.
  RawChoice choice;
  std::size_t from = 0;
  for (;;) {
    const std::size_t comma = text.find(',', from);
    const std::string name = text.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
    const auto named = RawClassNamed(name);
    // Tested before the class lookup's result is used, since "all" is a word of this option. It
    // sets a flag and not the bits, and names beside it are still checked.
    if (name == "all") {
      choice.everyClass = true;
    } else if (named == RawClass::Sound) {
      throw CLI::ValidationError("--class", "sounds are listed (list --raw), never moved: the size of their permutation "
                                            "chunks is not known");
    } else if (named) {
      // The bit's index is the class's enumerator value, the same rule the list of names below
      // relies on. A class named twice just sets its bit again.
      choice.classes.set(static_cast<std::size_t>(*named));
    } else {
      std::string names;
      // The message lists only the classes that MovableClasses holds, so it offers no name that
      // the option would then refuse.
      for (std::size_t c = 0; c < kRawClassCount; ++c) {
        if (MovableClasses().test(c)) names += std::string(NameOf(static_cast<RawClass>(c))) + ", ";
      }
      throw CLI::ValidationError("--class", "\"" + name + "\" is not a class: give " + names + "or all");
    }
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  return choice;
}

}  // namespace

void InternalizeVerb::Validate() {
  if (quiet_ && !all_ && classOption_->count() == 0) {
    throw CLI::ValidationError("--quiet", "give --quiet with --all or --class: it sums a batch up");
  }
  // Comes before the checks on single options, so that several maps without --all are refused
  // first whichever of the options was used.
  if (!all_ && maps_.size() > 1) {
    throw CLI::ValidationError("MAP", "--bitmap, --chunk and --tag name a chunk or a tag of one map: give one MAP, or --all for several");
  }
  // A choice by class is complete in itself. It returns early because the checks further down ask
  // for --bitmap and --chunk, which the parser does not allow beside --class.
  if (classOption_->count() != 0) {
    choice_ = ClassesArgument(classText_);
    if (!all_ && tagOption_->count() == 0) throw CLI::ValidationError("internalize", "give --class with --all or --tag NAME");
    if (tagOption_->count() != 0) choice_.tag = tag_;
    return;
  }
  if (tagOption_->count() != 0) throw CLI::ValidationError("--tag", "give --tag with --class CLASS");
  // Both must be given here: the chunk has no default that stands in for a missing --chunk. After
  // this, ChosenChunk can use the name and number as they are.
  if (!all_ && (bitmapOption_->count() == 0 || chunkOption_->count() == 0)) {
    throw CLI::ValidationError("internalize", "give --bitmap NAME and --chunk N, or --all");
  }
  if (chunkOption_->count() != 0) chunk_ = DecimalArgument("--chunk", chunkText_, "reflexive number", kLargestChunkCount);
}

int InternalizeVerb::Run() {
  // A chunk or a tag is of one map, given as it is named.
  if (!all_) {
    map_ = maps_.front();
    return RunOne();
  }
  // One map's refusal does not stop the batch, since RunOnEachMap catches it and goes on. No JSON
  // is asked for, so the results go out as lines under each map's name.
  return RunOnEachMap(MapsGiven(maps_), {"internalized or internal already", "left as they were"}, false, Unchanged(),
                      [this](const std::string& map) {
                        // RunOne takes no argument and reads the member, so it has to name the
                        // current map before the call.
                        map_ = map;
                        return RunOne();
                      });
}

// The state and the host are local, so each map of a batch starts with none of the bytes or
// messages of the one before it.
int InternalizeVerb::RunOne() {
  MapState state;
  // One run at a time reads, changes and saves the map: the lock is held from the first read.
  TakeMap(state, ReadMapFile(map_, LockWait(lockWait_)));
  ConsoleHost host;
  // A dry run is answered like --yes, so it can go through the proper method's checks without
  // waiting for a reply.
  host.answerYesNo = [this](const std::string& question) { return AnswerOnCommandLine(question, yes_ || dryRun_); };
  const PlacementMethod method = method_ == "proper" ? PlacementMethod::Proper : PlacementMethod::NonProper;
  SaveSteps steps;
  steps.resign = resign_;
  steps.backup = backup_;
  steps.dryRun = dryRun_;
  // A batch's lines (one a chunk or block, tens of thousands in a large map) go out as they are
  // told, after its save, rather than all kept to its end.
  if (all_ || classOption_->count() != 0) host.PrintAsTold();
  if (quiet_) host.SumUpBatches();

  // Class comes first in the choice because --all may be given with it: "--all --class bsp" sets
  // both and must move the bsp data alone. Without either, one chunk is moved, and its data comes
  // from the file in --shared if there is one, otherwise from a shared map found by name in the
  // folder.
  const CommandOutcome outcome =
      classOption_->count() != 0 ? InternalizeClasses(state, host, SharedMapFolder(map_, sharedDir_), method, choice_, steps)
      : all_ ? InternalizeAll(state, host, SharedMapFolder(map_, sharedDir_), method, steps)
           : InternalizeChunk(state, host, ChosenChunk(state),
                              shared_.empty() ? SharedSource::InFolder(SharedMapFolder(map_, sharedDir_)) : SharedSource::File(shared_),
                              method, steps);
  const auto messages = host.TakeMessages();
  // Kept true once set, since a batch calls this for map after map and a later one with nothing to
  // do must not hide an earlier save.
  saved_ = saved_ || (outcome == CommandOutcome::Done && !dryRun_);
  const int status = ReportOutcome(outcome, messages, dryRun_);
  if (saved_ && resign_) PrintLine(stdout, SignedLine(state));
  return status;
}

// Looks the bitmap up in the map just read, so the entry it returns belongs to that state and is
// of no use with another map.
ChunkRef InternalizeVerb::ChosenChunk(const MapState& state) const {
  return {BitmapWithChunk(map_, state.mapBytes(), state.layout, state.tags, bitmap_, chunk_), chunk_};
}

}  // namespace sablewren
