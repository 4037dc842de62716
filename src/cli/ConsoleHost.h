// The command line's host of a command: the messages kept for the verb to print on stdout or
// stderr, the proper method's question answered by `answerYesNo`, and the progress a bar on
// stderr when it is a terminal. The stages show nothing: there is no window.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "commands/CommandHost.h"
#include "commands/OrderedWork.h"
#include "commands/ThrottledProgress.h"

namespace sablewren {

// The bar on a terminal: drawn while the work goes on, wiped when it is back at 0 and when the work
// is over, so that whatever is printed next begins a line of its own.
class TerminalBar : public ProgressBar {
 public:
  explicit TerminalBar(bool draw) : draw_(draw) {}
  void SetMax(std::int64_t maximum) override;
  void SetValue(std::int64_t value) override;
  void Show() override {}
  // The work is over: the bar's line is cleared, if it is drawn.
  void End();
  // How full it is: its value over its maximum.
  [[nodiscard]] double Fraction() const { return max_ > 0 ? static_cast<double>(value_) / static_cast<double>(max_) : 0; }

 private:
  void Draw();

  bool draw_;
  bool shown_ = false;
  std::int64_t max_ = 100;
  std::int64_t value_ = 0;
};

class ConsoleHost : public CommandHost {
 public:
  ConsoleHost();
  ConsoleHost(const ConsoleHost&) = delete;
  ConsoleHost& operator=(const ConsoleHost&) = delete;
  ~ConsoleHost() override;  // the bar ended, also when a failure passes by on its way to be printed

  std::function<CommandAnswer(const std::string& question)> answerYesNo;  // none: No

  // The texts of the OK messages told so far, taken by the caller to print them: the bar is ended
  // first.
  std::vector<std::string> TakeMessages();
  // From now on each message is printed on stdout as it is told, none kept: for a command whose
  // every message is an OK one (a batch's lines, told once its map is saved).
  void PrintAsTold() { printAsTold_ = true; }
  // From now on a batch is told by the line that sums it up and its closing lines, not a line a
  // chunk (--quiet).
  void SumUpBatches() { sumUp_ = true; }
  [[nodiscard]] const TerminalBar& bar() const { return bar_; }

  void Tell(const std::string& text) override;
  [[nodiscard]] CommandAnswer Ask(const std::string& question) override;
  [[nodiscard]] std::unique_ptr<PlacementProgress> NewProgress() override;
  void Reached(CommandStage) override {}
  void TellBatch(std::size_t count, const std::function<std::string(std::size_t)>& line,
                 const std::vector<std::string>& closing, const std::function<std::string()>& sum) override;

 private:
  std::vector<std::string> messages_;
  bool printAsTold_ = false;
  bool sumUp_ = false;
  TerminalBar bar_;
};

// The proper method's question as the command line answers it: Yes when `yes` (--yes, or a dry
// run, which writes nothing either way), else asked on the terminal when there is one, else No.
[[nodiscard]] CommandAnswer AnswerOnCommandLine(const std::string& question, bool yes);

// What a command the command line hosted ends in, printed: its messages on stdout when it was done
// or had nothing to change (with the dry run's closing line), else on stderr; the exit status.
[[nodiscard]] int ReportOutcome(CommandOutcome outcome, const std::vector<std::string>& messages, bool dryRun);

// Prints each line with a newline.
void PrintLines(std::FILE* stream, const std::vector<std::string>& lines);

// Worker threads as the command line starts them: where the system gives fewer than wanted, a
// line on stderr says so, and the command goes on with those it has.
[[nodiscard]] ThreadStart CommandLineThreads();

}  // namespace sablewren
