// `list MAP [--json]`.
#include "cli/ListVerb.h"

#include <nlohmann/json.hpp>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "cli/Json.h"
#include "cli/TerminalText.h"
#include "commands/MapReports.h"
#include "map/MapFault.h"
#include "map/RawOffset.h"
#include "pictures/PictureFormat.h"

namespace sablewren {

namespace {

constexpr std::size_t kWrittenAtOnce = std::size_t{64} << 10;  // of the text, held until written

std::string LocationText(RawOffset rawOffset) {
  return rawOffset.internal() ? "internal" : SharedMapName(rawOffset.location());
}

void PrintJson(const MapLayout& layout, const std::vector<ListedBitmap>& bitmaps) {
  nlohmann::ordered_json list = {{"map", layout.mapName}, {"kind", layout.fields().name}, {"fileSize", layout.fileSize},
                                 {"indexOffset", layout.indexOffset}};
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
    out.push_back({{"name", b.name},
                   {"metaOffset", b.metaOffset},
                   {"chunks", std::move(chunks)},
                   {"reachedByName", b.reachedByName}});
  }
  std::fputs(JsonText(list).c_str(), stdout);
}

// A line formatted and appended to `out`. The text is written with fputs, never printf: the
// Windows C runtime's printf writes each call through at once, whatever the stream's buffer.
[[gnu::format(gnu_printf, 2, 3)]] void AppendLine(std::string& out, const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  std::va_list again;
  va_copy(again, arguments);
  const int size = std::vsnprintf(nullptr, 0, format, arguments);
  va_end(arguments);
  if (size > 0) {
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(size) + 1);
    std::vsnprintf(out.data() + at, static_cast<std::size_t>(size) + 1, format, again);
    out.pop_back();  // the terminating null
  }
  va_end(again);
}

void PrintText(const MapLayout& layout, const std::vector<ListedBitmap>& bitmaps) {
  std::string text;
  AppendLine(text, "%s: %s map, %zu bitmaps, file size %lld, index at %s\n", TerminalText(layout.mapName).c_str(),
             layout.kind == MapKind::Pc ? "a PC" : "an Xbox", bitmaps.size(), static_cast<long long>(layout.fileSize),
             HexOffset(layout.indexOffset).c_str());
  for (const auto& b : bitmaps) {
    AppendLine(text, "%s  meta %s  %zu chunk%s%s\n", TerminalText(b.name).c_str(), HexOffset(b.metaOffset).c_str(),
               b.chunks.size(), b.chunks.size() == 1 ? "" : "s",
               b.reachedByName ? "" : "  (a later bitmap bears this name: --bitmap finds that one; --all reaches both)");
    for (const auto& [c, picture] : b.chunks) {
      AppendLine(text, "  %3lld  raw offset %s  size %u  %s  %s\n", static_cast<long long>(c.number),
                 c.rawOffset.Hex8().c_str(), c.rawSize, LocationText(c.rawOffset).c_str(), DescribePicture(picture).c_str());
    }
    if (text.size() >= kWrittenAtOnce) {
      std::fputs(text.c_str(), stdout);
      text.clear();
    }
  }
  std::fputs(text.c_str(), stdout);
}

}  // namespace

void ListVerb::Define(CLI::App& command) {
  command.add_option("MAP", map_, "The map file")->required()->check(NonEmptyPath());
  command.add_flag("--json", json_, "Print one JSON object");
}

int ListVerb::Run() {
  const MapListing listing = ListMap(map_);
  if (json_) {
    PrintJson(listing.layout, listing.bitmaps);
  } else {
    PrintText(listing.layout, listing.bitmaps);
  }
  return kExitDone;
}

}  // namespace sablewren
