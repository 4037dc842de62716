// The map's signature.
#include "commands/ResignMap.h"

#include <algorithm>
#include <optional>
#include <string>

#include "commands/MapChange.h"
#include "file/MapError.h"
#include "map/OwnedBytes.h"
#include "map/MapCheck.h"
#include "map/MapLayout.h"
#include "map/MapView.h"
#include "map/Signature.h"

namespace sablewren {

SignatureReport ReadMapSignature(const std::string& path) {
  const MapFile map = MapFile::Open(path);
  const FileSignature s = ReadSignature(map.image());
  return {s.stored, s.computed, false};
}

SignatureReport ResignMap(const std::string& path, std::chrono::milliseconds lockWait, CommandHost& host) {
  MapState state;
  state.map = MapFile::Open(path, lockWait);
  const FileSignature s = ReadSignature(state.mapBytes());
  SignatureReport report{s.stored, s.computed, false};
  if (s.stored == s.computed) return report;
  RequireSoundStructure(state.mapBytes());  // before the layout, which a damaged map cannot give
  // Only the header's and the index's values are needed: the four bytes written are the signature's.
  state.layout = ReadMapLayout(state.mapBytes());
  MapChange change(state, host, SaveSteps{});
  change.Begin();
  // Only the signature's four bytes are written over the old file, which keeps its length.
  change.edit().Store4Value(s.at, s.computed);
  change.layout().fileSize = state.mapStamp().size;
  change.Save();
  report.saved = true;
  return report;
}

namespace {

constexpr std::int64_t kPadSize = 512;
constexpr std::int64_t kPadWord = 32;  // the block's word that makes the map's words XOR to the value
constexpr std::int64_t kLargestMap = std::int64_t{1} << 32;  // the header's 32-bit file size

// Where the map's padding block of a signing lies: its last 512 bytes, when they begin with the
// mark and nothing of the map owns any of them; nullopt when there is none.
std::optional<FileOffset> SignaturePad(const MapState& state) {
  const std::int64_t at = state.layout.fileSize - kPadSize;
  const auto mark = std::string(kSignaturePadMark);
  if (at < MapHeader::kSize || at + kPadSize > static_cast<std::int64_t>(state.mapBytes().size())) return std::nullopt;
  for (std::size_t i = 0; i < mark.size(); ++i) {
    if (state.mapBytes()[static_cast<std::size_t>(at) + i] != static_cast<std::uint8_t>(mark[i])) return std::nullopt;
  }
  if (OwnedBytes::Of(state.mapBytes(), state.layout, state.tags).AnyOwner(at, at + kPadSize)) return std::nullopt;
  return at;
}

}  // namespace

SignatureReport ResignMapTo(const std::string& path, std::chrono::milliseconds lockWait, std::uint32_t value,
                            CommandHost& host) {
  MapState state;
  state.map = MapFile::Open(path, lockWait);
  const FileSignature before = ReadSignature(state.mapBytes());
  // Already signed to the value: saving it again would only replace the file with the same bytes.
  if (before.stored == value && before.computed == value) return {before.stored, before.computed, false};
  RequireSoundStructure(state.mapBytes());
  StoreMapView(state, ReadMapView(state.mapBytes()));
  MapChange change(state, host, SaveSteps{});
  const std::optional<FileOffset> found = SignaturePad(state);
  FileOffset pad = found.value_or(state.layout.fileSize);
  std::int64_t newFileSize = found ? state.layout.fileSize : state.layout.fileSize + kPadSize;
  if (newFileSize >= kLargestMap) {
    throw MapError("The map would grow to " + std::to_string(newFileSize) +
                   " bytes for the block that signs it, more than the 4 GiB a map's header can give as its size.");
  }
  // The word on a 4-byte boundary, as the words are counted from 2048.
  const FileOffset word = (pad + kPadWord + 3) / 4 * 4;
  change.Begin();
  ImageEdit& edit = change.edit();
  if (!found) {
    edit.Grow(static_cast<std::size_t>(newFileSize));
    edit.Keep(pad, kPadSize);
    std::fill(edit.image().data() + pad, edit.image().data() + newFileSize, 0);
    const std::string mark(kSignaturePadMark);
    std::copy(mark.begin(), mark.end(), edit.image().data() + pad);
    edit.Store4Value(MapHeader::kFileSize, newFileSize);
  }
  edit.Store4Value(word, 0);
  // The words' XOR with the block's word 0, made `value` by that word.
  const std::uint32_t rest = ComputeSignature(edit.image(), newFileSize);
  edit.Store4Value(word, rest ^ value);
  edit.Store4Value(before.at, value);
  change.layout().fileSize = newFileSize;
  change.Save();
  return {before.stored, ReadSignature(state.mapBytes()).computed, true};  // the saved map's words, read again
}

}  // namespace sablewren
