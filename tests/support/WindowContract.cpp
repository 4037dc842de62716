// What every implementation of the window operations promises.
#include "WindowContract.h"

#include <cmath>

namespace sablewren {

namespace {

// Puts a whole list into one text, so that order and count are compared at once: a and b give "[a,
// b]", no entries give "[]".
std::string Joined(const std::vector<std::string>& texts) {
  std::string joined;
  for (const auto& t : texts) joined += (joined.empty() ? "" : ", ") + t;
  return "[" + joined + "]";
}

// Empty when `actual` is `expected`, else what was found instead.
std::string Expect(const std::string& what, const std::string& actual, const std::string& expected) {
  return actual == expected ? std::string() : what + " is \"" + actual + "\", not \"" + expected + "\"";
}

// The braces evaluate every argument, from left to right, before this runs. A failed check
// therefore does not stop the later ones from acting on the window; it only decides which message
// is returned.
std::string First(std::initializer_list<std::string> results) {
  for (const auto& r : results) {
    if (!r.empty()) return r;
  }
  return "";
}

}  // namespace

// Built once, at the first call, and shared by all callers. The flag after each name is
// needsLists. The cases expect a window with empty lists and no file names, so each needs a fresh
// one.
const std::vector<ContractCase>& WindowContract() {
  static const std::vector<ContractCase> cases{
      {"List1 keeps its entries sorted without regard to case, equal texts apart", true, [](WindowUnderTest& u) {
         WindowOperations& w = u.Window();
         // The order of adding tells the rules apart. Sorted by bytes, "Zeta" would come before
         // "x"; and "B", added after both "b" entries, must still stand before them, so texts that
         // differ only in case are not left in the order of adding.
         for (const char* text : {"m", "b", "Zeta", "x", "b", "alpha", "B", "\xC3\x89t\xC3\xA9", "\xC3\xA9t\xC3\xA9"}) {
           w.AddList1(text);
         }
         return Expect("List1", Joined(u.List1Entries()),
                       "[alpha, B, b, b, m, x, Zeta, \xC3\x89t\xC3\xA9, \xC3\xA9t\xC3\xA9]");
       }},
      {"adding to List1 leaves the selection on its entry", true, [](WindowUnderTest& u) {
         WindowOperations& w = u.Window();
         w.AddList1("m");
         w.AddList1("x");
         u.UserSelectsList1("m");
         // One entry goes in above the selected one and one below. "m" moves from index 0 to 1, so
         // a window that kept the bare index would now read "a".
         w.AddList1("a");
         w.AddList1("z");
         return Expect("the text of List1", w.List1Text(), "m");
       }},
      {"clearing List1 or Combo1 leaves nothing selected", true, [](WindowUnderTest& u) {
         WindowOperations& w = u.Window();
         w.AddList1("m");
         u.UserSelectsList1("m");
         w.AddCombo1("1");
         u.UserSelectsCombo1("1");
         w.ClearList1();
         w.ClearCombo1();
         return First({Expect("List1", Joined(u.List1Entries()), "[]"), Expect("the text of List1", w.List1Text(), ""),
                       Expect("the text of Combo1", w.Combo1Text(), "")});
       }},
      {"Combo1 keeps the order of adding, and adding chooses nothing", true, [](WindowUnderTest& u) {
         WindowOperations& w = u.Window();
         for (const char* text : {"1", "2", "3"}) w.AddCombo1(text);
         // Read before the user picks, since the pick would cover up an entry that adding had
         // chosen.
         const std::string before = Expect("the text of Combo1 after adding", w.Combo1Text(), "");
         u.UserSelectsCombo1("2");
         w.AddCombo1("4");
         return First({before, Expect("the text of Combo1", w.Combo1Text(), "2")});
       }},
      {"a disabled control keeps its entries and selection", true, [](WindowUnderTest& u) {
         WindowOperations& w = u.Window();
         w.AddCombo1("1");
         w.AddCombo1("2");
         w.SetEnabled(Control::Combo1, true);
         u.UserSelectsCombo1("2");
         w.SetEnabled(Control::Combo1, false);
         // Read while disabled and again once enabled, so a window that loses the text at either
         // step fails.
         const std::string disabled = Expect("the text of a disabled Combo1", w.Combo1Text(), "2");
         w.SetEnabled(Control::Combo1, true);
         return First({disabled, Expect("the text of Combo1 enabled again", w.Combo1Text(), "2")});
       }},
      {"a cancelled dialog keeps its file name, and each dialog its own", true, [](WindowUnderTest& u) {
         WindowOperations& w = u.Window();
         // Read first, as the choice that follows replaces the name.
         const std::string before = Expect("CMD2's file name before any choice", w.FileName(Dialog::CMD2), "");
         u.UserWillChoose(Dialog::CMD2, "/maps/shared.map");
         const bool chosen = w.ShowDialog(Dialog::CMD2);
         // The cancel follows a real choice, so there is a name to lose.
         u.UserWillChoose(Dialog::CMD2, std::nullopt);
         const bool cancelled = !w.ShowDialog(Dialog::CMD2);
         // Returned at once: the checks on the names below assume one choice and one cancel.
         if (!chosen || !cancelled) return std::string("ShowDialog does not tell a choice from a cancel");
         // CMD1 was not shown at all, so a name there would have come from CMD2.
         return First({before, Expect("CMD2's file name after a cancel", w.FileName(Dialog::CMD2), "/maps/shared.map"),
                       Expect("CMD1's file name", w.FileName(Dialog::CMD1), "")});
       }},
      {"exactly one option is chosen, Option2 at start", false, [](WindowUnderTest& u) {
         WindowOperations& w = u.Window();
         // Both options are asked, since a window that called both chosen would pass with Option2
         // alone.
         return w.OptionChosen(Control::Option2) && !w.OptionChosen(Control::Option1)
                    ? std::string()
                    : std::string("Option2 is not the one option chosen at start");
       }},
      {"a question answers as the user does", false, [](WindowUnderTest& u) {
         WindowOperations& w = u.Window();
         // Both answers are tried, so a window that gives the same answer each time fails one of
         // them.
         u.UserWillAnswer(MessageAnswer::No);
         if (w.ShowMessage("Continue?", MessageButtons::YesNo) != MessageAnswer::No) return std::string("No read as Yes");
         u.UserWillAnswer(MessageAnswer::Yes);
         if (w.ShowMessage("Continue?", MessageButtons::YesNo) != MessageAnswer::Yes) return std::string("Yes read as No");
         return std::string();
       }},
      {"PB1 shows its value within its range, also past 2^31", false, [](WindowUnderTest& u) {
         WindowOperations& w = u.Window();
         auto shows = [&](std::int64_t maximum, std::int64_t value, double fraction) -> std::string {
           // The maximum goes first, because a value is only valid within the range set at that
           // time.
           w.SetPB1Max(maximum);
           w.SetPB1Value(value);
           // The tolerance leaves room for a bar that scales a large range down to fewer steps.
           if (std::fabs(u.PB1Fraction() - fraction) <= 0.001) return "";
           return "PB1 at " + std::to_string(value) + " of " + std::to_string(maximum) + " shows " +
                  std::to_string(u.PB1Fraction());
         };
         // 5,000,000,000 cut to 32 bits would be 705,032,704, and 2,500,000,000 would turn
         // negative. 511 of 512 is 0.998, about 0.002 short of full, so a bar that rounds it up to
         // full exceeds the tolerance.
         return First({shows(10, 3, 0.3), shows(5'000'000'000LL, 5'000'000'000LL, 1.0),
                       shows(5'000'000'000LL, 2'500'000'000LL, 0.5), shows(1, 0, 0.0), shows(512, 511, 511.0 / 512)});
       }},
  };
  return cases;
}

}  // namespace sablewren
