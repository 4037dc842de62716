// The Windows window in-process (under Wine with its null display driver when cross-built): the
// window contract, then what only the real window shows: its start state and geometry at 96 dpi,
// the captions' room, the keyboard's order, and a map opened, a bitmap and a number picked with
// mouse and key messages and internalized, byte for byte as the core leaves it through the
// scripted window. Dialogs and message boxes answer through a fake.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "MapBuilder.h"
#include "ScriptedWindow.h"
#include "TempFolder.h"
#include "WindowContract.h"
#include "form/CaptionFit.h"
#include "form/WindowEvents.h"
#include "map/MapState.h"
#include "win32/Form1.h"
#include "win32/WideText.h"

using namespace sablewren;

namespace {

struct FakePrompter : Prompter {
  std::deque<std::wstring> files;  // empty: cancel
  std::deque<MessageAnswer> answers;
  std::vector<std::wstring> filters;
  std::vector<std::wstring> messages;
  std::wstring ChooseFile(HWND, const std::wstring& filter, const std::wstring&) override {
    filters.push_back(filter);
    if (files.empty()) return {};
    std::wstring file = files.front();
    files.pop_front();
    return file;
  }
  MessageAnswer Ask(HWND, const std::wstring& text, MessageButtons buttons) override {
    messages.push_back(text);
    if (buttons == MessageButtons::Ok) return MessageAnswer::Ok;
    const MessageAnswer a = answers.empty() ? MessageAnswer::No : answers.front();
    if (!answers.empty()) answers.pop_front();
    return a;
  }
};

std::wstring TextOf(HWND window) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

std::vector<std::string> ListEntries(HWND list) {
  std::vector<std::string> entries;
  const auto count = SendMessageW(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    std::wstring text(static_cast<std::size_t>(SendMessageW(list, LB_GETTEXTLEN, i, 0)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data()))));
    entries.push_back(Utf8(text));
  }
  return entries;
}

// A control's rectangle in its window's client area.
RECT PlaceOf(HWND control) {
  RECT r{};
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

SIZE ClientSize(HWND window) {
  RECT r{};
  GetClientRect(window, &r);
  return {r.right, r.bottom};
}

// The contract's driver: the user's selections made with the click held back.
class Form1UnderTest : public WindowUnderTest {
 public:
  WindowOperations& Window() override { return form_; }
  void UserSelectsList1(const std::string& text) override {
    const auto entries = ListEntries(form_.list1);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (entries[i] == text) {
        SendMessageW(form_.list1, LB_SETCURSEL, i, 0);  // the program's own call raises no click
        return;
      }
    }
  }
  void UserSelectsCombo1(const std::string& text) override {
    SendMessageW(form_.combo1, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(Wide(text).c_str()));
  }
  void UserWillChoose(Dialog, std::optional<std::string> file) override {
    prompter_->files.push_back(file ? Wide(*file) : std::wstring());
  }
  void UserWillAnswer(MessageAnswer answer) override { prompter_->answers.push_back(answer); }
  std::vector<std::string> List1Entries() override { return ListEntries(form_.list1); }
  double PB1Fraction() override {
    const auto position = SendMessageW(form_.pb1, PBM_GETPOS, 0, 0);
    const auto maximum = SendMessageW(form_.pb1, PBM_GETRANGE, FALSE, 0);
    return static_cast<double>(position) / static_cast<double>(maximum);
  }

 private:
  FakePrompter* prompter_ = new FakePrompter;
  Form1 form_{std::unique_ptr<Prompter>(prompter_)};
};

struct Fixture {
  TempFolder folder;
  std::filesystem::path map = BuildMap(SampleSpec()).WriteTo(folder.path(), "sample.map");
  FakePrompter* prompter = new FakePrompter;
  Form1 form{std::unique_ptr<Prompter>(prompter)};
  Fixture() { form.Load(); }

  std::wstring Path(const char* file) const { return (folder / file).wstring(); }
  // The messages posted meanwhile taken, as the window's loop takes them between two events.
  static void Pump() {
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }
  void Click(HWND button) {
    SendMessageW(button, BM_CLICK, 0, 0);
    Pump();
  }
  // A mouse click in the middle of List1's entry `text`.
  void ClickEntry(const std::string& text) {
    const auto entries = ListEntries(form.list1);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (entries[i] != text) continue;
      RECT item{};
      SendMessageW(form.list1, LB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&item));
      const LPARAM at = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
      SendMessageW(form.list1, WM_LBUTTONDOWN, MK_LBUTTON, at);
      SendMessageW(form.list1, WM_LBUTTONUP, 0, at);
      Pump();
      return;
    }
    ADD_FAILURE() << "no entry " << text;
  }
  void PressDown(HWND control, int times) {
    for (int i = 0; i < times; ++i) SendMessageW(control, WM_KEYDOWN, VK_DOWN, 0);
    Pump();
  }
};

}  // namespace

TEST(Win32Window, KeepsTheWindowContract) {
  for (const ContractCase& c : WindowContract()) {
    Form1UnderTest under;
    EXPECT_EQ(c.run(under), "") << c.name;
  }
}

TEST(Win32Window, StartsCompactWithOnlyTheOpenButtonInViewAndEveryControlAtItsPlace) {
  Fixture f;
  ASSERT_EQ(f.form.Dpi(), 96u);
  EXPECT_EQ(TextOf(f.form.Handle()), L"Sablewren - Kestrune");
  const SIZE client = ClientSize(f.form.Handle());
  EXPECT_EQ(client.cx, 415);
  EXPECT_EQ(client.cy, 39);
  const auto style = GetWindowLongPtrW(f.form.Handle(), GWL_STYLE);
  EXPECT_FALSE(style & WS_THICKFRAME);  // fixed border
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  EXPECT_TRUE(style & WS_MINIMIZEBOX);
  EXPECT_NE(SendMessageW(f.form.Handle(), WM_GETICON, ICON_BIG, 0), 0);
  EXPECT_NE(SendMessageW(f.form.Handle(), WM_GETICON, ICON_SMALL, 0), 0);
  const struct {
    HWND control;
    RECT place;
    const wchar_t* text;
    bool enabled;
  } controls[] = {
      {f.form.command1, {8, 8, 409, 33}, L"Open Halo 2 Map!", true},
      {f.form.list1, {8, 40, 409, 239}, L"", true},
      {f.form.label2, {8, 248, 185, 273}, L"Select Bitmaps Reflexive Number", true},
      {f.form.combo1, {176, 248, 409, 269}, L"", false},
      {f.form.label1, {8, 280, 89, 297}, L"Select Method", true},
      {f.form.option1, {96, 272, 289, 297}, L"Use The Proper Method", false},
      {f.form.option2, {240, 272, 433, 297}, L"Use The Non-Proper Method", false},
      {f.form.command2, {8, 304, 409, 329}, L"Internalize Bitmap!", false},
      {f.form.pb1, {8, 336, 409, 361}, L"", true},
  };
  for (const auto& c : controls) {
    const RECT at = PlaceOf(c.control);
    EXPECT_EQ((std::vector<LONG>{at.left, at.top, at.right, at.bottom}),
              (std::vector<LONG>{c.place.left, c.place.top, c.place.right, c.place.bottom}))
        << Utf8(c.text);
    EXPECT_EQ(IsWindowEnabled(c.control) != FALSE, c.enabled) << Utf8(c.text);
    if (c.control != f.form.combo1) {
      EXPECT_EQ(TextOf(c.control), c.text);
    }
  }
  EXPECT_EQ(SendMessageW(f.form.option2, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageW(f.form.option1, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessageW(f.form.list1, LB_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(SendMessageW(f.form.combo1, CB_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(SendMessageW(f.form.pb1, PBM_GETRANGE, TRUE, 0), 0);
  EXPECT_EQ(SendMessageW(f.form.pb1, PBM_GETRANGE, FALSE, 0), 100);
  EXPECT_EQ(SendMessageW(f.form.pb1, PBM_GETPOS, 0, 0), 0);
  // Combo1 lies over Label2 and Option2 over Option1 where they overlap (earlier in the Z order).
  auto above = [&](HWND upper, HWND lower) {
    for (HWND w = GetWindow(upper, GW_HWNDNEXT); w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) {
      if (w == lower) return true;
    }
    return false;
  };
  EXPECT_TRUE(above(f.form.combo1, f.form.label2));
  EXPECT_TRUE(above(f.form.option2, f.form.option1));
}

TEST(Win32Window, EveryCaptionFitsWhereNoOtherControlCoversIt) {
  Fixture f;
  HDC dc = CreateCompatibleDC(nullptr);
  const HGDIOBJ old = SelectObject(dc, f.form.Font());
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  DeleteDC(dc);
  EXPECT_LE(metrics.tmHeight, kCaptionHeight);
  for (const CaptionRoom& c : Form1CaptionRooms()) {
    const int width = f.form.CaptionWidth(c);
    EXPECT_GT(width, c.besideIndicator ? 13 : 0) << c.text;
    EXPECT_LE(width, c.room) << c.text;
  }
}

// A move to a monitor of another DPI: every place and the font scaled, every caption still fits.
TEST(Win32Window, OnAMonitorOf120Or144DpiEveryControlScalesAndEveryCaptionStillFits) {
  for (const int dpi : {120, 144}) {
    Fixture f;
    RECT suggested{10, 10, 10 + MulDiv(421, dpi, 96), 10 + MulDiv(70, dpi, 96)};
    SendMessageW(f.form.Handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    ASSERT_EQ(f.form.Dpi(), static_cast<UINT>(dpi));
    const SIZE client = ClientSize(f.form.Handle());
    EXPECT_EQ(client.cx, MulDiv(415, dpi, 96)) << dpi;
    EXPECT_EQ(client.cy, MulDiv(39, dpi, 96)) << dpi;
    const RECT list = PlaceOf(f.form.list1);
    EXPECT_EQ((std::vector<LONG>{list.left, list.top, list.right - list.left, list.bottom - list.top}),
              (std::vector<LONG>{MulDiv(8, dpi, 96), MulDiv(40, dpi, 96), MulDiv(401, dpi, 96), MulDiv(199, dpi, 96)}))
        << dpi;
    const RECT combo = PlaceOf(f.form.combo1);
    EXPECT_EQ(combo.bottom - combo.top, MulDiv(21, dpi, 96)) << dpi;
    for (const CaptionRoom& c : Form1CaptionRooms()) EXPECT_LE(f.form.CaptionWidth(c), MulDiv(c.room, dpi, 96)) << c.text << " at " << dpi;
    f.form.SetHeight(WindowHeight::Full);
    EXPECT_EQ(ClientSize(f.form.Handle()).cy, MulDiv(334, dpi, 96)) << dpi;
  }
}

TEST(Win32Window, FocusMovesListCommand1Command2Combo1Option1OptionTwoSkippingDisabledOnes) {
  Fixture f;
  for (Control c : {Control::Combo1, Control::Command2, Control::Option1, Control::Option2}) f.form.SetEnabled(c, true);
  const std::vector<HWND> expected{f.form.list1, f.form.command1, f.form.command2, f.form.combo1, f.form.option1, f.form.option2};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(f.form.NextInTabOrder(expected[i], false), expected[(i + 1) % expected.size()]) << i;
    EXPECT_EQ(f.form.NextInTabOrder(expected[(i + 1) % expected.size()], true), expected[i]) << i;
  }
  f.form.SetEnabled(Control::Command2, false);
  f.form.SetEnabled(Control::Combo1, false);
  EXPECT_EQ(f.form.NextInTabOrder(f.form.command1, false), f.form.option1);
  EXPECT_EQ(f.form.NextInTabOrder(f.form.option1, true), f.form.command1);
}

TEST(Win32Window, ACancelBeforeAnyMapChangesNothingAndTheFilterIsTheMapsOne) {
  Fixture f;
  f.Click(f.form.command1);
  ASSERT_EQ(f.prompter->filters.size(), 1u);
  EXPECT_EQ(f.prompter->filters[0], std::wstring(L"Halo 2 Map(*.map)\0*.map\0\0", 25));
  EXPECT_EQ(TextOf(f.form.Handle()), L"Sablewren - Kestrune");
  EXPECT_EQ(ClientSize(f.form.Handle()).cy, 39);
}

// The map named at start, in a folder whose name the ANSI code page may not hold.
TEST(Win32Window, OpensAMapGivenAtStartByItsWideName) {
  TempFolder folder;
  const std::filesystem::path zoe = folder.path() / L"Zo\u00eb \u0416";
  std::filesystem::create_directories(zoe);
  const auto map = BuildMap(SampleSpec()).WriteTo(zoe, "sample.map");
  Form1 form{std::make_unique<FakePrompter>()};
  form.Load();
  form.OpenAtStart(map.wstring());
  EXPECT_EQ(TextOf(form.Handle()), L"Sablewren - sample - Kestrune");
  EXPECT_EQ(ListEntries(form.list1).size(), 5u);
  EXPECT_EQ(form.FileName(Dialog::CMD1), Utf8(map.wstring()));
}

TEST(Win32Window, InternalizesAChunkPickedWithMouseAndKeysAsTheCoreDoes) {
  Fixture f;
  f.prompter->files.push_back(f.Path("sample.map"));
  f.Click(f.form.command1);
  EXPECT_EQ(TextOf(f.form.Handle()), L"Sablewren - sample - Kestrune");
  EXPECT_EQ(ClientSize(f.form.Handle()).cy, 334);
  EXPECT_EQ(ListEntries(f.form.list1).size(), 5u);
  EXPECT_TRUE(GetWindowLongPtrW(f.form.list1, GWL_STYLE) & WS_VISIBLE);  // shown again once the command has ended
  f.ClickEntry("objects\\weapons\\rifle\\bitmaps\\rifle");
  EXPECT_TRUE(IsWindowEnabled(f.form.combo1));
  EXPECT_FALSE(IsWindowEnabled(f.form.command2));
  f.PressDown(f.form.combo1, 2);
  EXPECT_EQ(f.form.Combo1Text(), "2");
  EXPECT_TRUE(IsWindowEnabled(f.form.command2));
  // A click on the entry already selected is a click: Combo1 is filled again, no number chosen.
  f.ClickEntry("objects\\weapons\\rifle\\bitmaps\\rifle");
  EXPECT_EQ(f.form.Combo1Text(), "");
  f.PressDown(f.form.combo1, 2);
  // Declined, then done.
  SendMessageW(f.form.option1, BM_CLICK, 0, 0);
  EXPECT_TRUE(f.form.OptionChosen(Control::Option1));
  EXPECT_FALSE(f.form.OptionChosen(Control::Option2));
  f.prompter->files.push_back(f.Path("shared.map"));
  f.prompter->answers.push_back(MessageAnswer::No);
  f.Click(f.form.command2);
  ASSERT_FALSE(f.prompter->messages.empty());
  EXPECT_EQ(Utf8(f.prompter->messages.back()),
            "Takes Much Much Longer Than Non Proper Because The Index And All Meta Is Shifted. Continue?");
  EXPECT_EQ(ClientSize(f.form.Handle()).cy, 366);  // the working height stays after a No
  std::filesystem::create_directories(f.folder / "fresh");
  EXPECT_TRUE(ReadWholeFile(f.map) == ReadWholeFile(BuildMap(SampleSpec()).WriteTo(f.folder / "fresh", "sample.map")));

  f.ClickEntry("objects\\weapons\\rifle\\bitmaps\\rifle");
  f.PressDown(f.form.combo1, 2);
  SendMessageW(f.form.option2, BM_CLICK, 0, 0);
  f.prompter->files.push_back(f.Path("shared.map"));
  f.Click(f.form.command2);
  EXPECT_EQ(Utf8(f.prompter->messages.back()).rfind("Done 0x4000 Bytes Have Been Added To sample At 0x", 0), 0u)
      << Utf8(f.prompter->messages.back());
  EXPECT_EQ(ClientSize(f.form.Handle()).cy, 334);
  EXPECT_EQ(SendMessageW(f.form.pb1, PBM_GETPOS, 0, 0), 0);

  // The same events through the scripted window, on a fresh copy: the same bytes.
  std::filesystem::create_directories(f.folder / "scripted");
  const auto scriptedMap = BuildMap(SampleSpec()).WriteTo(f.folder / "scripted", "sample.map");
  MapState state;
  ScriptedWindow scripted;
  WindowLoad(state, scripted);
  scripted.WillChoose(Dialog::CMD1, scriptedMap.string());
  (void)ClickCommand1(state, scripted);
  scripted.SelectList1("objects\\weapons\\rifle\\bitmaps\\rifle");
  (void)ClickList1(state, scripted);
  scripted.SelectCombo1("2");
  (void)ClickCombo1(state, scripted);
  scripted.WillChoose(Dialog::CMD2, (f.folder / "scripted" / "shared.map").string());
  (void)ClickCommand2(state, scripted);
  EXPECT_TRUE(ReadWholeFile(f.map) == ReadWholeFile(scriptedMap));
}
