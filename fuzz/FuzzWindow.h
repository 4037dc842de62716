// The fuzzer's window: it keeps the lists, selections and dialog file names a window keeps,
// answers every dialog with the file it is given (an empty one cancels) and every question Yes,
// and stops the fuzzer on a fault the core reports as "An unexpected error" or a PB1 call out of
// its range.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "form/List1Order.h"
#include "form/WindowOperations.h"

namespace sablewren {

class FuzzWindow : public WindowOperations {
 public:
  std::string mapFile;     // what CMD1 yields; empty cancels
  std::string sharedFile;  // what CMD2 yields; empty cancels
  std::vector<std::string> list1, combo1;
  long list1Selected = -1, combo1Selected = -1;
  bool option1 = false;

  void SetHeight(WindowHeight h) override { height_ = h; }
  WindowHeight Height() const override { return height_; }
  void SetCaption(const std::string&) override {}
  void SetEnabled(Control, bool) override {}
  void ClearList1() override {
    list1.clear();
    list1Selected = -1;
  }
  // In sorted order; the selection stays on its entry.
  void AddList1(const std::string& text) override {
    const auto at = std::upper_bound(list1.begin(), list1.end(), text, List1Before);
    const long index = static_cast<long>(at - list1.begin());
    list1.insert(at, text);
    if (list1Selected >= index) ++list1Selected;
  }
  std::string List1Text() const override { return list1Selected < 0 ? "" : list1[static_cast<std::size_t>(list1Selected)]; }
  void ClearCombo1() override {
    combo1.clear();
    combo1Selected = -1;
  }
  void AddCombo1(const std::string& text) override { combo1.push_back(text); }
  std::string Combo1Text() const override {
    return combo1Selected < 0 ? "" : combo1[static_cast<std::size_t>(combo1Selected)];
  }
  bool OptionChosen(Control option) const override { return (option == Control::Option1) == option1; }
  void SetFilter(Dialog, const std::string&) override {}
  bool ShowDialog(Dialog dialog) override {
    const std::string& chosen = dialog == Dialog::CMD1 ? mapFile : sharedFile;
    if (chosen.empty()) return false;  // a cancel keeps the earlier name
    (dialog == Dialog::CMD1 ? cmd1_ : cmd2_) = chosen;
    return true;
  }
  std::string FileName(Dialog dialog) const override { return dialog == Dialog::CMD1 ? cmd1_ : cmd2_; }
  MessageAnswer ShowMessage(const std::string& text, MessageButtons buttons) override {
    if (text.rfind("An unexpected error", 0) == 0) std::abort();
    return buttons == MessageButtons::YesNo ? MessageAnswer::Yes : MessageAnswer::Ok;
  }
  void SetPB1Max(std::int64_t maximum) override {
    if (maximum < 1) std::abort();
    max_ = maximum;
  }
  void SetPB1Value(std::int64_t value) override {
    if (value < 0 || value > max_) std::abort();
    value_ = value;
  }
  void ShowPB1() override {}

  [[nodiscard]] std::int64_t PB1Max() const { return max_; }
  [[nodiscard]] std::int64_t PB1Value() const { return value_; }

 private:
  WindowHeight height_ = WindowHeight::Compact;
  std::string cmd1_, cmd2_;
  std::int64_t max_ = 100;
  std::int64_t value_ = 0;
};

}  // namespace sablewren
