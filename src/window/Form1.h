// The program's one window: every control at its place, the two file dialogs and the message
// boxes, implementing the window operations with real widgets and handing its five events to
// the core. It holds the map state and no map logic.
#pragma once

#include <QPointer>
#include <QWidget>

#include <array>
#include <memory>

#include "form/DialogFiles.h"
#include "form/Form1Layout.h"
#include "form/PB1Range.h"
#include "form/SharedMapChoices.h"
#include "form/WindowOperations.h"
#include "map/MapState.h"
#include "window/Prompter.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace sablewren {

class List1Box;
class PreviewWindow;

class Form1 : public QWidget, public WindowOperations {
  Q_OBJECT

 public:
  explicit Form1(std::unique_ptr<Prompter> prompter = std::make_unique<QtPrompter>());
  ~Form1() override;

  // The window load event: run once, before the window first shows.
  void Load();
  // Opens the map given on the command line, as if it had been chosen in CMD1.
  void OpenAtStart(const QString& path);
  // A right-click on List1: "Preview Bitmap..." shows the entry under it in the preview window,
  // opened if it is not, raised if it is.
  void OfferPreview(const QPoint& at);
  // A preview's "Replace...": a picture chosen and put into chunk `number` of its bitmap.
  void ReplaceFromPreview(PreviewWindow& preview, std::int64_t number);

  // Client heights in pixels at 96 dpi (layout units / 15).
  [[nodiscard]] static int ClientHeight(WindowHeight height);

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

  // The controls, for the window tests.
  QPushButton* command1 = nullptr;
  List1Box* list1 = nullptr;
  QLabel* label2 = nullptr;
  QComboBox* combo1 = nullptr;
  QLabel* label1 = nullptr;
  QRadioButton* option1 = nullptr;
  QRadioButton* option2 = nullptr;
  QPushButton* command2 = nullptr;
  QProgressBar* pb1 = nullptr;
  [[nodiscard]] const MapState& state() const { return state_; }

 private:
  void BuildControls();
  void FitFont();
  // A map opened in CMD1 or at start: what the previews chose for another map is forgotten.
  void AfterOpen();
  [[nodiscard]] QWidget* ControlWidget(Control control) const;
  template <typename Widget>
  [[nodiscard]] Widget* As(Form1Control control) const {
    return static_cast<Widget*>(controls_[IndexOf(control)]);
  }

  MapState state_;
  std::unique_ptr<Prompter> prompter_;
  WindowHeight height_ = WindowHeight::Compact;
  DialogFiles dialogs_;
  std::string picture_;  // the picture dialog's last choice
  QPointer<PreviewWindow> preview_;  // the one preview; closed, it deletes itself
  SharedMapChoices sharedChoices_;
  PB1Range pb1Range_;
  std::array<QWidget*, kForm1Controls.size()> controls_{};  // in the table's order
};

}  // namespace sablewren
