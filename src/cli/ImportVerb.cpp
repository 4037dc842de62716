// `import`: edited pictures put back into bitmap chunks.
#include "cli/ImportVerb.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <utility>

#include "commands/NamedChunk.h"
#include "commands/ImportChunk.h"
#include "commands/Refusal.h"
#include "commands/PicturesInFolder.h"
#include "cli/ConsoleHost.h"
#include "cli/Json.h"
#include "cli/SignatureText.h"
#include "cli/TerminalText.h"
#include "file/FileReason.h"
#include "file/MapError.h"
#include "map/BitmapChunks.h"
#include "map/MapFault.h"
#include "map/MapView.h"
#include "map/SharedMap.h"
#include "map/TagTable.h"
#include "pictures/PictureEncode.h"
#include "pictures/PictureFormat.h"

namespace sablewren {

namespace fs = std::filesystem;

namespace {

// Gives the word for the "result" field of the JSON report. Imported leaves the switch for the
// last return, so the function ends in a return whatever the value, and with no default label a
// compiler can still warn of an enumerator that is not handled.
const char* ResultName(ChunkImported::Result result) {
  switch (result) {
    case ChunkImported::Result::AlreadyHeld: return "already held";
    case ChunkImported::Result::NoFile: return "no file";
    case ChunkImported::Result::SharedChunk: return "shares an imported chunk";
    case ChunkImported::Result::Uncompared: return "not compared";
    case ChunkImported::Result::Imported: break;
  }
  return "imported";
}

// Has a meaning only for a chunk that was imported, which is why ReportJson asks for it inside
// that case alone.
const char* PlaceName(ChunkImported::Place place) {
  switch (place) {
    case ChunkImported::Place::Appended: return "appended";
    case ChunkImported::Place::Inserted: return "inserted";
    case ChunkImported::Place::InPlace: break;
  }
  return "in place";
}

// The mipmap count leaves out the full picture, so a chunk with 8 mipmaps is reported with 9
// levels. The raw size is passed in separately because the report keeps the old and new sizes
// beside the pictures, not in them.
nlohmann::ordered_json PictureJson(const ChunkPicture& p, std::int64_t rawSize) {
  return {{"width", p.width},   {"height", p.height},       {"depth", p.depth}, {"format", FormatName(p.format)},
          {"levels", p.mipmaps + 1}, {"rawSize", rawSize}};
}

std::string ReportJson(const std::string& map, const ImportReport& report, bool dryRun) {
  // "saved" is true only for a finished import that was no dry run. When nothing changed it is
  // false, although the command succeeded.
  nlohmann::ordered_json out = {{"map", map}, {"dryRun", dryRun}, {"saved", report.outcome == CommandOutcome::Done && !dryRun}};
  // The array is made even when there are no chunks, so a reader finds an empty list rather than a
  // missing key. An ordered_json object keeps its members in a vector, so adding another key to
  // `out` while this reference is in use could leave it dangling.
  auto& chunks = out["chunks"] = nlohmann::ordered_json::array();
  for (const ChunkImported& c : report.chunks) {
    nlohmann::ordered_json one = {{"bitmap", c.bitmap}, {"chunk", c.number}, {"file", c.file}, {"result", ResultName(c.result)}};
    // Only these two results name what was not found; for the others the key is absent rather than
    // empty.
    if (c.result == ChunkImported::Result::NoFile || c.result == ChunkImported::Result::Uncompared) one["missing"] = c.missing;
    one["before"] = PictureJson(c.before, c.oldSize);
    // There is an "after" picture, a place and an offset only when data was imported. Other
    // results carry "before" alone, so a reader must look at "result" first.
    if (c.result == ChunkImported::Result::Imported) {
      one["after"] = PictureJson(c.after, c.newSize);
      one["place"] = PlaceName(c.place);
      one["offset"] = c.at;
      // The report states the opposite of the field: data taken as it was stored was not encoded.
      one["encoded"] = !c.asStored;
      if (!c.decodedFrom.empty()) one["decodedFrom"] = c.decodedFrom;
      if (!c.notInPlace.empty()) one["notInPlace"] = c.notInPlace;
    }
    chunks.push_back(std::move(one));
  }
  return JsonText(out);
}

// The batch's last line: how many pictures were imported, already held and left as they are, and
// how many chunks had no file.
struct BatchCount {
  std::size_t imported = 0, held = 0, left = 0, noFile = 0;
};

// Each chunk raises one counter. The switch names every result without a default, so a new one
// should be given its place here as well as in ResultName. Run takes its exit status from `left`,
// so what is counted there changes what a script sees.
BatchCount CountResults(const std::vector<ChunkImported>& chunks) {
  BatchCount count;
  for (const ChunkImported& c : chunks) {
    switch (c.result) {
      case ChunkImported::Result::Imported: ++count.imported; break;
      case ChunkImported::Result::AlreadyHeld: ++count.held; break;
      case ChunkImported::Result::NoFile: ++count.noFile; break;
      // Found and not imported: a chunk not compared, or one whose table an earlier bitmap shares.
      case ChunkImported::Result::Uncompared:
      case ChunkImported::Result::SharedChunk: ++count.left; break;
    }
  }
  return count;
}

// Counts of 2 imported, 1 held, 1 left and 0 without a file give "2 pictures imported, 1 already
// held, 1 left as it is; 0 chunks had no file." A dry run says "would be imported" instead.
std::string SummaryLine(const BatchCount& count, bool dryRun) {
  const auto pictures = [](std::size_t n) { return std::to_string(n) + (n == 1 ? " picture" : " pictures"); };
  return pictures(count.imported) + (dryRun ? " would be imported, " : " imported, ") + std::to_string(count.held) +
         " already held, " + std::to_string(count.left) + " left as " + (count.left == 1 ? "it is" : "they are") + "; " +
         std::to_string(count.noFile) + (count.noFile == 1 ? " chunk had" : " chunks had") + " no file.";
}

// The names of every format a picture can be written in, from the table of formats.
std::string WritableFormatNames() {
  std::string names;
  // Tries the codes 0 to 255 and keeps those the encoder accepts, so the help text follows the
  // encoder with no list to maintain here. A writable format with a code of 256 or more would not
  // be named.
  for (std::uint16_t code = 0; code < 256; ++code) {
    if (!CanEncode(code)) continue;
    if (!names.empty()) names += ", ";
    names += FormatName(code);
  }
  return names;
}

}  // namespace

void ImportVerb::Define(CLI::App& command) {
  command.add_option("MAP", map_, "The map file; it is changed in place")->required()->type_name("")->check(NonEmptyPath());
  auto* file = command.add_option("FILE", file_, "The picture: a DDS, PNG or TGA file (told by its bytes)")->type_name("")->check(NonEmptyPath());
  auto* bitmap = command.add_option("--bitmap", bitmap_, "The bitmap's name, as list shows it")->type_name("NAME");
  auto* chunk = command.add_option("--chunk", chunkText_, "The chunk's (reflexive) number, from 1 (default 1)")->type_name("N");
  auto* all = command.add_flag("--all", all_, "Every chunk that has a picture in --input-dir, named as extract --all names them");
  command.add_option("--input-dir", inputDir_, "The folder of pictures for --all (NAME_N.png, NAME_N.dds or NAME_N.tga)")
      ->type_name("DIR")
      ->check(NonEmptyPath());
  command.add_option("--shared-dir", sharedDir_, "The folder of the shared maps, read only to leave a chunk alone whose "
                                                "picture is unchanged (default: the map's folder)")
      ->type_name("DIR")
      ->check(NonEmptyPath());
  command.add_option("--maps-dir", mapsDir_, "Where the maps that read a shared map are, to name those an import into "
                                            "one of its chunks would break (default: the map's folder)")
      ->type_name("DIR")
      ->check(NonEmptyPath());
  auto* uncompared = command.add_flag("--import-uncompared", importUncompared_,
                                      "With --all: import into a chunk whose shared map is not found, though whether its "
                                      "picture changed cannot be told (left as it is otherwise)");
  // The name is checked in Validate through FormatNamed, the same lookup that Run uses, so the
  // parser needs no second list of names.
  command.add_option("--format", format_, "The format to write (default: the chunk's): " + WritableFormatNames())->type_name("FORMAT");
  command.add_option("--mipmaps", mipmaps_, "Mip levels below the picture: a number, all, none or keep (default keep)")
      ->type_name("N|all|none|keep");
  command.add_option("--quality", quality_, "DXT encoding: fast, normal or best (default normal)")
      ->type_name("fast|normal|best")
      ->check(OneOf({"fast", "normal", "best"}));
  command.add_flag("--resize", resize_, std::string("Resize a picture whose sides must be powers of two (a swizzled chunk, a cube map) "
                                                    "to the nearest ones: ") + kResizeFilter);
  // Kept as text like the other numbers, and converted in Validate so that a bad one is a usage
  // error.
  command.add_option("--jobs", jobsText_, "Threads that read and encode pictures (default: one a core)")->type_name("N");
  command.add_option("--method", method_, "Where new data goes when it does not fit in place: appended (non-proper) or "
                                          "in front of the index (proper)")
      ->type_name("non-proper|proper")
      ->check(OneOf({"non-proper", "proper"}));
  command.add_flag("--yes", yes_, "Answer Yes to the proper method's question");
  command.add_flag("--no-resign", noResign_, "Leave the signature as it is (a map with a wrong one may not load)");
  command.add_flag("--dry-run", dryRun_, "Do every check and print what would be done; write nothing");
  command.add_flag("--json", json_, "Print one JSON object: what became of each chunk");
  command.add_option("--backup", backup_, "Copy the untouched map to this new file before saving")
      ->type_name("FILE")
      ->check(NonEmptyPath());
  AddLockWait(command, lockWait_);
  // With --all the folder says which chunks and files are meant, so naming one of them as well is
  // refused by the parser.
  all->excludes(bitmap)->excludes(chunk)->excludes(file);
  uncompared->needs(all);
}

void ImportVerb::Validate() {
  // Tests for empty text rather than for the options' presence, so an empty bitmap name counts as
  // not given. The chunk is not asked for, since it defaults to 1.
  if (!all_ && (bitmap_.empty() || file_.empty())) {
    throw CLI::ValidationError("import", "give --bitmap NAME and FILE, or --all and --input-dir DIR");
  }
  if (all_ && inputDir_.empty()) throw CLI::ValidationError("import", "--all reads the pictures in --input-dir DIR");
  // Refused rather than ignored, because a user who names a folder without --all expects a batch
  // and would get one picture.
  if (!all_ && !inputDir_.empty()) throw CLI::ValidationError("--input-dir", "is for --all");
  chunk_ = DecimalArgument("--chunk", chunkText_, "reflexive number", kLargestChunkCount);
  jobs_ = static_cast<unsigned>(DecimalArgument("--jobs", jobsText_, "thread count", 1024));
  // Once this has passed, the lookup of the same name in Run finds a format.
  if (!format_.empty() && !FormatNamed(format_)) throw CLI::ValidationError("--format", "\"" + format_ + "\" is no picture format");
  // For "keep" the count stays without a value, which is not the same as 0: "none" sets 0 and so
  // asks for no levels below the picture.
  if (mipmaps_ == "all") mipmapCount_ = 16;  // as many as the picture's size allows
  if (mipmaps_ == "none") mipmapCount_ = 0;
  // Whatever is none of the three words is read as a number, so "5" gives 5 and an unknown word is
  // left to DecimalArgument.
  if (mipmaps_ != "keep" && mipmaps_ != "all" && mipmaps_ != "none") {
    mipmapCount_ = static_cast<int>(DecimalArgument("--mipmaps", mipmaps_, "mipmap count", 16));
  }
}

int ImportVerb::Run() {
  MapState state;
  // One run at a time reads, changes and saves the map: the lock is held from the first read.
  TakeMap(state, ReadMapFile(map_, LockWait(lockWait_)));
  ConsoleHost host;
  // A dry run answers as --yes does, so its checks go on past the question without anyone at the
  // keyboard. The host keeps a lambda that holds this object and is itself local to Run.
  host.answerYesNo = [this](const std::string& question) { return AnswerOnCommandLine(question, yes_ || dryRun_); };
  ImportSettings settings;
  // Left unset when no format was named, which stands for the chunk's own format.
  if (!format_.empty()) settings.options.format = FormatNamed(format_);
  settings.options.mipmaps = mipmapCount_;
  // The parser admits only three words, so what is neither fast nor best is normal.
  settings.options.quality = quality_ == "fast" ? EncodeQuality::Fast : quality_ == "best" ? EncodeQuality::Best : EncodeQuality::Normal;
  settings.options.resize = resize_;
  settings.method = method_ == "proper" ? PlacementMethod::Proper : PlacementMethod::NonProper;
  settings.workers = jobs_;
  settings.threads = CommandLineThreads();
  settings.sharedFolder = SharedMapFolder(map_, sharedDir_);
  settings.importUncompared = importUncompared_;
  // Passed on as given, possibly empty, unlike the shared folder, whose default is worked out
  // here.
  settings.mapsFolder = mapsDir_;
  settings.uncomparedHint = " (--shared-dir names the folder of the shared maps; --import-uncompared imports it all the same)";
  SaveSteps steps;
  // The option is worded as a negative and the step as a positive, so signing happens unless
  // --no-resign was given.
  steps.resign = !noResign_;
  steps.backup = backup_;
  steps.dryRun = dryRun_;
  ImportReport report;
  std::vector<std::string> unused;  // said last, whatever becomes of the import: a renamed file is seen
  if (all_) {
    // Matches the files in the folder against the opened map, so it has to come after the map is
    // read. Files that match nothing come back in `unused`.
    FolderPictures pictures = PicturesInFolder(state, inputDir_);
    unused = std::move(pictures.unused);
    try {
      report = ImportChunks(state, host, pictures.items, settings, steps);
    } catch (...) {
      // A throw would pass over the lines at the end of Run, and an unused file name may be the
      // very clue to what went wrong. The exception then goes on unchanged.
      PrintLines(stderr, unused);
      throw;
    }
  } else {
    // BitmapWithChunk finds the tag entry from the bitmap's name and the chunk number together.
    // Both are needed again in the reference, which pairs the entry with the number.
    const ChunkRef chunk{BitmapWithChunk(map_, state.mapBytes(), state.layout, state.tags, bitmap_, chunk_), chunk_};
    report = ImportChunk(state, host, chunk, {file_, settings}, steps);
  }
  const auto messages = host.TakeMessages();
  // Read later through SavedTheMap. It stays false for a dry run and when nothing changed, and
  // also when the import throws, since this line is then not reached.
  saved_ = report.outcome == CommandOutcome::Done && !dryRun_;
  int status = kExitDone;
  // JSON is printed only for an import that ran to its end, changed or not. Other outcomes are
  // told in words through ReportOutcome even with --json, and that call also gives the status.
  if (json_ && (report.outcome == CommandOutcome::Done || report.outcome == CommandOutcome::NothingChanged)) {
    std::fputs(ReportJson(map_, report, dryRun_).c_str(), stdout);
  } else {
    status = ReportOutcome(report.outcome, messages, dryRun_);
    if (saved_ && !noResign_) PrintLine(stdout, SignedLine(state));
  }
  // Done with --json too: the summary line is held back there so that stdout stays one JSON
  // object, but the count is still needed for the status.
  if (all_ && (report.outcome == CommandOutcome::Done || report.outcome == CommandOutcome::NothingChanged)) {
    const BatchCount count = CountResults(report.chunks);
    if (!json_) PrintLine(stdout, SummaryLine(count, dryRun_));
    // What was imported is saved, but a script must be able to tell that a picture was left.
    if (status == kExitDone && count.left > 0) status = kExitPicturesLeft;
  }
  PrintLines(stderr, unused);
  return status;
}

}  // namespace sablewren
