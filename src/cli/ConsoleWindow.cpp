// The command line's window.
#include "cli/ConsoleWindow.h"

#include <cstdio>
#include <utility>

#include "cli/Terminal.h"
#include "cli/TerminalText.h"

namespace sablewren {

// Plays the window's part on the command line: texts of OK boxes collect until TakeMessages, and
// PB1 becomes a text bar on stderr. Both PB1 setters store their number and redraw. Only a value
// of 0 wipes the bar, so it has to be set back to 0 before other text is printed.
ConsoleWindow::ConsoleWindow() : drawProgress_(IsTerminal(stderr)) {}

std::vector<std::string> ConsoleWindow::TakeMessages() { return std::exchange(messages_, {}); }

MessageAnswer ConsoleWindow::ShowMessage(const std::string& text, MessageButtons buttons) {
  // A question is not kept among the messages; with no answerYesNo set it is answered No.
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
  // No bar is on the line yet, so setting a maximum before the first step draws nothing.
  if (pb1Value_ == 0) return;
  constexpr int kWidth = 40;
  const double fraction = pb1Max_ > 0 ? static_cast<double>(pb1Value_) / static_cast<double>(pb1Max_) : 0;
  // 50 of 200 fills 10 of the 40 cells and reads 25%.
  const int filled = static_cast<int>(fraction * kWidth);
  std::fprintf(stderr, "\r[%s%s] %3d%%", std::string(static_cast<std::size_t>(filled), '#').c_str(),
               std::string(static_cast<std::size_t>(kWidth - filled), ' ').c_str(), static_cast<int>(fraction * 100));
  std::fflush(stderr);
  progressShown_ = true;
}

void PrintLines(std::FILE* stream, const std::vector<std::string>& lines) {
  for (const auto& line : lines) PrintLine(stream, line);
}

}  // namespace sablewren
