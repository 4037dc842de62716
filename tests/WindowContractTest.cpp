// The window contract run against the scripted window, the fuzzer's window and the command line's
// console; the Qt window runs the same cases in its own tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>

#include "cli/ConsoleWindow.h"
#include "FuzzWindow.h"
#include "ScriptedWindow.h"
#include "WindowContract.h"

using namespace sablewren;

namespace {

class ScriptedUnderTest : public WindowUnderTest {
 public:
  WindowOperations& Window() override { return window_; }
  void UserSelectsList1(const std::string& text) override { window_.SelectList1(text); }
  void UserSelectsCombo1(const std::string& text) override {
    const auto it = std::find(window_.combo1.begin(), window_.combo1.end(), text);
    window_.combo1Selected = static_cast<std::size_t>(it - window_.combo1.begin());  // as the user may, enabled or not
  }
  void UserWillChoose(Dialog dialog, std::optional<std::string> file) override { window_.WillChoose(dialog, std::move(file)); }
  void UserWillAnswer(MessageAnswer answer) override { window_.WillAnswer(answer); }
  std::vector<std::string> List1Entries() override { return window_.list1; }
  double PB1Fraction() override { return static_cast<double>(window_.pb1Value) / static_cast<double>(window_.pb1Max); }

 private:
  ScriptedWindow window_;
};

class FuzzUnderTest : public WindowUnderTest {
 public:
  WindowOperations& Window() override { return window_; }
  void UserSelectsList1(const std::string& text) override {
    window_.list1Selected = std::find(window_.list1.begin(), window_.list1.end(), text) - window_.list1.begin();
  }
  void UserSelectsCombo1(const std::string& text) override {
    window_.combo1Selected = std::find(window_.combo1.begin(), window_.combo1.end(), text) - window_.combo1.begin();
  }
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

class ConsoleUnderTest : public WindowUnderTest {
 public:
  ConsoleUnderTest() {
    window_.answerYesNo = [this](const std::string&) {
      const MessageAnswer a = answers_.front();
      answers_.pop_front();
      return a;
    };
  }
  WindowOperations& Window() override { return window_; }
  [[nodiscard]] bool KeepsLists() const override { return false; }
  void UserSelectsList1(const std::string&) override {}
  void UserSelectsCombo1(const std::string&) override {}
  void UserWillChoose(Dialog, std::optional<std::string>) override {}
  void UserWillAnswer(MessageAnswer answer) override { answers_.push_back(answer); }
  std::vector<std::string> List1Entries() override { return {}; }
  double PB1Fraction() override { return window_.PB1Fraction(); }

 private:
  ConsoleWindow window_;
  std::deque<MessageAnswer> answers_;
};

template <typename T>
class WindowContractTest : public ::testing::Test {};

using Implementations = ::testing::Types<ScriptedUnderTest, FuzzUnderTest, ConsoleUnderTest>;
TYPED_TEST_SUITE(WindowContractTest, Implementations);

TYPED_TEST(WindowContractTest, KeepsEveryPromise) {
  int run = 0;
  for (const ContractCase& c : WindowContract()) {
    TypeParam under;
    if (c.needsLists && !under.KeepsLists()) continue;
    // The fuzzer's window answers every question Yes, by design: it is not asked No.
    if constexpr (std::is_same_v<TypeParam, FuzzUnderTest>) {
      if (std::string(c.name) == "a question answers as the user does") continue;
    }
    EXPECT_EQ(c.run(under), "") << c.name;
    ++run;
  }
  EXPECT_GE(run, 2);
}

}  // namespace
