// A built map written to a fresh folder and opened in a scripted window.
#include "Workspace.h"

#include <stdexcept>

namespace sablewren {

// Takes the same way as a user: the map is written, the window loaded and the file opened through
// Command1.
Workspace::Workspace(const MapSpec& spec, const std::string& mapFile) : built(BuildMap(spec)) {
  mapPath = built.WriteTo(folder.path(), mapFile);
  WindowLoad(state, window);
  window.WillChoose(Dialog::CMD1, mapPath.string());
  if (ClickCommand1(state, window) != CommandOutcome::Done) throw std::runtime_error("the built map did not open");
  // Drops the calls made by loading and opening, so a test finds only those of its own steps.
  window.calls.clear();
}

// The order matters: SelectCombo1 throws until the click on List1 has enabled Combo1 and filled in
// its numbers.
void Workspace::Choose(const std::string& bitmap, const std::string& number) {
  window.SelectList1(bitmap);
  (void)ClickList1(state, window);
  window.SelectCombo1(number);
  (void)ClickCombo1(state, window);
}

CommandOutcome Workspace::Internalize(Control method, std::optional<std::string> sharedMap, MessageAnswer answer) {
  window.ChooseOption(method);
  window.WillChoose(Dialog::CMD2, std::move(sharedMap));
  // Scripted only for the method that asks; otherwise the unused answer would stay queued and
  // answer a later question.
  if (method == Control::Option1) window.WillAnswer(answer);
  return ClickCommand2(state, window);
}

// Only puts the name together; it does not look whether the file is there.
std::string Workspace::SharedPath(RawHome home) const { return (folder / SharedFileName(home)).string(); }

std::string AsString(const ByteImage& image) { return std::string(image.begin(), image.end()); }

}  // namespace sablewren
