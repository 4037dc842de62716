// A bitmap's pictures beside the main window: every chunk's picture, scaled to fit and on a
// checkerboard where it has alpha, with its number, size, format, mipmaps and where its data
// lies. Data in a shared map that is not in the map's folder waits for the user to choose it.
// A separate, non-modal window: the main window and its state are never touched.
#pragma once

#include <QWidget>

#include <string>
#include <vector>

#include "map/BitmapChunks.h"
#include "pictures/ChunkPicture.h"
#include "file/FileStamp.h"
#include "map/MapState.h"

class QLabel;
class QPushButton;

namespace sablewren {

class Prompter;

class PreviewWindow : public QWidget {
  Q_OBJECT

 public:
  // The bitmap of tag index entry `entry` of the map `state` holds.
  PreviewWindow(QWidget* parent, const MapState& state, std::size_t entry, Prompter& prompter);

  // What each chunk's panel shows, for the window tests.
  struct Panel {
    ChunkFields fields;
    ChunkPicture picture;
    std::string sharedPath;      // where its shared map is looked for; empty for the map's own data
    QLabel* image = nullptr;     // the picture, or why there is none
    QLabel* caption = nullptr;
    QPushButton* choose = nullptr;  // shown while its shared map is missing
  };
  [[nodiscard]] const std::vector<Panel>& Panels() const { return panels_; }

  static constexpr int kLargest = 256;  // pixels a picture is scaled down to fit in

 private:
  void Show(Panel& panel, const ByteImage& mapBytes);
  void ChooseSharedMap(std::size_t index);

  Prompter& prompter_;
  FileStamp mapStamp_;
  std::vector<Panel> panels_;
};

}  // namespace sablewren
