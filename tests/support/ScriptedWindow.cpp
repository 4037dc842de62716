// A window for tests that records every operation and answers from a script.
#include "ScriptedWindow.h"

#include "form/List1Order.h"

#include <algorithm>
#include <stdexcept>

namespace sablewren {

namespace {

// The name as it stands in the recorded calls, such as "ShowDialog(CMD2)"; whatever is not CMD1
// reads as CMD2.
const char* DialogName(Dialog dialog) { return dialog == Dialog::CMD1 ? "CMD1" : "CMD2"; }

// The place of a dialog in the two-entry arrays filters, fileNames and dialogScript_, which all
// have to use the same order.
std::size_t Index(Dialog dialog) { return dialog == Dialog::CMD1 ? 0 : 1; }

}  // namespace

const char* ControlName(Control control) {
  switch (control) {
    case Control::Combo1: return "Combo1";
    case Control::Command2: return "Command2";
    case Control::Option1: return "Option1";
    case Control::Option2: return "Option2";
  }
  // Reached only by a value that none of the cases names.
  return "?";
}

ScriptedWindow::ScriptedWindow() = default;

// Each dialog has its own queue, so the answers for CMD1 and CMD2 can be scripted in any order
// between the two. A nullopt is queued like a path and uses up one showing.
void ScriptedWindow::WillChoose(Dialog dialog, std::optional<std::string> path) {
  dialogScript_[Index(dialog)].push_back(std::move(path));
}

void ScriptedWindow::WillAnswer(MessageAnswer answer) { answerScript_.push_back(answer); }

void ScriptedWindow::SelectList1(const std::string& text) {
  const auto it = std::find(list1.begin(), list1.end(), text);
  // An unknown text throws before the selection is touched, so a test cannot go on with the entry
  // selected earlier.
  if (it == list1.end()) throw std::logic_error("List1 has no entry " + text);
  list1Selected = static_cast<std::size_t>(it - list1.begin());
}

void ScriptedWindow::SelectCombo1(const std::string& text) {
  // A user cannot pick from a disabled list, so the event that enables Combo1 has to run before
  // this.
  if (!Enabled(Control::Combo1)) throw std::logic_error("Combo1 is disabled");
  const auto it = std::find(combo1.begin(), combo1.end(), text);
  if (it == combo1.end()) throw std::logic_error("Combo1 has no entry " + text);
  combo1Selected = static_cast<std::size_t>(it - combo1.begin());
}

// One flag holds both options, so choosing one gives up the other; a control other than Option1
// counts as Option2.
void ScriptedWindow::ChooseOption(Control option) { option1Chosen = option == Control::Option1; }

void ScriptedWindow::SetHeight(WindowHeight h) {
  calls.push_back("SetHeight(" + std::to_string(static_cast<int>(h)) + ")");
  height = h;
}

void ScriptedWindow::SetCaption(const std::string& text) {
  calls.push_back("SetCaption(" + text + ")");
  caption = text;
}

void ScriptedWindow::SetEnabled(Control control, bool on) {
  calls.push_back(std::string("SetEnabled(") + ControlName(control) + ", " + (on ? "true" : "false") + ")");
  // The control's number is the index, so it must lie in 0 to 3, the size of the array.
  enabled[static_cast<int>(control)] = on;
}

void ScriptedWindow::ClearList1() {
  calls.push_back("ClearList1()");
  list1.clear();
  // The selection is an index that List1Text uses unchecked, so it must not outlive the entries.
  list1Selected.reset();
}

void ScriptedWindow::AddList1(const std::string& text) {
  calls.push_back("AddList1(" + text + ")");
  // The binary search needs list1 sorted by the same List1Before, which holds because entries are
  // added only here. An entry that ranks equal to others goes after them: "b" added to [a, b]
  // lands at index 2.
  const auto at = std::upper_bound(list1.begin(), list1.end(), text, List1Before);
  // Taken before the insert, which makes the iterator invalid, since the selection is compared
  // with it afterwards.
  const auto index = static_cast<std::size_t>(at - list1.begin());
  list1.insert(at, text);
  // With [b, m] and m selected at 1, adding "a" at index 0 moves the selection to 2, while adding
  // "z" at index 2 leaves it at 1.
  if (list1Selected && *list1Selected >= index) ++*list1Selected;  // the selection stays on its entry
}

// Nothing selected reads as an empty text, just as a selected entry without text would.
std::string ScriptedWindow::List1Text() const { return list1Selected ? list1[*list1Selected] : std::string(); }

void ScriptedWindow::ClearCombo1() {
  calls.push_back("ClearCombo1()");
  combo1.clear();
  combo1Selected.reset();
}

void ScriptedWindow::AddCombo1(const std::string& text) {
  calls.push_back("AddCombo1(" + text + ")");
  // Added at the end, so an index already selected still names the same entry.
  combo1.push_back(text);
}

std::string ScriptedWindow::Combo1Text() const { return combo1Selected ? combo1[*combo1Selected] : std::string(); }

bool ScriptedWindow::OptionChosen(Control option) const {
  return option == Control::Option1 ? option1Chosen : !option1Chosen;
}

void ScriptedWindow::SetFilter(Dialog dialog, const std::string& filter) {
  calls.push_back(std::string("SetFilter(") + DialogName(dialog) + ", " + filter + ")");
  filters[Index(dialog)] = filter;
}

bool ScriptedWindow::ShowDialog(Dialog dialog) {
  calls.push_back(std::string("ShowDialog(") + DialogName(dialog) + ")");
  auto& script = dialogScript_[Index(dialog)];
  // The call is already recorded when this throws; a dialog that the test did not expect ends in
  // an error instead of a silent cancel.
  if (script.empty()) throw std::logic_error(std::string("no answer scripted for ") + DialogName(dialog));
  // Copied out, because pop_front destroys the queued value.
  const std::optional<std::string> chosen = script.front();
  script.pop_front();
  if (!chosen) return false;  // a cancel keeps the earlier name
  fileNames[Index(dialog)] = *chosen;
  return true;
}

std::string ScriptedWindow::FileName(Dialog dialog) const { return fileNames[Index(dialog)]; }

MessageAnswer ScriptedWindow::ShowMessage(const std::string& text, MessageButtons buttons) {
  calls.push_back(std::string(buttons == MessageButtons::Ok ? "ShowMessage(OK, " : "ShowMessage(YesNo, ") + text + ")");
  messages.push_back(text);
  // An OK box takes nothing from the script, so a queued answer waits for the next Yes/No box.
  if (buttons == MessageButtons::Ok) return MessageAnswer::Ok;
  if (answerScript_.empty()) throw std::logic_error("no answer scripted for: " + text);
  const MessageAnswer answer = answerScript_.front();
  answerScript_.pop_front();
  return answer;
}

void ScriptedWindow::SetPB1Max(std::int64_t maximum) {
  calls.push_back("SetPB1Max(" + std::to_string(maximum) + ")");
  // Recorded first, so a refused call still shows in calls; pb1Max keeps its former value.
  if (maximum < 1) throw std::logic_error("PB1 maximum below 1");
  pb1Max = maximum;
}

void ScriptedWindow::SetPB1Value(std::int64_t value) {
  calls.push_back("SetPB1Value(" + std::to_string(value) + ")");
  // Checked against the maximum set last, 100 at the start, so a larger range has to be set before
  // its values: 300 is refused until SetPB1Max has been given 300 or more.
  if (value < 0 || value > pb1Max) throw std::logic_error("PB1 value outside 0 to its maximum");
  pb1Value = value;
}

void ScriptedWindow::ShowPB1() {
  calls.push_back("ShowPB1()");
  pb1Visible = true;
}

std::vector<std::string> ScriptedWindow::CallsStartingWith(const std::string& prefix) const {
  std::vector<std::string> found;
  for (const auto& call : calls) {
    // Searching backwards from position 0 can match only at the start of the call; an empty prefix
    // matches every call.
    if (call.rfind(prefix, 0) == 0) found.push_back(call);
  }
  return found;
}

}  // namespace sablewren
