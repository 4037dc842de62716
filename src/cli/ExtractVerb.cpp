// `extract`: a chunk's picture as a PNG or a DDS file.
#include "cli/ExtractVerb.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>

#include "cli/ConsoleHost.h"
#include "cli/TerminalText.h"
#include "commands/NamedChunk.h"
#include "commands/ExtractPictures.h"
#include "map/MapView.h"
#include "map/SharedMap.h"

namespace sablewren {

namespace {

// Compares backwards from the last character without regard to case, so "A.PNG" ends with ".png".
// The length test comes first because std::equal reads as many characters of the text as the
// ending has. The casts matter because std::tolower is undefined for a negative char.
bool EndsWith(const std::string& text, const std::string& ending) {
  if (text.size() < ending.size()) return false;
  return std::equal(ending.rbegin(), ending.rend(), text.rbegin(),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); });
}

}  // namespace

void ExtractVerb::Define(CLI::App& command) {
  command.add_option("MAP", map_, "The map file (only read)")->required()->type_name("")->check(NonEmptyPath());
  bitmapOption_ = command.add_option("--bitmap", bitmap_, "The bitmap's name, as list shows it")->type_name("NAME");
  command.add_option("--chunk", chunkText_, "The chunk's (reflexive) number, from 1 (default 1)")->type_name("N");
  auto* all = command.add_flag("--all", all_, "Every chunk of every bitmap, as PNG files in --output-dir");
  // The option itself is kept because its text defaults to "0": only its count tells an explicit
  // --mip 0 from none, and Validate refuses either level for a DDS file.
  mipOption_ = command.add_option("--mip", mipText_, "The mipmap level of a PNG, 0 the full picture (default 0)")->type_name("M");
  command.add_option("--shared-dir", sharedDir_, "The folder of the shared maps (default: the map's folder)")
      ->type_name("DIR")
      ->check(NonEmptyPath());
  auto* output = command.add_option("--output", output_, "The file to write: FILE.png or FILE.dds")
                     ->type_name("FILE")
                     ->check(NonEmptyPath());
  auto* outputDir = command.add_option("--output-dir", outputDir_, "The folder to write into (made if missing)")
                        ->type_name("DIR")
                        ->check(NonEmptyPath());
  command.add_flag("--force", force_, "Replace files that exist");
  auto* jobs = command.add_option("--jobs", jobsText_, "With --all: threads that decode and write pictures (default: one a core)")
                   ->type_name("N");
  // The parser turns these combinations away, so Validate can take it that with --all there is no
  // --bitmap, --output or --mip.
  all->excludes(bitmapOption_)->excludes(output)->excludes(mipOption_);
  jobs->needs(all);
  output->excludes(outputDir);
}

void ExtractVerb::Validate() {
  // These are the demands that depend on several options at once, which the option definitions do
  // not express.
  if (!all_ && (bitmapOption_->count() == 0 || output_.empty())) {
    throw CLI::ValidationError("extract", "give --bitmap NAME and --output FILE, or --all and --output-dir DIR");
  }
  if (all_ && outputDir_.empty()) throw CLI::ValidationError("extract", "--all writes into --output-dir DIR");
  if (!all_ && !EndsWith(output_, ".png") && !EndsWith(output_, ".dds")) {
    throw CLI::ValidationError("--output", "\"" + output_ + "\" is neither a .png nor a .dds file");
  }
  // With --all the output name is empty, so this test and the one above concern a single picture
  // only.
  if (mipOption_->count() != 0 && EndsWith(output_, ".dds")) {
    throw CLI::ValidationError("--mip", "a DDS file holds every level: --mip is for a PNG");
  }
  // Numbers arrive as text and are converted here with their upper limits, before a map is opened.
  // An option not given goes the same way with its default text, "1" for the chunk and "0" for the
  // other two.
  chunk_ = DecimalArgument("--chunk", chunkText_, "reflexive number", kLargestChunkCount);
  mip_ = static_cast<int>(DecimalArgument("--mip", mipText_, "mipmap level", 65535));
  jobs_ = static_cast<unsigned>(DecimalArgument("--jobs", jobsText_, "thread count", 1024));
}

int ExtractVerb::Run() { return all_ ? RunAll() : RunOne(); }

// What a failure leaves: the pictures written before it are on the disk, said so even where the
// lines that named them could not be written.
std::string ExtractVerb::Unchanged() const {
  // The count is raised only once the work has returned, so this text depends on when it is asked
  // for: before that it says that nothing was written.
  if (written_ == 0) return "No picture was written.";
  if (written_ == 1) return "The picture was written all the same.";
  return std::to_string(written_) + " pictures were written all the same.";
}

int ExtractVerb::RunOne() {
  const OpenedMap map = ReadMapFile(map_);
  const std::size_t entry = BitmapWithChunk(map_, map.file.image(), map.view.layout, map.view.tags, bitmap_, chunk_);
  const bool png = EndsWith(output_, ".png");
  // The ending of the output name picks the kind of file. A PNG gets the one level asked for; a
  // DDS file holds every level, so it is given no level at all.
  ExtractPicture(map, map_, {entry, chunk_}, SharedMapFolder(map_, sharedDir_), output_, png ? std::optional<int>(mip_) : std::nullopt,
                 force_);
  // Counted before the line is printed, so that a failure to print still leaves Unchanged saying
  // that the picture exists.
  ++written_;
  PrintLine(stdout, "Wrote " + output_);
  return kExitDone;
}

int ExtractVerb::RunAll() {
  const OpenedMap map = ReadMapFile(map_);
  ExtractAllSettings settings;
  settings.folder = outputDir_;
  settings.sharedFolder = SharedMapFolder(map_, sharedDir_);
  settings.force = force_;
  settings.workers = jobs_;
  settings.threads = CommandLineThreads();
  // Called for a chunk whether it was written or not: the lines of written ones go to stdout and
  // the others to stderr, which keeps stdout a list of what is on the disk.
  const ExtractCount count = ExtractAll(map, map_, settings, [](const ExtractedChunk& chunk) {
    PrintLine(chunk.written ? stdout : stderr, chunk.line);
  });
  written_ = count.written;
  const int refused = count.refused;
  if (refused > 0) {
    // One refused and none written gives the first sentence, five refused and none written "None
    // of the 5 chunks was written.", and two refused beside others written "2 chunks were not
    // written; the others were." Any refusal makes the status kExitRefused, even when other
    // pictures were written.
    if (written_ == 0 && refused == 1) {
      std::fputs("The chunk was not written.\n", stderr);
    } else if (written_ == 0) {
      std::fprintf(stderr, "None of the %d chunks was written.\n", refused);
    } else {
      std::fprintf(stderr, "%d chunk%s not written; the others were.\n", refused, refused == 1 ? " was" : "s were");
    }
    return kExitRefused;
  }
  return kExitDone;
}

}  // namespace sablewren
