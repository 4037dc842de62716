// The program's one window on Windows, from the system's own controls: every control at its
// place, scaled for the monitor's DPI, the two open dialogs and the message boxes, implementing
// the window operations and handing its events to the core. It holds the map state and no map
// logic, as the Linux window does.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "form/CaptionFit.h"
#include "form/DialogFiles.h"
#include "form/Form1Layout.h"
#include "form/PB1Range.h"
#include "form/SharedMapChoices.h"
#include "form/WindowOperations.h"
#include "map/MapState.h"
#include "win32/PreviewWindow.h"
#include "win32/Prompter.h"

namespace sablewren {

class Form1 : public WindowOperations {
 public:
  // The window made hidden, at the full height; Load, then show it.
  explicit Form1(std::unique_ptr<Prompter> prompter = std::make_unique<SystemPrompter>());
  ~Form1() override;
  Form1(const Form1&) = delete;
  Form1& operator=(const Form1&) = delete;

  [[nodiscard]] HWND Handle() const { return window_; }
  // The window load event: run once, before the window first shows.
  void Load();
  // Opens the map given on the command line, as if it had been chosen in CMD1.
  void OpenAtStart(const std::wstring& path);
  // Shows the window (`how` as ShowWindow takes it), the focus on List1.
  void Show(int how);
  // Takes the window's messages until it is closed; returns the program's exit code.
  int Run();
  // List1's context menu, asked for at the screen point `at` by a right-click, or by the keyboard
  // (the context-menu key, Shift+F10) where `at` is null: "Preview Bitmap..." on the entry under
  // the pointer, or the one selected, shows it in the preview, made if there is none, raised if
  // there is.
  void OfferPreview(const POINT* at);
  // The preview (none before the first, or once closed and not yet made again).
  [[nodiscard]] PreviewWindow* Preview() const { return preview_ != nullptr && preview_->IsOpen() ? preview_.get() : nullptr; }

  // Client heights in pixels at 96 dpi (layout units / 15).
  [[nodiscard]] static int ClientHeight(WindowHeight height);
  // The control the keyboard focus moves to from `from` with Tab (or Shift+Tab when
  // `backwards`): List1, Command1, Command2, Combo1, Option1, Option2, disabled ones skipped.
  [[nodiscard]] HWND NextInTabOrder(HWND from, bool backwards) const;

  // --- WindowOperations
  void SetHeight(WindowHeight height) override;
  [[nodiscard]] WindowHeight Height() const override { return height_; }
  void SetCaption(const std::string& text) override;
  void SetEnabled(Control control, bool enabled) override;
  void ClearList1() override;
  void AddList1(const std::string& text) override;
  [[nodiscard]] std::string List1Text() const override;
  void ClearCombo1() override;
  void AddCombo1(const std::string& text) override;
  [[nodiscard]] std::string Combo1Text() const override;
  [[nodiscard]] bool OptionChosen(Control option) const override;
  void SetFilter(Dialog dialog, const std::string& filter) override;
  [[nodiscard]] bool ShowDialog(Dialog dialog) override;
  [[nodiscard]] std::string FileName(Dialog dialog) const override;
  MessageAnswer ShowMessage(const std::string& text, MessageButtons buttons) override;
  void SetPB1Max(std::int64_t maximum) override;
  void SetPB1Value(std::int64_t value) override;
  void ShowPB1() override;

  // The controls, for the tests.
  HWND command1 = nullptr;
  HWND list1 = nullptr;
  HWND label2 = nullptr;
  HWND combo1 = nullptr;
  HWND label1 = nullptr;
  HWND option1 = nullptr;
  HWND option2 = nullptr;
  HWND command2 = nullptr;
  HWND pb1 = nullptr;
  [[nodiscard]] const MapState& state() const { return state_; }
  [[nodiscard]] UINT Dpi() const { return dpi_; }
  [[nodiscard]] HFONT Font() const { return font_; }
  // How wide a caption of CaptionFit is drawn in its control, with the window's font.
  [[nodiscard]] int CaptionWidth(const CaptionRoom& caption) const;

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK List1Procedure(HWND list, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                         DWORD_PTR form);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void CreateControls();
  void LayOut();
  void FitFont();
  void Command(HWND control, WORD code);
  [[nodiscard]] HWND ControlWindow(Control control) const;
  [[nodiscard]] HWND Window(Form1Control control) const { return controls_[IndexOf(control)]; }
  [[nodiscard]] int Scaled(int pixels) const;
  [[nodiscard]] SIZE OuterSize(WindowHeight height) const;
  void HoldList1Drawing();
  // A map opened in CMD1 or at start: what the previews chose for another map is forgotten.
  void AfterOpen();
  // A preview's "Replace...": a picture chosen and put into chunk `number` of its bitmap.
  void ReplaceFromPreview(std::int64_t number);
  // The window sized for `height` at the present DPI, moved to `topLeft` unless it is null.
  void ResizeTo(const POINT* topLeft, WindowHeight height);

  MapState state_;
  std::unique_ptr<Prompter> prompter_;
  HWND window_ = nullptr;
  HFONT font_ = nullptr;
  UINT dpi_ = USER_DEFAULT_SCREEN_DPI;
  bool endsProgram_ = false;  // closing it ends the message loop (the program's window, not a test's)
  WindowHeight height_ = WindowHeight::Full;
  DialogFiles dialogs_;
  std::vector<std::string> list1Texts_;  // List1's entries in its order, as the core gave them
  LRESULT selectedAtPress_ = LB_ERR;     // List1's selection when the mouse button went down
  bool list1Held_ = false;               // List1 draws nothing until the window takes its messages
  bool list1HadFocus_ = false;
  PB1Range pb1Range_;
  SharedMapChoices sharedChoices_;
  std::string picture_;  // the picture dialog's last choice
  std::unique_ptr<PreviewWindow> preview_;  // the one preview; closed, its window is gone
  std::array<HWND, kForm1Controls.size()> controls_{};  // in the table's order
};

}  // namespace sablewren
