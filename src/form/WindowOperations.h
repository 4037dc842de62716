// The boundary between the form and a window: every way the events and the window's host touch
// the window. The Qt window, the Win32 window, the tests' scripted window and the fuzzer's implement it.
#pragma once

#include <cstdint>
#include <string>

namespace sablewren {

enum class Control { Combo1, Command2, Option1, Option2 };
enum class Dialog { CMD1, CMD2 };

// Outer window heights in layout units (1/1440 inch; 15 make a pixel at 96 dpi).
enum class WindowHeight : int { Compact = 960, Full = 5385, Working = 5865 };

enum class MessageButtons { Ok, YesNo };
// The program's numbering of the answers.
enum class MessageAnswer : int { Ok = 1, Yes = 6, No = 7 };

class WindowOperations {
 public:
  virtual ~WindowOperations() = default;

  // Takes effect at once; the window keeps its top-left corner.
  virtual void SetHeight(WindowHeight height) = 0;
  // Read only to put the window back after a command that failed.
  [[nodiscard]] virtual WindowHeight Height() const = 0;
  virtual void SetCaption(const std::string& text) = 0;
  // A disabled control keeps its entries, selection and chosen state, and raises no click.
  virtual void SetEnabled(Control control, bool enabled) = 0;

  // None of these raises a click.
  virtual void ClearList1() = 0;
  virtual void AddList1(const std::string& text) = 0;  // takes its place in sorted order
  [[nodiscard]] virtual std::string List1Text() const = 0;  // empty when nothing is selected
  virtual void ClearCombo1() = 0;
  virtual void AddCombo1(const std::string& text) = 0;  // appended after the existing entries
  [[nodiscard]] virtual std::string Combo1Text() const = 0;
  // Exactly one of Option1 (proper method) and Option2 (non-proper method) is chosen.
  [[nodiscard]] virtual bool OptionChosen(Control option) const = 0;

  // Filter: "description|pattern".
  virtual void SetFilter(Dialog dialog, const std::string& filter) = 0;
  // Returns after the user has chosen a file (true) or cancelled (false).
  [[nodiscard]] virtual bool ShowDialog(Dialog dialog) = 0;
  // The full path of the last file chosen in that dialog; empty before the first; a cancel keeps it.
  [[nodiscard]] virtual std::string FileName(Dialog dialog) const = 0;

  // Modal, titled "Sablewren", no icon; returns Yes or No for a Yes/No box.
  virtual MessageAnswer ShowMessage(const std::string& text, MessageButtons buttons) = 0;

  // Throttled by the core: called at most about 30 times a second while bytes are copied.
  virtual void SetPB1Max(std::int64_t maximum) = 0;
  virtual void SetPB1Value(std::int64_t value) = 0;
  virtual void ShowPB1() = 0;
};

}  // namespace sablewren
