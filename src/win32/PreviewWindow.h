// A bitmap's preview beside the main window on Windows, painting the form's model (BitmapPreview)
// as the Linux preview does: every chunk's caption, its picture (over a checkerboard where it
// lets any of it show through) or why there is none, "Choose shared.map..." where its shared map
// is missing, and "Replace..." under each; scrolled, and scaled for the monitor's DPI. It never
// touches the main window or its state itself: its "Replace..." buttons ask the main window (the
// `replace` callback) to put a picture into a chunk. Closed, its window is destroyed.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "form/BitmapPreview.h"
#include "map/MapState.h"
#include "win32/Prompter.h"

namespace sablewren {

class PreviewWindow : public PreviewPrompts {
 public:
  // The bitmap of tag index entry `entry` of the map `state` holds, its shared maps as chosen in
  // `choices`, in a window owned by `owner` and placed beside it, hidden until Show. MapError
  // where its chunk table cannot be read.
  PreviewWindow(HWND owner, const MapState& state, std::size_t entry, Prompter& prompter, SharedMapChoices& choices,
                std::function<void(std::int64_t number)> replace);
  ~PreviewWindow() override;
  PreviewWindow(const PreviewWindow&) = delete;
  PreviewWindow& operator=(const PreviewWindow&) = delete;

  [[nodiscard]] HWND Handle() const { return window_; }
  // Whether its window is there to be shown again (not closed).
  [[nodiscard]] bool IsOpen() const { return window_ != nullptr && IsWindowVisible(window_); }
  // Shown, brought back where it was minimized, in front and active.
  void Show();

  [[nodiscard]] const BitmapPreview& Model() const { return model_; }
  [[nodiscard]] BitmapPreview& Model() { return model_; }
  // The bitmap of entry `entry` of `state` in place of the one shown. MapError where its chunk
  // table cannot be read: the one shown stays.
  void ShowBitmap(const MapState& state, std::size_t entry);
  // Paints the model again, after it was read again.
  void ShowModel();

  // Each chunk's controls and picture, in the model's order, for the tests.
  struct Panel {
    HWND caption = nullptr;
    HWND reason = nullptr;   // shown where there is no picture
    HWND choose = nullptr;   // shown where the model offers to choose the shared map
    HWND replace = nullptr;  // "Replace..."
    HBITMAP picture = nullptr;  // the picture as painted, a DIB section; none where it is not shown
    int pictureWidth = 0, pictureHeight = 0;
    RECT pictureAt{};  // where it is painted, in the window's client area (scrolled)
  };
  [[nodiscard]] const std::vector<Panel>& Panels() const { return panels_; }
  [[nodiscard]] UINT Dpi() const { return dpi_; }

  // --- PreviewPrompts: over this window.
  void Tell(const std::string& text) override;
  [[nodiscard]] std::string ChoosePicture(const std::string& filter, const std::string& current) override;

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void Build();
  void Paint(std::size_t index);
  void PaintPicture(std::size_t index);
  void FreePictures();
  void TakeFont();
  void LayOut();
  void ScrollTo(int position);
  void Command(HWND control);
  void DrawPictures(HDC dc) const;
  [[nodiscard]] int Scaled(int pixels) const;
  [[nodiscard]] int TextHeight(HWND control, int width) const;

  Prompter& prompter_;
  BitmapPreview model_;
  std::function<void(std::int64_t number)> replace_;
  HWND window_ = nullptr;
  HWND noChunks_ = nullptr;
  HFONT font_ = nullptr;
  UINT dpi_ = USER_DEFAULT_SCREEN_DPI;
  std::vector<Panel> panels_;
  int contentHeight_ = 0;  // of everything laid out, in pixels
  int scrolled_ = 0;       // pixels scrolled down
};

}  // namespace sablewren
