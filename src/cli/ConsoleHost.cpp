// The command line's host of a command.
#include "cli/ConsoleHost.h"

#include <cstdio>
#include <iostream>
#include <utility>

#include "commands/Refusal.h"
#include "cli/Terminal.h"
#include "cli/TerminalText.h"

namespace sablewren {

namespace {

// A placement's progress on the terminal's bar. The bar counts the steps done, so a loop's last
// step fills it; the window's PB1 is given that step's number, one short of its maximum.
class TerminalProgress : public ThrottledProgress {
 public:
  // The bar is held twice: the base class sends it the throttled values, while Finish reaches it
  // directly.
  explicit TerminalProgress(TerminalBar& bar) : ThrottledProgress(bar), bar_(bar) {}
  void Finish(std::int64_t steps) override {
    // A loop of 10 steps last reports 9, which would leave the bar at 90%; setting 10 fills it.
    // Zero steps are skipped because a value of 0 would wipe the bar.
    if (steps > 0) bar_.SetValue(steps);
  }

 private:
  TerminalBar& bar_;
};

}  // namespace

void TerminalBar::SetMax(std::int64_t maximum) {
  max_ = maximum;
  Draw();
}

void TerminalBar::SetValue(std::int64_t value) {
  value_ = value;
  Draw();
}

void TerminalBar::End() {
  // Makes repeated calls harmless, and keeps the escape sequence out of the output when no bar is
  // on the line.
  if (!shown_) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  shown_ = false;
}

void TerminalBar::Draw() {
  if (!draw_) return;
  if (value_ == 0) {
    End();  // the bar is back at 0: this loop is over
    return;
  }
  constexpr int kWidth = 40;
  const double fraction = Fraction();
  // With 25 of 100 the fraction is 0.25, giving 10 marks, 30 blanks and " 25%". The fixed width
  // and the padded number keep the line's length the same, so each drawing covers the last one
  // after the carriage return.
  const int filled = static_cast<int>(fraction * kWidth);
  std::fprintf(stderr, "\r[%s%s] %3d%%", std::string(static_cast<std::size_t>(filled), '#').c_str(),
               std::string(static_cast<std::size_t>(kWidth - filled), ' ').c_str(), static_cast<int>(fraction * 100));
  std::fflush(stderr);
  shown_ = true;
}

ConsoleHost::ConsoleHost() : bar_(IsTerminal(stderr)) {}

ConsoleHost::~ConsoleHost() { bar_.End(); }

std::vector<std::string> ConsoleHost::TakeMessages() {
  bar_.End();
  // The host is left with an empty list, so a second call returns only what was told in between.
  return std::exchange(messages_, {});
}

// The progress object refers to this host's bar and must not outlive the host.
std::unique_ptr<PlacementProgress> ConsoleHost::NewProgress() { return std::make_unique<TerminalProgress>(bar_); }

void ConsoleHost::Tell(const std::string& text) {
  if (!printAsTold_) {
    messages_.push_back(text);
    return;
  }
  bar_.End();
  PrintLine(stdout, text);
}

// When summing up, `line` is never called and `count` is not used. The texts go through Tell, so
// they are kept or printed at once just as single messages are.
void ConsoleHost::TellBatch(std::size_t count, const std::function<std::string(std::size_t)>& line,
                            const std::vector<std::string>& closing, const std::function<std::string()>& sum) {
  if (!sumUp_) {
    CommandHost::TellBatch(count, line, closing, sum);
    return;
  }
  Tell(sum());
  for (const std::string& text : closing) Tell(text);
}

CommandAnswer ConsoleHost::Ask(const std::string& question) {
  bar_.End();  // the question may be asked on the terminal
  return answerYesNo ? answerYesNo(question) : CommandAnswer::No;
}

CommandAnswer AnswerOnCommandLine(const std::string& question, bool yes) {
  if (yes) return CommandAnswer::Yes;
  // With input from a pipe or a file nobody can be asked, so the answer is No without reading any
  // of it.
  if (!IsTerminal(stdin)) return CommandAnswer::No;
  std::fprintf(stderr, "%s [y/N] ", TerminalText(question).c_str());
  std::fflush(stderr);
  std::string answer;
  std::getline(std::cin, answer);
  // Only these four spellings confirm. An empty line, the end of the input or "YES" all count as
  // No.
  return answer == "y" || answer == "Y" || answer == "yes" || answer == "Yes" ? CommandAnswer::Yes : CommandAnswer::No;
}

// Declined prints its own line and leaves `messages` out. AlreadyInternal and Refused leave the
// switch to share the ending below: messages on stderr, status 1.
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

// For 3 started of 8 wanted the line reads "Only 3 of the 8 threads could be started; going on
// with them."; for 0 it begins "None of the 8 threads" and names the main thread instead.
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
