// A bitmap's preview beside the main window, painting the form's model (BitmapPreview): every
// chunk's caption, its picture or why there is none, "Choose shared.map..." where its shared map
// is missing, and "Replace..." under each. A separate, non-modal window: it never touches the
// main window or its state itself; its "Replace..." buttons ask the main window
// (replaceRequested) to put a picture into a chunk.
#pragma once

#include <QWidget>

#include <string>
#include <vector>

#include "form/BitmapPreview.h"
#include "map/MapState.h"

class QLabel;
class QPushButton;
class QScrollArea;

namespace sablewren {

class Prompter;

class PreviewWindow : public QWidget, public PreviewPrompts {
  Q_OBJECT

 public:
  // The bitmap of tag index entry `entry` of the map `state` holds, its shared maps as chosen in
  // `choices`. MapError where its chunk table cannot be read.
  PreviewWindow(QWidget* parent, const MapState& state, std::size_t entry, Prompter& prompter, SharedMapChoices& choices);

  // Each chunk's widgets, in the model's order, for the window tests.
  struct Panel {
    QLabel* image = nullptr;  // the picture, or why there is none
    QLabel* caption = nullptr;
    QPushButton* choose = nullptr;   // shown where the model offers to choose the shared map
    QPushButton* replace = nullptr;  // "Replace...": another picture for the chunk
  };
  [[nodiscard]] const std::vector<Panel>& Panels() const { return panels_; }

  [[nodiscard]] const BitmapPreview& Model() const { return model_; }
  [[nodiscard]] BitmapPreview& Model() { return model_; }

  // The bitmap of entry `entry` of `state` in place of the one shown. MapError where its chunk
  // table cannot be read: the one shown stays.
  void ShowBitmap(const MapState& state, std::size_t entry);
  // Paints the model again, after it was read again.
  void ShowModel();

  // --- PreviewPrompts: over this window.
  void Tell(const std::string& text) override;
  [[nodiscard]] std::string ChoosePicture(const std::string& filter, const std::string& current) override;

 signals:
  void replaceRequested(qint64 number);

 private:
  void Build();
  void Paint(std::size_t index);

  Prompter& prompter_;
  BitmapPreview model_;
  QScrollArea* scroll_ = nullptr;
  std::vector<Panel> panels_;
};

}  // namespace sablewren
