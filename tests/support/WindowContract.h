// What every implementation of the window operations promises, written once as a table of cases:
// the Qt window, the Win32 window, the scripted window and the fuzzer's window each pass it
// through a small driver of their own.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "form/WindowOperations.h"

namespace sablewren {

// One implementation under test, with what a user would do to it and what it shows.
class WindowUnderTest {
 public:
  virtual ~WindowUnderTest() = default;
  [[nodiscard]] virtual WindowOperations& Window() = 0;
  // Whether it keeps lists, selections and dialogs.
  [[nodiscard]] virtual bool KeepsLists() const { return true; }

  // The user's own actions (no click is raised: the contract is the operations').
  virtual void UserSelectsList1(const std::string& text) = 0;  // the first entry with the text
  virtual void UserSelectsCombo1(const std::string& text) = 0;
  virtual void UserWillChoose(Dialog dialog, std::optional<std::string> file) = 0;  // nullopt cancels
  virtual void UserWillAnswer(MessageAnswer answer) = 0;

  // What it shows.
  [[nodiscard]] virtual std::vector<std::string> List1Entries() = 0;
  [[nodiscard]] virtual double PB1Fraction() = 0;  // the bar's value over its maximum
};

struct ContractCase {
  const char* name;
  bool needsLists;
  // The first broken promise, or empty when every one holds.
  std::function<std::string(WindowUnderTest& under)> run;
};

[[nodiscard]] const std::vector<ContractCase>& WindowContract();

}  // namespace sablewren
