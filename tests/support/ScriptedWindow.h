// A window for tests: it keeps the state a real window would (list contents, selections, enabled
// controls, file names, height), records every operation in order, and answers file dialogs and
// message boxes from a script.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "form/WindowOperations.h"

namespace sablewren {

class ScriptedWindow : public WindowOperations {
 public:
  ScriptedWindow();

  // --- The script: what the user will do when asked.
  // The file the user picks at the next showing of a dialog; nullopt cancels it.
  void WillChoose(Dialog dialog, std::optional<std::string> path);
  void WillAnswer(MessageAnswer answer);  // for the next Yes/No box

  // --- The user's own actions (the test then raises the matching event).
  void SelectList1(const std::string& text);  // the first entry with that text
  void SelectCombo1(const std::string& text);
  void ChooseOption(Control option);

  // --- WindowOperations
  void SetHeight(WindowHeight height) override;
  [[nodiscard]] WindowHeight Height() const override { return height; }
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

  [[nodiscard]] bool Enabled(Control control) const { return enabled[static_cast<int>(control)]; }
  // The calls whose text starts with `prefix`, e.g. "SetPB1".
  [[nodiscard]] std::vector<std::string> CallsStartingWith(const std::string& prefix) const;

  // --- What the window shows; tests read these directly.
  std::vector<std::string> calls;  // every operation, in order, e.g. "SetEnabled(Combo1, false)"
  std::vector<std::string> messages;
  WindowHeight height{WindowHeight::Compact};
  std::string caption{"Sablewren - Kestrune"};
  std::array<bool, 4> enabled{};
  std::vector<std::string> list1;  // sorted as List1Before orders
  std::optional<std::size_t> list1Selected;
  std::vector<std::string> combo1;
  std::optional<std::size_t> combo1Selected;
  bool option1Chosen = false;  // Option2 is chosen at start
  std::array<std::string, 2> filters;
  std::array<std::string, 2> fileNames;
  std::int64_t pb1Max = 100;
  std::int64_t pb1Value = 0;
  bool pb1Visible = true;

 private:
  std::array<std::deque<std::optional<std::string>>, 2> dialogScript_;
  std::deque<MessageAnswer> answerScript_;
};

[[nodiscard]] const char* ControlName(Control control);

}  // namespace sablewren
