// `list MAP [--json]`.
#include "ListVerb.h"

#include <nlohmann/json.hpp>

#include <cstdio>

#include "BitmapChunks.h"
#include "CliSession.h"
#include "HandleToHex.h"
#include "MapError.h"
#include "RawLocation.h"
#include "TagTable.h"

namespace {

struct ListedBitmap {
  std::string name;
  std::int64_t metaOffset;
  std::vector<ChunkFields> chunks;
};

// Every entry of class "bitm" in index order, each with its own meta (no lookup by name).
std::vector<ListedBitmap> ListBitmaps(const MapState& state) {
  std::vector<ListedBitmap> bitmaps;
  for (const std::size_t i : BitmapEntries(state.tagClasses, state.tagCount)) {
    bitmaps.push_back({state.tagNames[i + 1], state.tagMetaOffsets[i],
                       ReadChunkTable(state.mapBytes, state.tagMetaOffsets[i], state.metaMagic)});
  }
  return bitmaps;
}

std::string LocationText(std::uint32_t rawOffset) {
  const RawLocation location = LocationOf(rawOffset);
  return location == RawLocation::Internal ? "internal" : SharedMapName(location);
}

// 8 upper-case hex digits, most significant first.
std::string Hex8(std::uint32_t value) { return SwapHex(SwapHex(DecToHex(value))); }

void PrintJson(const MapState& state, const std::vector<ListedBitmap>& bitmaps) {
  nlohmann::ordered_json list = {{"map", state.mapName}, {"fileSize", state.fileSize}, {"indexOffset", state.indexOffset}};
  nlohmann::ordered_json& out = list["bitmaps"] = nlohmann::ordered_json::array();
  for (const auto& b : bitmaps) {
    nlohmann::ordered_json chunks = nlohmann::ordered_json::array();
    for (const auto& c : b.chunks) {
      chunks.push_back({{"number", c.number},
                        {"rawOffset", Hex8(c.rawOffset)},
                        {"rawSize", c.rawSize},
                        {"location", LocationText(c.rawOffset)}});
    }
    out.push_back({{"name", b.name}, {"metaOffset", b.metaOffset}, {"chunks", std::move(chunks)}});
  }
  std::printf("%s\n", list.dump(2).c_str());
}

void PrintText(const MapState& state, const std::vector<ListedBitmap>& bitmaps) {
  std::printf("%s: %zu bitmaps, file size %lld, index at %s\n", state.mapName.c_str(), bitmaps.size(),
              static_cast<long long>(state.fileSize), HexOffset(state.indexOffset).c_str());
  for (const auto& b : bitmaps) {
    std::printf("%s  meta %s  %zu chunk%s\n", b.name.c_str(), HexOffset(b.metaOffset).c_str(), b.chunks.size(),
                b.chunks.size() == 1 ? "" : "s");
    for (const auto& c : b.chunks) {
      std::printf("  %3lld  raw offset %s  size %u  %s\n", static_cast<long long>(c.number), Hex8(c.rawOffset).c_str(),
                  c.rawSize, LocationText(c.rawOffset).c_str());
    }
  }
}

}  // namespace

void ListVerb::Define(CLI::App& command) {
  command.add_option("MAP", map_, "The map file")->required()->check(NonEmptyPath());
  command.add_flag("--json", json_, "Print one JSON object");
}

int ListVerb::Run() {
  CliSession session;
  if (!session.Open(map_)) return kExitRefused;
  const auto bitmaps = ListBitmaps(session.state);
  if (json_) {
    PrintJson(session.state, bitmaps);
  } else {
    PrintText(session.state, bitmaps);
  }
  return kExitDone;
}
