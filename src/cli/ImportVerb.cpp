// `import`: an edited picture put back into a bitmap chunk.
#include "cli/ImportVerb.h"

#include "boundary/ImportChunk.h"
#include "boundary/Refusal.h"
#include "cli/ConsoleHost.h"
#include "map/MapView.h"
#include "pictures/PictureFormat.h"

namespace sablewren {

void ImportVerb::Define(CLI::App& command) {
  command.add_option("MAP", map_, "The map file; it is changed in place")->required()->check(NonEmptyPath());
  command.add_option("FILE", file_, "The picture: a DDS, PNG or TGA file (told by its bytes)")->required()->check(NonEmptyPath());
  command.add_option("--bitmap", bitmap_, "The bitmap's name, as list shows it")->required();
  command.add_option("--chunk", chunkText_, "The chunk's (reflexive) number, from 1 (default 1)");
  command.add_option("--format", format_, "The format to write (default: the chunk's), e.g. DXT1, DXT5, A8R8G8B8");
  command.add_option("--mipmaps", mipmaps_, "Mip levels below the picture: a number, all, none or keep (default keep)");
  command.add_option("--quality", quality_, "DXT encoding: fast, normal or best (default normal)")
      ->check(CLI::IsMember({"fast", "normal", "best"}));
  command.add_option("--method", method_, "Where new data goes when it does not fit in place: appended (non-proper) or "
                                          "in front of the index (proper)")
      ->check(CLI::IsMember({"non-proper", "proper"}));
  command.add_flag("--yes", yes_, "Answer Yes to the proper method's question");
  command.add_flag("--no-resign", noResign_, "Leave the signature as it is (a map with a wrong one may not load)");
  command.add_flag("--dry-run", dryRun_, "Do every check and print what would be done; write nothing");
  command.add_option("--backup", backup_, "Copy the untouched map to this new file before saving")->check(NonEmptyPath());
  AddLockWait(command, lockWait_);
}

void ImportVerb::Validate() {
  chunk_ = DecimalArgument("--chunk", chunkText_, "reflexive number", kLargestChunkCount);
  if (!format_.empty() && !FormatNamed(format_)) throw CLI::ValidationError("--format", "\"" + format_ + "\" is no picture format");
  if (mipmaps_ == "all") mipmapCount_ = 16;  // as many as the picture's size allows
  if (mipmaps_ == "none") mipmapCount_ = 0;
  if (mipmaps_ != "keep" && mipmaps_ != "all" && mipmaps_ != "none") {
    mipmapCount_ = static_cast<int>(DecimalArgument("--mipmaps", mipmaps_, "mipmap count", 16));
  }
}

int ImportVerb::Run() {
  MapState state;
  // One run at a time reads, changes and saves the map: the lock is held from the first read.
  TakeMap(state, ReadMapFile(map_, LockWait(lockWait_)));
  ConsoleHost host;
  host.answerYesNo = [this](const std::string& question) { return AnswerOnCommandLine(question, yes_ || dryRun_); };
  ImportRequest request;
  request.file = file_;
  if (!format_.empty()) request.options.format = FormatNamed(format_);
  request.options.mipmaps = mipmapCount_;
  request.options.quality = quality_ == "fast" ? EncodeQuality::Fast : quality_ == "best" ? EncodeQuality::Best : EncodeQuality::Normal;
  request.method = method_ == "proper" ? PlacementMethod::Proper : PlacementMethod::NonProper;
  SaveSteps steps;
  steps.resign = !noResign_;
  steps.backup = backup_;
  steps.dryRun = dryRun_;
  const ChunkRef chunk{BitmapWithChunk(map_, state.mapBytes(), state.layout, state.tags, bitmap_, chunk_), chunk_};
  const CommandOutcome outcome = ImportChunk(state, host, chunk, request, steps);
  const auto messages = host.TakeMessages();
  saved_ = outcome == CommandOutcome::Done && !dryRun_;
  return ReportOutcome(outcome, messages, dryRun_);
}

}  // namespace sablewren
