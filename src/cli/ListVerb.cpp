// `list MAP [--raw] [--json]`.
#include "cli/ListVerb.h"

#include <nlohmann/json.hpp>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "cli/EachMap.h"
#include "cli/Json.h"
#include "cli/TerminalText.h"
#include "commands/MapFiles.h"
#include "commands/MapReports.h"
#include "commands/ReadersReport.h"
#include "map/MapFault.h"
#include "map/RawOffset.h"
#include "map/RawReferences.h"
#include "map/SharedMap.h"
#include "pictures/PictureFormat.h"

namespace sablewren {

namespace {

// Prints what a map holds, as text or as one JSON object, in one of three listings: its bitmaps
// with their chunks, its raw references, or the maps that read a shared map's chunks. Parsed
// options land in the verb's fields, Validate checks them, and Run sends each map through RunOne,
// which picks the listing. The listing is built first and then handed to a print function, so an
// exception while reading a map comes before any of that map's listing is printed. Readers
// gathered for a folder are kept in the verb between maps, so later maps reuse them.
constexpr std::size_t kWrittenAtOnce = std::size_t{64} << 10;  // of the text, held until written

// Serves both the JSON and the text output, so a location reads the same in each: the word
// "internal", or the name of the shared map that holds the data.
std::string LocationText(RawOffset rawOffset) {
  return rawOffset.internal() ? "internal" : SharedMapName(rawOffset.location());
}

void PrintListJson(const MapLayout& layout, const std::vector<ListedBitmap>& bitmaps) {
  nlohmann::ordered_json list = {{"map", layout.mapName}, {"kind", layout.fields().name}, {"fileSize", layout.fileSize},
                                 {"indexOffset", layout.indexOffset}};
  // The reference points into `list`, whose members ordered_json keeps in a vector: a key added to
  // `list` while `out` is in use could move the array and leave the reference dangling. The array
  // is therefore filled last.
  nlohmann::ordered_json& out = list["bitmaps"] = nlohmann::ordered_json::array();
  for (const auto& b : bitmaps) {
    nlohmann::ordered_json chunks = nlohmann::ordered_json::array();
    for (const auto& [c, picture] : b.chunks) {
      chunks.push_back({{"number", c.number},
                        {"rawOffset", c.rawOffset.Hex8()},
                        {"rawSize", c.rawSize},
                        {"location", LocationText(c.rawOffset)},
                        {"width", picture.width},
                        {"height", picture.height},
                        {"depth", picture.depth},
                        {"type", PictureTypeName(picture.type)},
                        {"format", FormatName(picture.format)},
                        {"mipmaps", picture.mipmaps},
                        {"swizzled", picture.swizzled()}});
    }
    // The chunk array is moved, not copied, into its bitmap's object; it is made anew on each turn
    // of the loop.
    out.push_back({{"name", b.name},
                   {"metaOffset", b.metaOffset},
                   {"chunks", std::move(chunks)},
                   {"reachedByName", b.reachedByName}});
  }
  PrintJson(list);
}

// A line formatted and appended to `out`. The text is written with fputs, never printf: the
// Windows C runtime's printf writes each call through at once, whatever the stream's buffer.
[[gnu::format(gnu_printf, 2, 3)]] void AppendLine(std::string& out, const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  std::va_list again;
  // The measuring pass below uses up `arguments`, so the writing pass needs a copy taken before
  // it.
  va_copy(again, arguments);
  const int size = std::vsnprintf(nullptr, 0, format, arguments);
  va_end(arguments);
  // A negative size is a formatting error and zero an empty line: in both cases `out` stays as it
  // was.
  if (size > 0) {
    const std::size_t at = out.size();
    // One byte more than the text is made room for, because vsnprintf also writes a null. With 10
    // characters held and a line of 5, `out` grows to 16, the line and its null fill 10 to 15, and
    // dropping the null leaves 15.
    out.resize(at + static_cast<std::size_t>(size) + 1);
    std::vsnprintf(out.data() + at, static_cast<std::size_t>(size) + 1, format, again);
    out.pop_back();  // the terminating null
  }
  va_end(again);
}

// Builds the lines in one string and writes it in pieces, so memory stays bounded on a map with
// many bitmaps.
void PrintText(const MapLayout& layout, const std::vector<ListedBitmap>& bitmaps) {
  std::string text;
  AppendLine(text, "%s: %s map, %zu bitmaps, file size %lld, index at %s\n", TerminalText(layout.mapName).c_str(),
             layout.kind == MapKind::Pc ? "a PC" : "an Xbox", bitmaps.size(), static_cast<long long>(layout.fileSize),
             HexOffset(layout.indexOffset).c_str());
  for (const auto& b : bitmaps) {
    // Where two bitmaps share a name, the earlier one's line carries a note, since a search by
    // name ends at the later one.
    AppendLine(text, "%s  meta %s  %zu chunk%s%s\n", TerminalText(b.name).c_str(), HexOffset(b.metaOffset).c_str(),
               b.chunks.size(), b.chunks.size() == 1 ? "" : "s",
               b.reachedByName ? "" : "  (a later bitmap bears this name: --bitmap finds that one; --all reaches both)");
    for (const auto& [c, picture] : b.chunks) {
      AppendLine(text, "  %3lld  raw offset %s  size %u  %s  %s\n", static_cast<long long>(c.number),
                 c.rawOffset.Hex8().c_str(), c.rawSize, LocationText(c.rawOffset).c_str(), DescribePicture(picture).c_str());
    }
    // Checked once a bitmap, not once a line, so the text can pass the limit by one bitmap's lines
    // before it is written.
    if (text.size() >= kWrittenAtOnce) {
      std::fputs(text.c_str(), stdout);
      text.clear();
    }
  }
  // Writes what is left below the limit; without it the end of the list would be lost.
  std::fputs(text.c_str(), stdout);
}

// Sets the order in which the shared maps appear in the raw listing, in JSON and in text. Each
// value is also the index of its entry in `listing.shared`.
constexpr RawLocation kSharedMaps[] = {RawLocation::MainMenu, RawLocation::Shared, RawLocation::SinglePlayerShared};

// 65536 bytes: the raw lines gathered before each write.
constexpr std::size_t kPrintBlock = 64 << 10;

std::string SizeText(const RawReference& r) { return r.size ? std::to_string(*r.size) : "not known"; }

// The first case that holds decides. BSPs without meta come first, because their raw references
// are not known and a plain verdict would rest on an incomplete list.
std::string StandingText(const RawListing& listing) {
  const std::string& map = listing.layout.mapName;
  if (!listing.bspsWithoutMeta.empty()) return BspsWithoutMetaStanding(map, listing.tags, listing.bspsWithoutMeta);
  if (listing.standsAlone) return map + " stands alone: it reads no raw data from a shared map.";
  if (listing.standsAloneButSounds) return map + " stands alone but for its sounds, which are not moved.";
  return map + " does not stand alone: it reads raw data from a shared map.";
}

// Each array or object is finished before the next key is added to `list`, since adding a key can
// move the members and break the references `classes`, `out` and `shared`. Keep that order when
// adding a key.
void PrintRawJson(const RawListing& listing) {
  const MapLayout& layout = listing.layout;
  nlohmann::ordered_json list = {{"map", layout.mapName}, {"kind", layout.fields().name}, {"fileSize", layout.fileSize},
                                 {"indexOffset", layout.indexOffset}};
  nlohmann::ordered_json& classes = list["classes"] = nlohmann::ordered_json::array();
  // The cast relies on the RawClass values running from 0 to kRawClassCount - 1 without a gap.
  for (std::size_t c = 0; c < kRawClassCount; ++c) classes.push_back(NameOf(static_cast<RawClass>(c)));
  nlohmann::ordered_json& out = list["references"] = nlohmann::ordered_json::array();
  for (const RawReference& r : listing.references) {
    // An unknown size is written as null, so a reader can tell it from a size of 0.
    out.push_back({{"class", NameOf(r.rawClass())},
                   {"tag", listing.tags.NameOf(r.entry)},
                   {"tagClass", listing.tags.tagClasses[r.entry]},
                   {"field", r.Field()},
                   {"location", LocationText(r.rawOffset)},
                   {"rawOffset", r.rawOffset.Hex8()},
                   {"position", r.rawOffset.position()},
                   {"size", r.size ? nlohmann::ordered_json(*r.size) : nlohmann::ordered_json(nullptr)}});
  }
  nlohmann::ordered_json& shared = list["shared"] = nlohmann::ordered_json::object();
  for (const RawLocation location : kSharedMaps) {
    const SharedUse& use = listing.shared[static_cast<std::size_t>(location)];
    // An entry is written for each of the three shared maps, even when its counts are 0, so the
    // keys do not depend on the map.
    shared[SharedMapName(location)] = {{"blocks", use.blocks}, {"bytes", use.bytes}, {"soundChunks", use.soundChunks}};
  }
  nlohmann::ordered_json& withoutMeta = list["bspTagsWithoutMeta"] = nlohmann::ordered_json::array();
  for (const std::size_t k : listing.bspsWithoutMeta) {
    withoutMeta.push_back({{"tag", listing.tags.NameOf(k)}, {"tagClass", listing.tags.tagClasses[k]}});
  }
  list["standsAloneButSounds"] = listing.standsAloneButSounds;
  list["standsAlone"] = listing.standsAlone;
  PrintJson(list);
}

void PrintRawText(const RawListing& listing) {
  const MapLayout& layout = listing.layout;
  PrintLine(stdout, layout.mapName + ": " + (layout.kind == MapKind::Pc ? "a PC" : "an Xbox") + " map, " +
                        std::to_string(listing.references.size()) + " raw references, file size " +
                        std::to_string(layout.fileSize) + ", index at " + HexOffset(layout.indexOffset));
  // A line a reference, written a block at a time: a map may hold hundreds of thousands.
  std::string lines;
  for (const RawReference& r : listing.references) {
    lines += "  ";
    lines += NameOf(r.rawClass());
    lines += "  ";
    lines += TerminalText(listing.tags.NameOf(r.entry));
    lines += "  " + r.Field() + "  ";
    lines += LocationText(r.rawOffset);
    lines += "  raw offset " + r.rawOffset.Hex8() + "  size " + SizeText(r) + "\n";
    if (lines.size() >= kPrintBlock) {
      std::fwrite(lines.data(), 1, lines.size(), stdout);
      lines.clear();
    }
  }
  // The rest of the lines must go out before the PrintLine calls below, or the last references
  // would appear after the summary.
  std::fwrite(lines.data(), 1, lines.size(), stdout);
  for (const std::size_t k : listing.bspsWithoutMeta) {
    // These tags have no reference to take a class from, so it comes from the tag class: "sbsp"
    // gives Bsp, anything else here Lightmap.
    PrintLine(stdout, std::string("  ") + NameOf(listing.tags.tagClasses[k] == "sbsp" ? RawClass::Bsp : RawClass::Lightmap) + "  " +
                          listing.tags.NameOf(k) +
                          "  raw references not known: no meta of its own, and no structure BSP block in the map holds it");
  }
  // Gathered during the loop and printed after it, so the sounds get one line of their own. With 3
  // chunks in one shared map and 5 in another it reads "3 in" the first, a comma, "5 in" the
  // second.
  std::string sounds;
  for (const RawLocation location : kSharedMaps) {
    const SharedUse& use = listing.shared[static_cast<std::size_t>(location)];
    PrintLine(stdout, "reads from " + SharedMapName(location) + ": " +
                          (use.blocks == 0 ? std::string("nothing")
                                           : std::to_string(use.blocks) + " raw block" + (use.blocks == 1 ? "" : "s") + ", " +
                                                 std::to_string(use.bytes) + " bytes"));
    if (use.soundChunks > 0) {
      sounds += (sounds.empty() ? "" : ", ") + std::to_string(use.soundChunks) + " in " + SharedMapName(location);
    }
  }
  PrintLine(stdout, "sounds: " + (sounds.empty() ? std::string("no permutation chunk in a shared map")
                                                 : "permutation chunks " + sounds + " (listed, not moved)"));
  PrintLine(stdout, StandingText(listing));
}

std::string ReadText(const ChunkRead& r) {
  return r.Named() + " at " + HexOffset(r.position) + ", " + std::to_string(r.size) + " bytes";
}

nlohmann::ordered_json ReadJson(const ChunkRead& r) {
  return {{"map", r.map}, {"bitmap", r.bitmap}, {"number", r.number}, {"position", r.position}, {"rawSize", r.size}};
}

// The listing holds pointers to ChunkRead objects, which must stay alive until this returns. JSON
// is printed for any map, with an empty "shared" when it is not a shared one; the text form then
// says so in one line and stops.
void PrintReaders(const std::string& map, const ReadersListing& listing, const std::string& folder, const SharedReaders& readers,
                  bool json) {
  const MapLayout& layout = listing.layout;
  if (json) {
    nlohmann::ordered_json out = {{"map", map}, {"shared", layout.shared() ? SharedMapName(layout.self) : ""},
                                  {"mapsDir", folder}};
    auto& chunks = out["chunks"] = nlohmann::ordered_json::array();
    for (const ReadOwnChunk& c : listing.chunks) {
      nlohmann::ordered_json by = nlohmann::ordered_json::array();
      for (const ChunkRead* r : c.readers) by.push_back(ReadJson(*r));
      chunks.push_back({{"bitmap", c.bitmap}, {"number", c.number}, {"rawOffset", c.rawOffset.Hex8()}, {"rawSize", c.size},
                        {"readers", std::move(by)}});
    }
    auto& elsewhere = out["elsewhere"] = nlohmann::ordered_json::array();
    for (const ChunkRead* r : listing.elsewhere) elsewhere.push_back(ReadJson(*r));
    out["unread"] = readers.unread();
    PrintJson(out);
    return;
  }
  // Returns before the unread maps are told: they matter only where readers were looked for.
  if (!layout.shared()) {
    PrintLine(stdout, map + " is not a shared map (map type " + std::to_string(layout.mapType) +
                          "): no other map reads its bytes.");
    return;
  }
  std::string text;
  AppendLine(text, "%s: %s, %zu chunks of its own, read by the maps of %s\n", TerminalText(layout.mapName).c_str(),
             SharedMapName(layout.self).c_str(), listing.chunks.size(), TerminalText(Quoted(folder)).c_str());
  for (const ReadOwnChunk& c : listing.chunks) {
    std::string by;
    // Joins the readers with commas; an empty result means no reader was found and is printed as
    // "no map".
    for (const ChunkRead* r : c.readers) by += (by.empty() ? "" : ", ") + r->Named();
    AppendLine(text, "%s  %3lld  raw offset %s  size %lld  read by %s\n", TerminalText(c.bitmap).c_str(),
               static_cast<long long>(c.number), c.rawOffset.Hex8().c_str(), static_cast<long long>(c.size),
               by.empty() ? "no map" : TerminalText(by).c_str());
    if (text.size() >= kWrittenAtOnce) {
      std::fputs(text.c_str(), stdout);
      text.clear();
    }
  }
  // Reads that match none of the chunks above are told apart, so that they are not lost from the
  // listing.
  for (const ChunkRead* r : listing.elsewhere) {
    AppendLine(text, "read where no chunk of its own lies: %s\n", TerminalText(ReadText(*r)).c_str());
  }
  std::fputs(text.c_str(), stdout);
  for (const std::string& unread : readers.unread()) PrintLine(stdout, "not read: " + unread);
}

}  // namespace

void ListVerb::Define(CLI::App& command) {
  command.add_option("MAP", maps_, "The map files; a folder stands for its .map files")
      ->required()
      ->type_name("")
      ->check(NonEmptyPath());
  auto* raw = command.add_flag("--raw", raw_, "Every raw reference of every class, and what the map reads from each shared map");
  auto* readers = command.add_flag("--readers", readers_,
                                   "For each chunk of a shared map, the maps of its folder (or --maps-dir) that point at its bytes");
  command.add_option("--maps-dir", mapsDir_, "Where the maps that read a shared map are, for --readers (default: its folder)")
      ->type_name("DIR")
      ->check(NonEmptyPath());
  command.add_flag("--json", json_, "Print one JSON object");
  // The parser then refuses --raw and --readers together, so RunOne need not handle both.
  raw->excludes(readers);
}

void ListVerb::Validate() {
  // An empty folder stands for the option not being given.
  if (!mapsDir_.empty() && !readers_) throw CLI::ValidationError("--maps-dir", "is for --readers");
}

int ListVerb::Run() {
  return RunOnEachMap(MapsGiven(maps_), {"listed", "listed"}, json_, Unchanged(), [this](const std::string& map) { return RunOne(map); });
}

// Gathers the readers on the first request for a folder and kind, and returns the kept ones after
// that. The kind is part of the key because one folder may hold maps of both kinds. A std::map
// does not move its elements on insertion, so references returned earlier stay valid. Folders are
// compared as text, so two spellings of one folder are two entries.
const SharedReaders& ListVerb::ReadersIn(const std::string& folder, MapKind kind) {
  const auto key = std::make_pair(folder, kind);
  auto it = readersIn_.find(key);
  if (it == readersIn_.end()) it = readersIn_.emplace(key, SharedReaders::Of(MapFilesIn(folder), kind)).first;
  return it->second;
}

int ListVerb::ListReadersOf(const std::string& map) {
  const std::string folder = SharedMapFolder(map, mapsDir_);
  // Stands in when ListReaders does not call the lambda, so that PrintReaders still has an object
  // to ask for unread maps.
  static const SharedReaders none;
  const SharedReaders* readers = &none;
  // The lambda gets the layout from ListReaders, as the kind of map is not known before, and also
  // notes which readers were used for the printing below. Its return type must be spelled out: a
  // deduced one would return a copy, not a reference to the kept object.
  const ReadersListing listing = ListReaders(map, [&](const MapLayout& layout) -> const SharedReaders& {
    readers = &ReadersIn(folder, layout.kind);
    return *readers;
  });
  PrintReaders(map, listing, folder, *readers, json_);
  return kExitDone;
}

// Nothing is caught here: an exception from reading a map passes to RunOnEachMap, and a finished
// listing gives kExitDone.
int ListVerb::RunOne(const std::string& map) {
  if (readers_) return ListReadersOf(map);
  if (raw_) {
    const RawListing listing = ListRaw(map);
    if (json_) {
      PrintRawJson(listing);
    } else {
      PrintRawText(listing);
    }
    return kExitDone;
  }
  const MapListing listing = ListMap(map);
  if (json_) {
    PrintListJson(listing.layout, listing.bitmaps);
  } else {
    PrintText(listing.layout, listing.bitmaps);
  }
  return kExitDone;
}

}  // namespace sablewren
