// A bitmap's preview as both windows show it: a panel for each chunk, in its table's order, with
// its caption, its picture scaled to fit or why it cannot be shown, where its data is read from,
// and what the user may do there: choose the shared map its data lies in, replace its picture.
// A window paints the panels and hands the clicks back here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "file/FileStamp.h"
#include "form/SharedMapChoices.h"
#include "form/WindowOperations.h"
#include "map/BitmapChunks.h"
#include "map/MapState.h"
#include "pictures/ChunkPicture.h"
#include "pictures/PictureData.h"

namespace sablewren {

// List1's context menu entry that opens the preview, and the words of the preview itself.
inline constexpr const char* kPreviewBitmap = "Preview Bitmap...";
inline constexpr const char* kReplacePicture = "Replace...";
inline constexpr const char* kNoChunks = "This bitmap has no chunks.";

struct PreviewPanel {
  ChunkFields fields;
  ChunkPicture picture;
  // "Reflexive number 2: 128x128 DXT5 0 mips, 16384 bytes in shared.map (/maps/shared.map)"
  std::string caption;
  DecodedPicture scaled;  // the picture scaled down to fit in the preview; none (0 x 0) where it is not shown
  std::string reason;     // why it is not shown
  std::string readFrom;   // the shared map its data is read from; empty for data in the map itself
  std::string chooseSharedMap;  // "Choose shared.map..." where the user may choose its shared map; else empty
  bool replaceable = false;     // whether "Replace..." can put a picture into the chunk

  [[nodiscard]] bool shown() const { return !scaled.rgba.empty(); }
};

class BitmapPreview {
 public:
  static constexpr int kLargest = 256;  // pixels a side a picture is scaled down to fit in, at 96 dpi

  // The bitmap of tag index entry `entry` of the map `state` holds. Its data in a shared map is
  // read from the file chosen for it in `choices`, else from the map's folder; a file chosen here
  // is kept there. MapError where its chunk table cannot be read.
  BitmapPreview(const MapState& state, std::size_t entry, SharedMapChoices& choices);

  [[nodiscard]] const std::string& Title() const { return title_; }  // "Preview - <name>"
  [[nodiscard]] const std::vector<PreviewPanel>& Panels() const { return panels_; }

  // The bitmap shown, and the version of the map it was read from.
  [[nodiscard]] std::size_t Entry() const { return entry_; }
  [[nodiscard]] const std::string& MapPath() const { return mapPath_; }
  [[nodiscard]] const FileStamp& MapStamp() const { return mapStamp_; }

  // Whether it shows entry `entry` of the map as `state` holds it now.
  [[nodiscard]] bool Shows(const MapState& state, std::size_t entry) const;

  // The bitmap of entry `entry` of `state` in place of the one shown. MapError where its chunk
  // table cannot be read: the one shown stays.
  void ShowBitmap(const MapState& state, std::size_t entry);

  // Every panel read again from `state` (the same bitmap, after its map changed). MapError where
  // its chunk table cannot be read.
  void Reload(const MapState& state);

  // The filter of the dialog that asks for the shared map panel `index`'s data lies in.
  [[nodiscard]] std::string SharedMapFilterFor(std::size_t index) const;

  // `file` chosen for the shared map panel `index`'s data lies in: that panel and every other whose
  // data lies in the same shared map read from it, here and in the previews of the map's other
  // bitmaps. An empty name (the dialog cancelled) changes nothing.
  void ChooseSharedMap(std::size_t index, const std::string& file);

  // Why "Replace..." may not go ahead on the map as `state` holds it now (another map opened, or
  // this one changed, since the preview read it: its chunk may be another); none where it may.
  [[nodiscard]] std::optional<std::string> ReplaceRefusal(const MapState& state) const;

 private:
  void Read(PreviewPanel& panel, const ByteImage& mapBytes) const;
  [[nodiscard]] std::string SharedPathOf(const ChunkFields& fields, const std::string& folder) const;

  SharedMapChoices& choices_;
  std::size_t entry_ = 0;
  std::string mapPath_;
  FileStamp mapStamp_;
  std::string title_;
  std::vector<PreviewPanel> panels_;
};

// The picture as a preview paints it, at most `largest` pixels a side: `scaled` enlarged texel by
// texel to fit, its shape kept, over a checkerboard of squares of a 32nd of `largest` wherever
// any of it lets the background show through: light grey and white, or dark greys under a picture
// that shows light (by its texels' alpha), so that every picture stands out from it. Every pixel
// opaque; none (0 x 0) for no picture.
[[nodiscard]] DecodedPicture PaintedPicture(const DecodedPicture& scaled, int largest);

// What "Replace..." asks of the window that shows the preview: a message and the picture dialog,
// both over the preview.
class PreviewPrompts {
 public:
  virtual ~PreviewPrompts() = default;
  virtual void Tell(const std::string& text) = 0;
  // The file chosen in an open dialog of `filter` ("description|patterns") that holds `current`;
  // empty for a cancel.
  [[nodiscard]] virtual std::string ChoosePicture(const std::string& filter, const std::string& current) = 0;
};

// "Replace..." under chunk `number` of the preview, as both windows run it: refused (told) where
// the preview shows the map as it was before its last change, also once the picture dialog has
// closed; else a picture chosen (the dialog holds `lastPicture`, which then holds the choice) and
// put in by ReplacePicture through `window`, and the preview read again. False where the map as saved cannot be shown: the window
// closes the preview rather than show the old one.
bool ReplaceInPreview(MapState& state, WindowOperations& window, BitmapPreview& preview, std::int64_t number,
                      PreviewPrompts& prompts, std::string& lastPicture);

}  // namespace sablewren
