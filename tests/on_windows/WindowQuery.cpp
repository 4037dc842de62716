// window_query.exe: what the Sablewren window and its preview show, read from outside them with
// the system's own messages as any other program could, one line a fact (tab-separated), for the
// tests that drive the window as a user does. Exit status 1 while there is no such window.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <string>

#include "win32/ControlIds.h"
#include "win32/WideText.h"

using namespace sablewren;

namespace {

// The length message counts no terminator, yet WM_GETTEXT's size must include one, hence the extra
// character. The copied count it answers leaves the terminator out, so the last resize cuts it
// off: a caption of 4 letters uses a buffer of 5 and ends as 4.
std::string TextOf(HWND window) {
  std::wstring text(static_cast<std::size_t>(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()))));
  return Utf8(text);
}

// List and combo boxes have the same pair of messages under different numbers, so the caller
// passes the pair that fits the control.
std::string ItemText(HWND control, UINT lengthMessage, UINT textMessage, LRESULT index) {
  // With nothing selected the boxes answer -1 for the current selection. The callers pass that
  // straight in, and their line is then printed with an empty value.
  if (index < 0) return {};
  std::wstring text(static_cast<std::size_t>(SendMessageW(control, lengthMessage, index, 0)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(SendMessageW(control, textMessage, index, reinterpret_cast<LPARAM>(text.data()))));
  return Utf8(text);
}

}  // namespace

int main() {
  HWND form = FindWindowW(kForm1ClassName, nullptr);
  if (form == nullptr) return 1;
  RECT client{};
  // A client rectangle starts at 0,0, so right and bottom are its width and height.
  GetClientRect(form, &client);
  std::printf("caption\t%s\n", TextOf(form).c_str());
  std::printf("client\t%ldx%ld\n", client.right, client.bottom);
  const struct {
    const char* name;
    int id;
  } controls[] = {{"Command1", kCommand1}, {"List1", kList1},     {"Combo1", kCombo1},
                  {"Option1", kOption1},   {"Option2", kOption2}, {"Command2", kCommand2}};
  for (const auto& c : controls) {
    HWND control = GetDlgItem(form, c.id);
    std::printf("enabled\t%s\t%d\n", c.name, IsWindowEnabled(control) ? 1 : 0);
    RECT place{};
    GetWindowRect(control, &place);  // on the screen, where a click is aimed
    std::printf("centre\t%s\t%ld %ld\n", c.name, (place.left + place.right) / 2, (place.top + place.bottom) / 2);
  }
  std::printf("checked\tOption1\t%d\n", SendMessageW(GetDlgItem(form, kOption1), BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0);
  std::printf("checked\tOption2\t%d\n", SendMessageW(GetDlgItem(form, kOption2), BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0);
  HWND list = GetDlgItem(form, kList1);
  std::printf("List1 entries\t%ld\n", static_cast<long>(SendMessageW(list, LB_GETCOUNT, 0, 0)));
  // The count is taken once, before the first row. Rows scrolled out of sight are not filtered out
  // here.
  for (LRESULT i = 0, count = SendMessageW(list, LB_GETCOUNT, 0, 0); i < count; ++i) {
    RECT item{};
    SendMessageW(list, LB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&item));
    // The row's rectangle comes in the list's own client coordinates. A null target window means
    // the screen, and the 2 has the rectangle converted as two points, its corners.
    MapWindowPoints(list, nullptr, reinterpret_cast<POINT*>(&item), 2);
    std::printf("centre\t%s\t%ld %ld\n", ItemText(list, LB_GETTEXTLEN, LB_GETTEXT, i).c_str(), (item.left + item.right) / 2,
                (item.top + item.bottom) / 2);
  }
  std::printf("List1 selected\t%s\n", ItemText(list, LB_GETTEXTLEN, LB_GETTEXT, SendMessageW(list, LB_GETCURSEL, 0, 0)).c_str());
  HWND combo = GetDlgItem(form, kCombo1);
  std::printf("Combo1 entries\t%ld\n", static_cast<long>(SendMessageW(combo, CB_GETCOUNT, 0, 0)));
  if (SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0)) {  // its list, dropped below the box
    RECT box{};
    GetWindowRect(combo, &box);
    // Index 0 asks for the height of a row in the dropped list; -1 would ask for that of the box
    // itself.
    const long row = static_cast<long>(SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0));
    for (LRESULT i = 0, count = SendMessageW(combo, CB_GETCOUNT, 0, 0); i < count; ++i) {
      // The row centres are computed from the box, counting from one pixel under its bottom edge.
      // With the bottom at 200 and rows of 16, row 0 is at 200 + 1 + 0 + 8 = 209 and row 2 at 241.
      std::printf("centre\tCombo1 %s\t%ld %ld\n", ItemText(combo, CB_GETLBTEXTLEN, CB_GETLBTEXT, i).c_str(),
                  (box.left + box.right) / 2, box.bottom + 1 + static_cast<long>(i) * row + row / 2);
    }
  }
  std::printf("Combo1 selected\t%s\n", ItemText(combo, CB_GETLBTEXTLEN, CB_GETLBTEXT, SendMessageW(combo, CB_GETCURSEL, 0, 0)).c_str());
  HWND bar = GetDlgItem(form, kPB1);
  // PBM_GETRANGE with FALSE answers the upper limit; TRUE would answer the lower one.
  std::printf("PB1\t%ld of %ld\n", static_cast<long>(SendMessageW(bar, PBM_GETPOS, 0, 0)),
              static_cast<long>(SendMessageW(bar, PBM_GETRANGE, FALSE, 0)));
  std::printf("enabled\tForm1\t%d\n", IsWindowEnabled(form) ? 1 : 0);

  // A context menu, while one is shown (the system's popup menu class).
  HWND menu = FindWindowW(L"#32768", nullptr);
  if (menu != nullptr && IsWindowVisible(menu)) std::printf("menu\tshown\n");

  HWND preview = FindWindowW(kPreviewClassName, nullptr);
  // A preview that is missing or hidden is no failure: the output ends with the form's facts and
  // the status is still 0.
  if (preview == nullptr || !IsWindowVisible(preview)) return 0;
  std::printf("preview\t%s\n", TextOf(preview).c_str());
  std::printf("enabled\tPreview\t%d\n", IsWindowEnabled(preview) ? 1 : 0);
  // The panels are not counted beforehand. Ids are built from the index, and the first index
  // without a caption control ends the loop. Indexes start at 0, printed numbers at 1.
  for (std::size_t i = 0;; ++i) {
    HWND caption = GetDlgItem(preview, PreviewControlId(i, PreviewPart::Caption));
    if (caption == nullptr) break;
    std::printf("panel %zu\t%s\n", i + 1, TextOf(caption).c_str());
    HWND reason = GetDlgItem(preview, PreviewControlId(i, PreviewPart::Reason));
    if (IsWindowVisible(reason)) std::printf("panel %zu says\t%s\n", i + 1, TextOf(reason).c_str());
    for (const PreviewPart part : {PreviewPart::Choose, PreviewPart::Replace}) {
      HWND button = GetDlgItem(preview, PreviewControlId(i, part));
      // A button that is hidden or does not exist gets no line, so a reader of the output finds
      // only places that can be seen.
      if (!IsWindowVisible(button)) continue;
      RECT place{};
      GetWindowRect(button, &place);
      std::printf("centre\t%s %zu\t%ld %ld\n", TextOf(button).c_str(), i + 1, (place.left + place.right) / 2,
                  (place.top + place.bottom) / 2);
    }
  }
  return 0;
}
