// The command line's window: message boxes are kept for the verb to print on stdout or stderr,
// the proper method's question is answered by `answerYesNo`, and PB1 is a progress bar on stderr
// when it is a terminal. It keeps no lists, options or dialogs: the command line hands the chunk,
// the method and the shared map to the command itself.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "boundary/WindowOperations.h"

namespace sablewren {

class ConsoleWindow : public WindowOperations {
 public:
  ConsoleWindow();

  std::function<MessageAnswer(const std::string& question)> answerYesNo;  // none: No

  // The texts of the OK boxes shown so far, taken by the caller.
  std::vector<std::string> TakeMessages();
  // How full the progress bar is: its value over its maximum.
  [[nodiscard]] double PB1Fraction() const {
    return pb1Max_ > 0 ? static_cast<double>(pb1Value_) / static_cast<double>(pb1Max_) : 0;
  }

  // --- WindowOperations
  void SetHeight(WindowHeight height) override { height_ = height; }
  [[nodiscard]] WindowHeight Height() const override { return height_; }
  void SetCaption(const std::string&) override {}
  void SetEnabled(Control, bool) override {}
  void ClearList1() override {}
  void AddList1(const std::string&) override {}
  [[nodiscard]] std::string List1Text() const override { return {}; }
  void ClearCombo1() override {}
  void AddCombo1(const std::string&) override {}
  [[nodiscard]] std::string Combo1Text() const override { return {}; }
  [[nodiscard]] bool OptionChosen(Control option) const override { return option == Control::Option2; }
  void SetFilter(Dialog, const std::string&) override {}
  [[nodiscard]] bool ShowDialog(Dialog) override { return false; }
  [[nodiscard]] std::string FileName(Dialog) const override { return {}; }
  MessageAnswer ShowMessage(const std::string& text, MessageButtons buttons) override;
  void SetPB1Max(std::int64_t maximum) override;
  void SetPB1Value(std::int64_t value) override;
  void ShowPB1() override {}

 private:
  void DrawProgress();

  WindowHeight height_ = WindowHeight::Compact;
  std::vector<std::string> messages_;
  bool drawProgress_;
  bool progressShown_ = false;
  std::int64_t pb1Max_ = 100;
  std::int64_t pb1Value_ = 0;
};

// Prints each line with a newline.
void PrintLines(std::FILE* stream, const std::vector<std::string>& lines);

}  // namespace sablewren
