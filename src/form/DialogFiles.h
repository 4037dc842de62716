// What Form1's two open dialogs, CMD1 and CMD2, hold from one showing to the next in both
// windows: the filter last set, and the file last chosen, which the dialog opens at.
#pragma once

#include <array>
#include <string>

#include "form/WindowOperations.h"

namespace sablewren {

class DialogFiles {
 public:
  void SetFilter(Dialog dialog, const std::string& filter) { filters_[Index(dialog)] = filter; }
  [[nodiscard]] const std::string& Filter(Dialog dialog) const { return filters_[Index(dialog)]; }
  // The full path of the last file chosen; empty before the first.
  [[nodiscard]] const std::string& FileName(Dialog dialog) const { return files_[Index(dialog)]; }
  // The file the dialog holds as if it had been chosen there (a map given at start).
  void Hold(Dialog dialog, const std::string& file) { files_[Index(dialog)] = file; }
  // What the user answered the dialog: a file, which it then holds (true), or a cancel (an empty
  // text), which keeps the file it held.
  bool Answer(Dialog dialog, const std::string& chosen) {
    if (chosen.empty()) return false;
    Hold(dialog, chosen);
    return true;
  }

 private:
  static constexpr std::size_t Index(Dialog dialog) { return dialog == Dialog::CMD1 ? 0 : 1; }

  std::array<std::string, 2> filters_;
  std::array<std::string, 2> files_;
};

}  // namespace sablewren
