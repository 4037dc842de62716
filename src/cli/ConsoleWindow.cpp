// The command line's window.
#include "ConsoleWindow.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "Terminal.h"

ConsoleWindow::ConsoleWindow() : drawProgress_(IsTerminal(stderr)) {}

bool ConsoleWindow::SelectList1(const std::string& text) {
  const auto it = std::find(list1_.begin(), list1_.end(), text);
  if (it == list1_.end()) return false;
  list1Selected_ = static_cast<std::size_t>(it - list1_.begin());
  return true;
}

bool ConsoleWindow::SelectCombo1(const std::string& text) {
  const auto it = std::find(combo1_.begin(), combo1_.end(), text);
  if (it == combo1_.end()) return false;
  combo1Selected_ = static_cast<std::size_t>(it - combo1_.begin());
  return true;
}

std::vector<std::string> ConsoleWindow::TakeMessages() { return std::exchange(messages_, {}); }

void ConsoleWindow::ClearList1() {
  list1_.clear();
  list1Selected_.reset();
}

void ConsoleWindow::AddList1(const std::string& text) {
  list1_.insert(std::upper_bound(list1_.begin(), list1_.end(), text), text);
  list1Selected_.reset();  // the command line selects after the list is filled
}

std::string ConsoleWindow::List1Text() const { return list1Selected_ ? list1_[*list1Selected_] : std::string(); }

void ConsoleWindow::ClearCombo1() {
  combo1_.clear();
  combo1Selected_.reset();
}

void ConsoleWindow::AddCombo1(const std::string& text) { combo1_.push_back(text); }

std::string ConsoleWindow::Combo1Text() const {
  return combo1Selected_ ? combo1_[*combo1Selected_] : std::string();
}

bool ConsoleWindow::OptionChosen(Control option) const {
  return option == Control::Option1 ? option1Chosen_ : !option1Chosen_;
}

bool ConsoleWindow::ShowDialog(Dialog dialog) {
  const std::string chosen = dialog == Dialog::CMD1 ? mapFile : (sharedFile ? sharedFile() : std::string());
  if (chosen.empty()) return false;
  fileNames_[dialog == Dialog::CMD1 ? 0 : 1] = chosen;
  return true;
}

std::string ConsoleWindow::FileName(Dialog dialog) const { return fileNames_[dialog == Dialog::CMD1 ? 0 : 1]; }

MessageAnswer ConsoleWindow::ShowMessage(const std::string& text, MessageButtons buttons) {
  if (buttons == MessageButtons::YesNo) return answerYesNo ? answerYesNo(text) : MessageAnswer::No;
  messages_.push_back(text);
  return MessageAnswer::Ok;
}

void ConsoleWindow::SetPB1Max(std::int64_t maximum) {
  pb1Max_ = maximum;
  DrawProgress();
}

void ConsoleWindow::SetPB1Value(std::int64_t value) {
  pb1Value_ = value;
  DrawProgress();
}

void ConsoleWindow::DrawProgress() {
  if (!drawProgress_) return;
  if (pb1Value_ == 0 && progressShown_) {
    std::fputs("\r\033[K", stderr);  // the bar is back at 0: the work is over
    progressShown_ = false;
    return;
  }
  if (pb1Value_ == 0) return;
  constexpr int kWidth = 40;
  const double fraction = pb1Max_ > 0 ? static_cast<double>(pb1Value_) / static_cast<double>(pb1Max_) : 0;
  const int filled = static_cast<int>(fraction * kWidth);
  std::fprintf(stderr, "\r[%s%s] %3d%%", std::string(static_cast<std::size_t>(filled), '#').c_str(),
               std::string(static_cast<std::size_t>(kWidth - filled), ' ').c_str(), static_cast<int>(fraction * 100));
  std::fflush(stderr);
  progressShown_ = true;
}
