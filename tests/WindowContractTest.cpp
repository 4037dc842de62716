// The window contract run against the scripted window and the fuzzer's window (the Qt window runs
// the same cases in its own tests); and the command line's host, which is no window, keeping the
// promises a command relies on: the question answered as the user does, the bar past 2^31.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>

#include "cli/ConsoleHost.h"
#include "FuzzWindow.h"
#include "ScriptedWindow.h"
#include "WindowContract.h"

using namespace sablewren;

namespace {

// Lets the shared contract cases play the user on the scripted window. Answers and file choices
// are queued before the window asks for them.
class ScriptedUnderTest : public WindowUnderTest {
 public:
  WindowOperations& Window() override { return window_; }
  void UserSelectsList1(const std::string& text) override { window_.SelectList1(text); }
  void UserSelectsCombo1(const std::string& text) override {
    const auto it = std::find(window_.combo1.begin(), window_.combo1.end(), text);
    // Written straight to the field, past any check a window method might make. A text that is not
    // in the list gives the index one past the last entry.
    window_.combo1Selected = static_cast<std::size_t>(it - window_.combo1.begin());  // as the user may, enabled or not
  }
  void UserWillChoose(Dialog dialog, std::optional<std::string> file) override { window_.WillChoose(dialog, std::move(file)); }
  void UserWillAnswer(MessageAnswer answer) override { window_.WillAnswer(answer); }
  std::vector<std::string> List1Entries() override { return window_.list1; }
  double PB1Fraction() override { return static_cast<double>(window_.pb1Value) / static_cast<double>(window_.pb1Max); }

 private:
  ScriptedWindow window_;
};

// The same adapter for the fuzzer's window, which has no script: the user's acts are written
// directly into its fields.
class FuzzUnderTest : public WindowUnderTest {
 public:
  WindowOperations& Window() override { return window_; }
  void UserSelectsList1(const std::string& text) override {
    window_.list1Selected = std::find(window_.list1.begin(), window_.list1.end(), text) - window_.list1.begin();
  }
  void UserSelectsCombo1(const std::string& text) override {
    window_.combo1Selected = std::find(window_.combo1.begin(), window_.combo1.end(), text) - window_.combo1.begin();
  }
  // The dialog picks the field to fill: CMD1 sets the map file, any other dialog the shared file.
  void UserWillChoose(Dialog dialog, std::optional<std::string> file) override {
    (dialog == Dialog::CMD1 ? window_.mapFile : window_.sharedFile) = file.value_or("");
  }
  void UserWillAnswer(MessageAnswer) override {}  // it answers every question Yes
  std::vector<std::string> List1Entries() override { return window_.list1; }
  double PB1Fraction() override {
    return static_cast<double>(window_.PB1Value()) / static_cast<double>(window_.PB1Max());
  }
 private:
  FuzzWindow window_;
};

template <typename T>
class WindowContractTest : public ::testing::Test {};

using Implementations = ::testing::Types<ScriptedUnderTest, FuzzUnderTest>;
// Runs the typed test below once for each listed type; another window joins the contract by being
// added to the list.
TYPED_TEST_SUITE(WindowContractTest, Implementations);

TYPED_TEST(WindowContractTest, KeepsEveryPromise) {
  int run = 0;
  for (const ContractCase& c : WindowContract()) {
    // A new window for each case, so no selection, queued answer or bar value carries over to the
    // next.
    TypeParam under;
    if (c.needsLists && !under.KeepsLists()) continue;
    // The fuzzer's window answers every question Yes, by design: it is not asked No.
    if constexpr (std::is_same_v<TypeParam, FuzzUnderTest>) {
      // The case is recognised by its exact name, so renaming it in the contract would make it run
      // here and expect a No that this window cannot give.
      if (std::string(c.name) == "a question answers as the user does") continue;
    }
    EXPECT_EQ(c.run(under), "") << c.name;
    ++run;
  }
  // Skipped cases do not count, so the test cannot pass by skipping everything.
  EXPECT_GE(run, 2);
}

TEST(ConsoleHost, AnswersTheQuestionAsTheUserDoesAndKeepsTheMessages) {
  ConsoleHost host;
  EXPECT_EQ(host.Ask("Continue?"), CommandAnswer::No);  // nobody to ask: No
  std::deque<CommandAnswer> answers{CommandAnswer::No, CommandAnswer::Yes};
  // Hands out one prepared answer per question. The deque is captured by reference and front()
  // needs an entry, so no more than two questions may be asked while this handler is set.
  host.answerYesNo = [&](const std::string&) {
    const CommandAnswer a = answers.front();
    answers.pop_front();
    return a;
  };
  EXPECT_EQ(host.Ask("Continue?"), CommandAnswer::No);
  EXPECT_EQ(host.Ask("Continue?"), CommandAnswer::Yes);
  host.Tell("Done");
  // Taking the messages also empties the store, so the second call finds nothing.
  EXPECT_EQ(host.TakeMessages(), std::vector<std::string>{"Done"});
  EXPECT_TRUE(host.TakeMessages().empty());
}

TEST(ConsoleHost, ItsBarShowsItsValueWithinItsRangeAlsoPast2To31) {
  const struct {
    std::int64_t maximum, value;
    // The expected filled share, from 0 to 1. 511 of 512 is about 0.998, further from 1 than the
    // tolerance of 0.001, so a bar that fills one step early fails.
    double fraction;
  } cases[] = {{10, 3, 0.3}, {5'000'000'000LL, 5'000'000'000LL, 1.0}, {5'000'000'000LL, 2'500'000'000LL, 0.5},
               {1, 0, 0.0}, {512, 511, 511.0 / 512}};
  for (const auto& c : cases) {
    TerminalBar bar(false);
    bar.SetMax(c.maximum);
    bar.SetValue(c.value);
    EXPECT_NEAR(bar.Fraction(), c.fraction, 0.001) << c.value << " of " << c.maximum;
  }
}

TEST(ConsoleHost, ALoopsLastStepFillsItsBarAndAResetEmptiesIt) {
  ConsoleHost host;
  const auto progress = host.NewProgress();
  for (const std::int64_t steps : std::vector<std::int64_t>{1, 512, 5'000'000'000LL}) {
    // The host's bar is shared by all three loops, so it is reset before each Start. The lengths
    // cover a single step and a count past 32 bits.
    progress->Reset();
    progress->Start(steps);
    progress->Finish(steps);
    // Compared exactly, without the tolerance used above: a finished loop must show a completely
    // full bar, even one of 5,000,000,000 steps.
    EXPECT_EQ(host.bar().Fraction(), 1.0) << steps;
    progress->Reset();
    EXPECT_EQ(host.bar().Fraction(), 0.0) << steps;
  }
}

}  // namespace
