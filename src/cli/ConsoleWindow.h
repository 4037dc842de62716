// The command line's window: the user's choices come from the arguments, message boxes are kept
// for the verb to print on stdout or stderr, and PB1 is a progress bar on stderr when it is a
// terminal. So the command line runs exactly the code the window runs.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "WindowOperations.h"

class ConsoleWindow : public WindowOperations {
 public:
  ConsoleWindow();

  // --- The user's choices.
  std::string mapFile;                           // what CMD1 yields
  std::function<std::string()> sharedFile;       // what CMD2 yields; empty cancels
  std::function<MessageAnswer(const std::string& question)> answerYesNo;
  bool SelectList1(const std::string& text);     // false when List1 has no such entry
  bool SelectCombo1(const std::string& text);
  void ChooseOption(Control option) { option1Chosen_ = option == Control::Option1; }
  [[nodiscard]] const std::vector<std::string>& List1Items() const { return list1_; }
  [[nodiscard]] const std::vector<std::string>& Combo1Items() const { return combo1_; }

  // The texts of the OK boxes shown so far, taken by the caller.
  std::vector<std::string> TakeMessages();

  // --- WindowOperations
  void SetHeight(WindowHeight height) override { height_ = height; }
  [[nodiscard]] WindowHeight Height() const override { return height_; }
  void SetCaption(const std::string&) override {}
  void SetEnabled(Control, bool) override {}
  void ClearList1() override;
  void AddList1(const std::string& text) override;
  [[nodiscard]] std::string List1Text() const override;
  void ClearCombo1() override;
  void AddCombo1(const std::string& text) override;
  [[nodiscard]] std::string Combo1Text() const override;
  [[nodiscard]] bool OptionChosen(Control option) const override;
  void SetFilter(Dialog, const std::string&) override {}
  [[nodiscard]] bool ShowDialog(Dialog dialog) override;
  [[nodiscard]] std::string FileName(Dialog dialog) const override;
  MessageAnswer ShowMessage(const std::string& text, MessageButtons buttons) override;
  void SetPB1Max(std::int64_t maximum) override;
  void SetPB1Value(std::int64_t value) override;
  void ShowPB1() override {}

 private:
  void DrawProgress();

  WindowHeight height_ = WindowHeight::Compact;
  std::vector<std::string> list1_;
  std::optional<std::size_t> list1Selected_;
  std::vector<std::string> combo1_;
  std::optional<std::size_t> combo1Selected_;
  bool option1Chosen_ = false;
  std::string fileNames_[2];
  std::vector<std::string> messages_;
  bool drawProgress_;
  bool progressShown_ = false;
  std::int64_t pb1Max_ = 100;
  std::int64_t pb1Value_ = 0;
};
