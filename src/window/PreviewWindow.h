// A bitmap's pictures beside the main window: every chunk's picture whole, scaled to fit and on a
// checkerboard where it has alpha, with its number, size, format, mipmaps and where its data
// lies. Data in a shared map that is not in the map's folder waits for the user to choose it.
// A separate, non-modal window: it never touches the main window or its state itself; its
// "Replace..." buttons ask the main window (replaceRequested) to put a picture into a chunk.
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
class QScrollArea;

namespace sablewren {

class Prompter;
class SharedMapChoices;

class PreviewWindow : public QWidget {
  Q_OBJECT

 public:
  // The bitmap of tag index entry `entry` of the map `state` holds. A shared map the user chooses
  // is kept in `choices`, and one chosen before is read from there.
  PreviewWindow(QWidget* parent, const MapState& state, std::size_t entry, Prompter& prompter, SharedMapChoices& choices);

  // What each chunk's panel shows, for the window tests.
  struct Panel {
    ChunkFields fields;
    ChunkPicture picture;
    std::string sharedPath;      // where its shared map is looked for; empty for the map's own data
    QLabel* image = nullptr;     // the picture, or why there is none
    QLabel* caption = nullptr;
    QPushButton* choose = nullptr;  // shown while its shared map is missing
    QPushButton* replace = nullptr;  // "Replace...": another picture for the chunk
  };
  [[nodiscard]] const std::vector<Panel>& Panels() const { return panels_; }

  // The bitmap shown, and the version of the map it was read from.
  [[nodiscard]] std::size_t Entry() const { return entry_; }
  [[nodiscard]] const FileStamp& MapStamp() const { return mapStamp_; }
  [[nodiscard]] const std::string& MapPath() const { return mapPath_; }

  // Whether it shows entry `entry` of the map as `state` holds it now.
  [[nodiscard]] bool Shows(const MapState& state, std::size_t entry) const;

  // The bitmap of entry `entry` of `state` in place of the one shown. MapError where its chunk
  // table cannot be read: the one shown stays.
  void ShowBitmap(const MapState& state, std::size_t entry);

  // Every panel read again from `state` (the same bitmap, after its map changed).
  void Reload(const MapState& state);

  static constexpr int kLargest = 256;  // pixels a picture is scaled down to fit in

 signals:
  void replaceRequested(qint64 number);

 private:
  void Show(Panel& panel, const ByteImage& mapBytes);
  void ChooseSharedMap(std::size_t index);
  // Where a chunk's data in a shared map is read: the file chosen for it, else the map's folder.
  [[nodiscard]] std::string SharedPathOf(const ChunkFields& fields, const std::string& folder) const;

  Prompter& prompter_;
  SharedMapChoices& choices_;
  QScrollArea* scroll_ = nullptr;
  std::size_t entry_ = 0;
  std::string mapPath_;
  FileStamp mapStamp_;
  std::vector<Panel> panels_;
};

}  // namespace sablewren
