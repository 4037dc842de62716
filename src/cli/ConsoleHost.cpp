// The command line's host of a command.
#include "cli/ConsoleHost.h"

#include <cstdio>
#include <iostream>
#include <utility>

#include "boundary/Refusal.h"
#include "cli/Terminal.h"
#include "cli/TerminalText.h"

namespace sablewren {

void TerminalBar::SetMax(std::int64_t maximum) {
  max_ = maximum;
  Draw();
}

void TerminalBar::SetValue(std::int64_t value) {
  value_ = value;
  Draw();
}

void TerminalBar::Draw() {
  if (!draw_) return;
  if (value_ == 0 && shown_) {
    std::fputs("\r\033[K", stderr);  // the bar is back at 0: the work is over
    shown_ = false;
    return;
  }
  if (value_ == 0) return;
  constexpr int kWidth = 40;
  const double fraction = Fraction();
  const int filled = static_cast<int>(fraction * kWidth);
  std::fprintf(stderr, "\r[%s%s] %3d%%", std::string(static_cast<std::size_t>(filled), '#').c_str(),
               std::string(static_cast<std::size_t>(kWidth - filled), ' ').c_str(), static_cast<int>(fraction * 100));
  std::fflush(stderr);
  shown_ = true;
}

ConsoleHost::ConsoleHost() : bar_(IsTerminal(stderr)) {}

std::vector<std::string> ConsoleHost::TakeMessages() { return std::exchange(messages_, {}); }

MessageAnswer ConsoleHost::Tell(const std::string& text, MessageButtons buttons) {
  if (buttons == MessageButtons::YesNo) return answerYesNo ? answerYesNo(text) : MessageAnswer::No;
  messages_.push_back(text);
  return MessageAnswer::Ok;
}

MessageAnswer AnswerOnCommandLine(const std::string& question, bool yes) {
  if (yes) return MessageAnswer::Yes;
  if (!IsTerminal(stdin)) return MessageAnswer::No;
  std::fprintf(stderr, "%s [y/N] ", TerminalText(question).c_str());
  std::fflush(stderr);
  std::string answer;
  std::getline(std::cin, answer);
  return answer == "y" || answer == "Y" || answer == "yes" || answer == "Yes" ? MessageAnswer::Yes : MessageAnswer::No;
}

int ReportOutcome(CommandOutcome outcome, const std::vector<std::string>& messages, bool dryRun) {
  switch (outcome) {
    case CommandOutcome::Done:
      PrintLines(stdout, messages);
      if (dryRun) std::printf("Dry run: nothing was written.\n");
      return 0;
    case CommandOutcome::NothingChanged:
      PrintLines(stdout, messages);
      return 0;
    case CommandOutcome::Declined:
      std::fprintf(stderr, "The proper method was not confirmed (give --yes to confirm it). %s\n", kMapUnchanged);
      return 1;
    case CommandOutcome::AlreadyInternal:
    case CommandOutcome::Refused:
      break;
  }
  PrintLines(stderr, messages);
  return 1;
}

void PrintLines(std::FILE* stream, const std::vector<std::string>& lines) {
  for (const auto& line : lines) PrintLine(stream, line);
}

ThreadStart CommandLineThreads() {
  ThreadStart threads;
  threads.fewer = [](unsigned started, unsigned wanted) {
    const std::string of = std::to_string(wanted) + " threads could be started; going on with ";
    PrintLine(stderr, started == 0 ? "None of the " + of + "the main thread alone."
                                   : "Only " + std::to_string(started) + " of the " + of + "them.");
  };
  return threads;
}

}  // namespace sablewren
