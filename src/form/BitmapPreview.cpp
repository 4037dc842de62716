// A bitmap's preview as both windows show it.
#include "form/BitmapPreview.h"

#include <algorithm>
#include <exception>
#include <filesystem>

#include "commands/Refusal.h"
#include "file/FileReason.h"
#include "form/WindowEvents.h"
#include "map/SharedMap.h"
#include "map/TagTable.h"
#include "pictures/PictureFormat.h"

namespace sablewren {

namespace {

// Where its data lies; a shared map by its path only where it was found there.
std::string WhereItLies(const PreviewPanel& panel, bool found) {
  // The internal case returns first, so a location is named only for data that lies in a shared
  // map.
  if (panel.fields.rawOffset.internal()) return "in the map";
  return "in " + SharedMapName(panel.fields.rawOffset.location()) + " (" + (found ? panel.readFrom : "not found") + ")";
}

// An import writes a picture into any chunk whose format and type a picture can have.
bool Replaceable(const ChunkPicture& picture) {
  const bool knownType = picture.type == PictureTypeCode::kFlat || picture.type == PictureTypeCode::kVolume ||
                         picture.type == PictureTypeCode::kCube;
  return knownType && FindFormat(picture.format) != nullptr;
}

}  // namespace

BitmapPreview::BitmapPreview(const MapState& state, std::size_t entry, SharedMapChoices& choices) : choices_(choices) {
  ShowBitmap(state, entry);
}

// Path and stamp are both compared, so a map saved again under the same path no longer counts as
// the one shown, even for the same entry.
bool BitmapPreview::Shows(const MapState& state, std::size_t entry) const {
  return entry == entry_ && state.mapPath() == mapPath_ && state.mapStamp() == mapStamp_;
}

void BitmapPreview::ShowBitmap(const MapState& state, std::size_t entry) {
  // Everything read before anything shown changes, so that a refusal leaves the bitmap shown.
  const auto chunks = ReadChunkTable(state.mapBytes(), state.tags.tagMetaOffsets[entry], state.layout.metaMagic);
  std::vector<PreviewPanel> panels(chunks.size());
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    panels[i].fields = chunks[i];
    panels[i].picture = ReadChunkPicture(state.mapBytes(), chunks[i].offset);
  }
  // The path and stamp are set before the loop below because SharedPathOf looks up choices by
  // mapPath_ and Read hands mapStamp_ to ReadChunkRaw.
  entry_ = entry;
  mapPath_ = state.mapPath();
  mapStamp_ = state.mapStamp();
  title_ = "Preview - " + state.tags.NameOf(entry);
  const std::string folder = SharedMapFolder(state.mapPath());
  for (PreviewPanel& panel : panels) {
    panel.readFrom = SharedPathOf(panel.fields, folder);
    Read(panel, state.mapBytes());
  }
  panels_ = std::move(panels);
}

void BitmapPreview::Reload(const MapState& state) { ShowBitmap(state, entry_); }

std::string BitmapPreview::SharedPathOf(const ChunkFields& fields, const std::string& folder) const {
  if (fields.rawOffset.internal()) return {};
  const RawLocation location = fields.rawOffset.location();
  // A file the user chose for this location wins over the default path in the map's folder, and it
  // is not checked here: Read finds out whether it exists.
  return choices_.Chosen(mapPath_, location).value_or(SharedMapPath(folder, SharedMapName(location)));
}

void BitmapPreview::Read(PreviewPanel& panel, const ByteImage& mapBytes) const {
  const bool internal = panel.fields.rawOffset.internal();
  const std::string sharedName = internal ? std::string() : SharedMapName(panel.fields.rawOffset.location());
  std::error_code ec;
  // The error_code overload reports a failed lookup as false instead of throwing, so an
  // unreachable path is treated like a missing file. Internal data needs no file and counts as
  // found.
  const bool found = internal || std::filesystem::is_regular_file(PathFromUtf8(panel.readFrom), ec);
  panel.caption = "Reflexive number " + std::to_string(panel.fields.number) + ": " + DescribePicture(panel.picture) + ", " +
                  std::to_string(panel.fields.rawSize) + " bytes " + WhereItLies(panel, found);
  // Set before the early return below, so a chunk whose shared map is missing can still offer a
  // replacement.
  panel.replaceable = Replaceable(panel.picture);
  // Read runs again on the same panel after a shared map is chosen, so the old picture, reason and
  // button text are cleared first.
  panel.scaled = {};
  panel.reason.clear();
  panel.chooseSharedMap.clear();
  if (!found) {
    panel.reason = "Its data lies in " + sharedName + ", which is not in the map's folder: choose it to see the picture.";
    panel.chooseSharedMap = "Choose " + sharedName + "...";
    return;
  }
  try {
    const ByteImage raw = ReadChunkRaw(mapBytes, mapStamp_, PictureDataOf(panel.picture, panel.fields, 0), panel.readFrom);
    panel.scaled = ChunkPreview(panel.picture, raw.bytes(), kLargest);
  } catch (...) {  // a refusal, too little memory, anything: the panel says so and the preview stays
    // An empty picture is what makes shown() false, so the window gives the reason instead.
    panel.scaled = {};
    panel.reason = RefusalMessage(std::current_exception(), "");
    // The shared map chosen may be the wrong one: the user can choose again.
    if (!internal) panel.chooseSharedMap = "Choose " + sharedName + "...";
  }
}

// Meant for a panel whose chooseSharedMap is set, which Read does only for shared data. An index
// past the panels throws std::out_of_range.
std::string BitmapPreview::SharedMapFilterFor(std::size_t index) const {
  return SharedMapFilter(SharedMapName(panels_.at(index).fields.rawOffset.location()));
}

void BitmapPreview::ChooseSharedMap(std::size_t index, const std::string& file) {
  if (file.empty()) return;
  const RawLocation location = panels_.at(index).fields.rawOffset.location();
  // SharedMapChoices ignores this when the preview's map is no longer the open one, so the loop
  // below gives the file to the panels directly rather than looking it up again.
  choices_.Choose(mapPath_, location, file);
  const ByteImage noMap;  // only shared data is read now
  for (PreviewPanel& panel : panels_) {
    // The internal test comes first, which both guards the location call and keeps internal panels
    // away from the empty map image.
    if (panel.fields.rawOffset.internal() || panel.fields.rawOffset.location() != location) continue;
    panel.readFrom = file;
    Read(panel, noMap);
  }
}

std::optional<std::string> BitmapPreview::ReplaceRefusal(const MapState& state) const {
  // Unlike Shows, this leaves the entry out: what matters is whether the chunk table was read from
  // the map as it is now.
  if (state.mapPath() == mapPath_ && state.mapStamp() == mapStamp_) return std::nullopt;
  return "This preview shows the map as it was before its last change: preview the bitmap again to replace its "
         "pictures. " + std::string(kMapUnchanged);
}

DecodedPicture PaintedPicture(const DecodedPicture& scaled, int largest) {
  if (scaled.width <= 0 || scaled.height <= 0 || largest <= 0) return {};
  const std::int64_t w = scaled.width, h = scaled.height, side = largest;
  DecodedPicture painted;
  // The shape kept: the full height where that leaves the width inside, else the full width.
  if (side * w / h <= side) {
    painted.width = static_cast<int>(side * w / h);
    painted.height = largest;
  } else {
    painted.width = largest;
    painted.height = static_cast<int>(side * h / w);
  }
  painted.width = std::max(painted.width, 1);
  painted.height = std::max(painted.height, 1);
  bool seeThrough = false;
  // The picture's brightness as it shows (each texel by its alpha): a light one, as the white
  // texels of an A8 crosshair, goes over a dark checkerboard, on which it can be seen.
  std::int64_t luma = 0, weight = 0;
  for (std::size_t i = 0; i + 3 < scaled.rgba.size(); i += 4) {
    const std::uint8_t* t = &scaled.rgba[i];
    seeThrough = seeThrough || t[3] != 255;
    luma += (299 * t[0] + 587 * t[1] + 114 * t[2]) / 1000 * t[3];
    weight += t[3];
  }
  const bool light = weight > 0 && luma > 153 * weight;
  const int squares[2] = {light ? 51 : 204, light ? 85 : 255};
  const int square = std::max(1, largest / 32);
  painted.rgba.resize(static_cast<std::size_t>(painted.width) * static_cast<std::size_t>(painted.height) * 4);
  for (int y = 0; y < painted.height; ++y) {
    const std::int64_t sy = (2 * std::int64_t{y} + 1) * h / (2 * std::int64_t{painted.height});  // the texel under the pixel's centre
    for (int x = 0; x < painted.width; ++x) {
      const std::int64_t sx = (2 * std::int64_t{x} + 1) * w / (2 * std::int64_t{painted.width});
      const std::uint8_t* texel = &scaled.rgba[static_cast<std::size_t>((sy * w + sx) * 4)];
      std::uint8_t* pixel = &painted.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(painted.width) + static_cast<std::size_t>(x)) * 4];
      const int alpha = seeThrough ? texel[3] : 255;
      const int back = squares[(x / square + y / square) % 2];
      for (int c = 0; c < 3; ++c) pixel[c] = static_cast<std::uint8_t>((texel[c] * alpha + back * (255 - alpha) + 127) / 255);
      pixel[3] = 255;
    }
  }
  return painted;
}

bool ReplaceInPreview(MapState& state, WindowOperations& window, BitmapPreview& preview, std::int64_t number,
                      PreviewPrompts& prompts, std::string& lastPicture) {
  // Tells the user and reports whether to stop. It is called twice because the state can change
  // while the picture dialog is open.
  const auto refused = [&] {
    const auto refusal = preview.ReplaceRefusal(state);
    if (refusal) prompts.Tell(*refusal);
    return refusal.has_value();
  };
  if (refused()) return true;
  const std::string file = prompts.ChoosePicture(kPictureFilter, lastPicture);
  if (file.empty()) return true;
  // Kept before the second check, so the next dialog holds this choice even if the replacement is
  // then refused.
  lastPicture = file;
  if (refused()) return true;  // the map changed while the dialog was open
  (void)ReplacePicture(state, window, {preview.Entry(), number}, file);
  try {
    // Runs whatever ReplacePicture's outcome was. It also takes over the map's current stamp,
    // without which a further replacement after a save would be refused as out of date.
    preview.Reload(state);
  } catch (...) {  // the map as saved cannot be shown
    return false;
  }
  return true;
}

}  // namespace sablewren
