// The Windows window in-process (under Wine with its null display driver when cross-built): the
// window contract, then what only the real window shows: its start state and geometry at 96 dpi,
// the captions' room, the keyboard's order, and a map opened, a bitmap and a number picked with
// mouse and key messages and internalized, byte for byte as the core leaves it through the
// scripted window; the preview List1's context menu opens, what it paints, its shared map chosen
// and its Replace... Dialogs, message boxes and menus answer through a fake.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "MapBuilder.h"
#include "ScriptedWindow.h"
#include "TempFolder.h"
#include "WindowContract.h"
#include "form/BitmapPreview.h"
#include "form/CaptionFit.h"
#include "form/WindowEvents.h"
#include "map/MapState.h"
#include "map/Signature.h"
#include "map/TagTable.h"
#include "pictures/PictureFiles.h"
#include "win32/Form1.h"
#include "win32/PreviewWindow.h"
#include "win32/WideText.h"

using namespace sablewren;

namespace {

// Stands in for the user at each dialog: a test queues the answers first, and each call records
// what it was asked, then takes the next answer. With nothing queued, a file dialog is cancelled,
// a question gets No and a menu is dismissed, so an unplanned dialog never blocks a run.
struct FakePrompter : Prompter {
  std::deque<std::wstring> files;  // empty: cancel
  std::deque<MessageAnswer> answers;
  std::vector<std::wstring> filters;
  std::vector<std::wstring> messages;
  std::wstring ChooseFile(HWND, const std::wstring& filter, const std::wstring&) override {
    // Recorded before the queue is looked at, so a cancelled dialog leaves its filter behind too;
    // the cancel test checks it that way.
    filters.push_back(filter);
    if (files.empty()) return {};
    std::wstring file = files.front();
    files.pop_front();
    return file;
  }
  MessageAnswer Ask(HWND, const std::wstring& text, MessageButtons buttons) override {
    messages.push_back(text);
    // A box with only an OK button takes nothing from `answers`, so a test queues answers for real
    // questions alone and the notices between them don't shift the queue.
    if (buttons == MessageButtons::Ok) return MessageAnswer::Ok;
    const MessageAnswer a = answers.empty() ? MessageAnswer::No : answers.front();
    if (!answers.empty()) answers.pop_front();
    return a;
  }
  std::wstring action;  // what the next context menu chooses
  std::vector<std::vector<std::wstring>> menus;
  std::vector<POINT> menusAt;
  std::wstring ChooseAction(HWND, const std::vector<std::wstring>& actions, POINT at) override {
    menus.push_back(actions);
    menusAt.push_back(at);
    // Handing the action over also clears it: it serves one menu, and the next is dismissed unless
    // a test sets it again.
    return std::exchange(action, std::wstring());
  }
};

std::wstring TextOf(HWND window) {
  // The length leaves out the terminating null that GetWindowTextW writes, hence the one more. For
  // "sample" the buffer holds 7, 6 are copied, and the resize to that count drops the null.
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

std::vector<std::string> ListEntries(HWND list) {
  std::vector<std::string> entries;
  const auto count = SendMessageW(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    // LB_GETTEXTLEN also leaves out the null that LB_GETTEXT writes, so the buffer is one longer
    // and is then cut to the length copied.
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
  // A null source window means screen coordinates, which is what GetWindowRect gives. The RECT is
  // passed as its two corner points, hence the count of 2.
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

SIZE ClientSize(HWND window) {
  RECT r{};
  GetClientRect(window, &r);
  // A client rectangle starts at 0,0, so its right and bottom are its width and height.
  return {r.right, r.bottom};
}

// The contract's driver: the user's selections made with the click held back.
class Form1UnderTest : public WindowUnderTest {
 public:
  WindowOperations& Window() override { return form_; }
  void UserSelectsList1(const std::string& text) override {
    // The whole text is compared and the first match is taken; when no entry matches, the
    // selection stays as it was.
    const auto entries = ListEntries(form_.list1);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (entries[i] == text) {
        SendMessageW(form_.list1, LB_SETCURSEL, i, 0);  // the program's own call raises no click
        return;
      }
    }
  }
  void UserSelectsCombo1(const std::string& text) override {
    // The search starts before the first item (-1) and takes the first one that begins with the
    // text. Like LB_SETCURSEL, it raises no selection event. The temporary wide string lives until
    // the call returns, so its pointer holds.
    SendMessageW(form_.combo1, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(Wide(text).c_str()));
  }
  void UserWillChoose(Dialog, std::optional<std::string> file) override {
    // A cancel is queued as an empty name instead of being left out, so it keeps its turn among
    // the choices queued after it.
    prompter_->files.push_back(file ? Wide(*file) : std::wstring());
  }
  void UserWillAnswer(MessageAnswer answer) override { prompter_->answers.push_back(answer); }
  std::vector<std::string> List1Entries() override { return ListEntries(form_.list1); }
  double PB1Fraction() override {
    const auto position = SendMessageW(form_.pb1, PBM_GETPOS, 0, 0);
    // With FALSE, PBM_GETRANGE returns the upper limit. The division is made in double, so a
    // position of 50 in a range of 100 gives 0.5 and not 0.
    const auto maximum = SendMessageW(form_.pb1, PBM_GETRANGE, FALSE, 0);
    return static_cast<double>(position) / static_cast<double>(maximum);
  }

 private:
  // Must be declared before `form_`, since members are initialised in that order and `form_` is
  // built from it. The form owns the prompter; this pointer only lets the driver reach it and must
  // not be deleted here.
  FakePrompter* prompter_ = new FakePrompter;
  Form1 form_{std::unique_ptr<Prompter>(prompter_)};
};

// A fresh copy of the sample in `folder`, opened in the scripted window: the same events run
// through the core, to compare the bytes they leave.
struct ScriptedCopy {
  // The order matters: the map must be on disk and its path queued for CMD1 before ClickCommand1,
  // which asks for the file while it runs. Afterwards the copy stands where a form stands once its
  // map is open.
  explicit ScriptedCopy(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    map = BuildMap(SampleSpec()).WriteTo(folder, "sample.map");
    WindowLoad(state, window);
    window.WillChoose(Dialog::CMD1, map.string());
    (void)ClickCommand1(state, window);
  }
  std::filesystem::path map;
  MapState state;
  ScriptedWindow window;
};

// The real form on a sample map of its own, loaded but with no map opened yet. The members are
// built in the order written: the folder before the map written into it, the prompter before the
// form that takes it over. They go in reverse, so the form is gone before its folder is.
struct Fixture {
  TempFolder folder;
  std::filesystem::path map = BuildMap(SampleSpec()).WriteTo(folder.path(), "sample.map");
  FakePrompter* prompter = new FakePrompter;
  Form1 form{std::unique_ptr<Prompter>(prompter)};
  Fixture() { form.Load(); }

  std::wstring Path(const char* file) const { return (folder / file).wstring(); }
  // The messages posted meanwhile taken, as the window's loop takes them between two events.
  static void Pump() {
    // PeekMessageW returns at once when the queue is empty, where GetMessageW would wait forever
    // in a test nobody types into. The null window takes the messages of every window of this
    // thread, the preview's among them.
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }
  void Click(HWND button) {
    // The message is sent, not posted, so the button's command and the dialogs it raises run
    // inside this call. Files and answers must therefore be queued before Click.
    SendMessageW(button, BM_CLICK, 0, 0);
    Pump();
  }
  // The rectangle of List1's entry `text`, in List1's client area.
  RECT EntryRect(const std::string& text) const {
    const auto entries = ListEntries(form.list1);
    // Stays all zero when no entry has the text, which the check on `right` below turns into a
    // test failure. An entry that is found has a right edge above 0.
    RECT item{};
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (entries[i] == text) SendMessageW(form.list1, LB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&item));
    }
    if (item.right == 0) ADD_FAILURE() << "no entry " << text;
    return item;
  }
  // A mouse click in the middle of List1's entry `text`.
  void ClickEntry(const std::string& text) {
    const RECT item = EntryRect(text);
    // The point is packed as x in the low word and y in the high word, relative to List1's client
    // area, the same coordinates EntryRect gives.
    const LPARAM at = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
    // A click needs both messages: the list box captures the mouse on the press and lets it go on
    // the release.
    SendMessageW(form.list1, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(form.list1, WM_LBUTTONUP, 0, at);
    Pump();
  }
  // A right-click there, its context menu answered `action` (empty: dismissed).
  void RightClickEntry(const std::string& text, const std::wstring& action) {
    // Set before the mouse messages, because the menu opens, and takes its answer, while they are
    // handled.
    prompter->action = action;
    const RECT item = EntryRect(text);
    const LPARAM at = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
    SendMessageW(form.list1, WM_RBUTTONDOWN, MK_RBUTTON, at);
    SendMessageW(form.list1, WM_RBUTTONUP, 0, at);
    Pump();
  }
  // "Preview Bitmap..." chosen on the entry; the preview it leaves.
  PreviewWindow* Preview(const std::string& text) {
    RightClickEntry(text, L"Preview Bitmap...");
    // Null when no preview is open. The form keeps the window, so a pointer held from before a
    // close must be fetched again.
    return form.Preview();
  }
  void Open() {
    // The path has to be waiting before the click, or the dialog counts as cancelled and no map
    // opens.
    prompter->files.push_back(Path("sample.map"));
    Click(form.command1);
  }
  void PressDown(HWND control, int times) {
    // The keys go straight to the control, whichever one has the focus. From a Combo1 with nothing
    // chosen, the first press picks the first number and the second the next, so two presses give
    // "2".
    for (int i = 0; i < times; ++i) SendMessageW(control, WM_KEYDOWN, VK_DOWN, 0);
    Pump();
  }
};

}  // namespace

TEST(Win32Window, KeepsTheWindowContract) {
  for (const ContractCase& c : WindowContract()) {
    // Each case gets a window of its own, so nothing one case selects or opens reaches the next. A
    // case returns an empty string when it holds, otherwise what went wrong.
    Form1UnderTest under;
    EXPECT_EQ(c.run(under), "") << c.name;
  }
}

TEST(Win32Window, StartsCompactWithOnlyTheOpenButtonInViewAndEveryControlAtItsPlace) {
  Fixture f;
  // An assertion, since every number below is in pixels at 96 dpi and would fail for no good
  // reason at another.
  ASSERT_EQ(f.form.Dpi(), 96u);
  EXPECT_EQ(TextOf(f.form.Handle()), L"Sablewren - Kestrune");
  const SIZE client = ClientSize(f.form.Handle());
  EXPECT_EQ(client.cx, 415);
  // Command1 ends at 33 and List1 begins at 40, so a height of 39 shows the button and nothing
  // below it.
  EXPECT_EQ(client.cy, 39);
  const auto style = GetWindowLongPtrW(f.form.Handle(), GWL_STYLE);
  EXPECT_FALSE(style & WS_THICKFRAME);  // fixed border
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  EXPECT_TRUE(style & WS_MINIMIZEBOX);
  EXPECT_NE(SendMessageW(f.form.Handle(), WM_GETICON, ICON_BIG, 0), 0);
  EXPECT_NE(SendMessageW(f.form.Handle(), WM_GETICON, ICON_SMALL, 0), 0);
  const struct {
    HWND control;
    // Left, top, right and bottom in the client area, not a width and height. List1's {8, 40, 409,
    // 239} is 401 wide and 199 high, the sizes the DPI test scales.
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
    // RECT has no equality operator; as vectors the four edges are compared together and printed
    // when they differ.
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
  // The third argument picks the limit: TRUE returns the lower one, FALSE the upper.
  EXPECT_EQ(SendMessageW(f.form.pb1, PBM_GETRANGE, TRUE, 0), 0);
  EXPECT_EQ(SendMessageW(f.form.pb1, PBM_GETRANGE, FALSE, 0), 100);
  EXPECT_EQ(SendMessageW(f.form.pb1, PBM_GETPOS, 0, 0), 0);
  // Combo1 lies over Label2 and Option2 over Option1 where they overlap (earlier in the Z order).
  auto above = [&](HWND upper, HWND lower) {
    // GW_HWNDNEXT steps to the sibling just below in the Z order, so meeting `lower` on the way
    // down proves `upper` lies over it. Reaching the end means it doesn't. The overlaps are real:
    // Label2 runs to 185 while Combo1 starts at 176, and Option1 runs to 289 while Option2 starts
    // at 240.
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
  // The font belongs to the form and is only borrowed for measuring; the old one is put back
  // before the context is deleted.
  const HGDIOBJ old = SelectObject(dc, f.form.Font());
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  DeleteDC(dc);
  EXPECT_LE(metrics.tmHeight, kCaptionHeight);
  for (const CaptionRoom& c : Form1CaptionRooms()) {
    const int width = f.form.CaptionWidth(c);
    // The lower bound fails a measurement that came back empty: a width of 0 would otherwise pass
    // the check against the room.
    EXPECT_GT(width, c.besideIndicator ? 13 : 0) << c.text;
    EXPECT_LE(width, c.room) << c.text;
  }
}

// A move to a monitor of another DPI: every place and the font scaled, every caption still fits.
// Disabled, as at start, the option buttons' captions are drawn etched: as drawn, each ends inside
// the part of its button no other control covers, with a letter's room to spare.
TEST(Win32Window, TheDisabledOptionsCaptionsAsDrawnEndInsideTheirRoom) {
  Fixture f;
  for (const CaptionRoom& c : Form1CaptionRooms()) {
    if (!c.besideIndicator) continue;
    const HWND option = c.control == Form1Control::Option1 ? f.form.option1 : f.form.option2;
    ASSERT_FALSE(IsWindowEnabled(option)) << c.text;
    RECT client{};
    GetClientRect(option, &client);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), client.right, -client.bottom, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP drawn = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ old = SelectObject(dc, drawn);
    SendMessageW(option, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
    const COLORREF face = GetPixel(dc, client.right - 1, client.bottom / 2);
    int rightmost = -1;
    for (int y = 0; y < client.bottom; ++y) {
      for (int x = 0; x < client.right; ++x) {
        if (GetPixel(dc, x, y) != face) rightmost = std::max(rightmost, x);
      }
    }
    SelectObject(dc, old);
    DeleteObject(drawn);
    DeleteDC(dc);
    EXPECT_GT(rightmost, 13) << c.text;  // something drawn past the indicator: the caption
    EXPECT_LT(rightmost + 4, c.room) << c.text;
  }
}

// A move to a monitor of another DPI: every place and the font scaled, every caption still fits.
TEST(Win32Window, OnAMonitorOf120Or144DpiEveryControlScalesAndEveryCaptionStillFits) {
  for (const int dpi : {120, 144}) {
    // A new form for each DPI, so 144 is reached from 96 and not from a layout already scaled and
    // rounded for 120.
    Fixture f;
    RECT suggested{10, 10, 10 + MulDiv(421, dpi, 96), 10 + MulDiv(70, dpi, 96)};
    // The message carries the new DPI in both words of its first argument and the suggested window
    // rectangle, in screen coordinates, in the second, as Windows sends it when a window changes
    // monitor.
    SendMessageW(f.form.Handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    ASSERT_EQ(f.form.Dpi(), static_cast<UINT>(dpi));
    const SIZE client = ClientSize(f.form.Handle());
    // MulDiv rounds to the nearest whole pixel: 415 becomes 519 at 120 dpi (518.75) and 623 at 144
    // (622.5).
    EXPECT_EQ(client.cx, MulDiv(415, dpi, 96)) << dpi;
    EXPECT_EQ(client.cy, MulDiv(39, dpi, 96)) << dpi;
    const RECT list = PlaceOf(f.form.list1);
    // Compared as left, top, width and height, each scaled by itself: at 120 dpi that is 10, 50,
    // 501 and 249.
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
  // These four start disabled, and the tab order passes over disabled controls, so they are
  // enabled first to see the whole ring.
  for (Control c : {Control::Combo1, Control::Command2, Control::Option1, Control::Option2}) f.form.SetEnabled(c, true);
  const std::vector<HWND> expected{f.form.list1, f.form.command1, f.form.command2, f.form.combo1, f.form.option1, f.form.option2};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // The modulo closes the ring: after Option2 (index 5) comes index 0, List1. Each neighbouring
    // pair is checked forwards, then backwards with `true`.
    EXPECT_EQ(f.form.NextInTabOrder(expected[i], false), expected[(i + 1) % expected.size()]) << i;
    EXPECT_EQ(f.form.NextInTabOrder(expected[(i + 1) % expected.size()], true), expected[i]) << i;
  }
  f.form.SetEnabled(Control::Command2, false);
  f.form.SetEnabled(Control::Combo1, false);
  // Command2 and Combo1 lie between these two and are both off now, so a single step must jump
  // over two controls in either direction.
  EXPECT_EQ(f.form.NextInTabOrder(f.form.command1, false), f.form.option1);
  EXPECT_EQ(f.form.NextInTabOrder(f.form.option1, true), f.form.command1);
}

TEST(Win32Window, ACancelBeforeAnyMapChangesNothingAndTheFilterIsTheMapsOne) {
  Fixture f;
  f.Click(f.form.command1);
  ASSERT_EQ(f.prompter->filters.size(), 1u);
  // The length is given because the text holds nulls, at which a string built from the literal
  // alone would stop. 17 characters and a null, 5 for the pattern, then the two closing nulls make
  // 25.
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
  // No file is queued in the prompter, so if this went through the dialog it would be cancelled
  // and the list below would stay empty.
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
  // Files and answers wait in separate queues, so only the order within each one counts.
  f.prompter->files.push_back(f.Path("shared.map"));
  f.prompter->answers.push_back(MessageAnswer::No);
  f.Click(f.form.command2);
  ASSERT_FALSE(f.prompter->messages.empty());
  EXPECT_EQ(Utf8(f.prompter->messages.back()),
            "Takes Much Much Longer Than Non Proper Because The Index And All Meta Is Shifted. Continue?");
  // PB1 lies from 336 to 361: out of view at the full height of 334, in view at 366.
  EXPECT_EQ(ClientSize(f.form.Handle()).cy, 366);  // the working height stays after a No
  // The untouched sample is built again in a folder of its own, because written beside the map
  // under test it would overwrite the very file it is compared with.
  std::filesystem::create_directories(f.folder / "fresh");
  // Compared inside EXPECT_TRUE, so that a difference doesn't print two whole maps into the log.
  EXPECT_TRUE(ReadWholeFile(f.map) == ReadWholeFile(BuildMap(SampleSpec()).WriteTo(f.folder / "fresh", "sample.map")));

  // The click fills Combo1 again with nothing chosen, so the two presses after it count from the
  // start and reach "2" once more.
  f.ClickEntry("objects\\weapons\\rifle\\bitmaps\\rifle");
  f.PressDown(f.form.combo1, 2);
  SendMessageW(f.form.option2, BM_CLICK, 0, 0);
  f.prompter->files.push_back(f.Path("shared.map"));
  f.Click(f.form.command2);
  // A search from the end limited to position 0 matches only at the start, which leaves the
  // address after "0x" open. 0x4000 is 16384, the size the preview test finds in the caption of
  // this same chunk.
  EXPECT_EQ(Utf8(f.prompter->messages.back()).rfind("Done 0x4000 Bytes Have Been Added To sample At 0x", 0), 0u)
      << Utf8(f.prompter->messages.back());
  EXPECT_EQ(ClientSize(f.form.Handle()).cy, 334);
  EXPECT_EQ(SendMessageW(f.form.pb1, PBM_GETPOS, 0, 0), 0);

  // The same events through the scripted window, on a fresh copy: the same bytes.
  ScriptedCopy copy(f.folder / "scripted");
  // In the scripted window a selection and its click are two calls, and the selection has to come
  // first. No method is picked here, so the run goes on with the one the load left, and its result
  // must match the form's run with Option2.
  copy.window.SelectList1("objects\\weapons\\rifle\\bitmaps\\rifle");
  (void)ClickList1(copy.state, copy.window);
  copy.window.SelectCombo1("2");
  (void)ClickCombo1(copy.state, copy.window);
  copy.window.WillChoose(Dialog::CMD2, (f.folder / "scripted" / "shared.map").string());
  (void)ClickCommand2(copy.state, copy.window);
  EXPECT_TRUE(ReadWholeFile(f.map) == ReadWholeFile(copy.map));
}

namespace {

const std::string kRifle = "objects\\weapons\\rifle\\bitmaps\\rifle";
const std::string kSparks = "effects\\bitmaps\\sparks";

// Reads the control's own style bit. IsWindowVisible would also ask whether every parent is
// visible, which is not what is tested here.
bool Shown(HWND control) { return (GetWindowLongPtrW(control, GWL_STYLE) & WS_VISIBLE) != 0; }

// A panel's picture as the preview holds it: blue, green, red and a byte of 255 a pixel.
std::vector<std::uint8_t> BitsOf(const PreviewWindow::Panel& panel) {
  DIBSECTION dib{};
  // For a DIB section GetObjectW returns the size of the whole DIBSECTION, for a plain bitmap only
  // that of a BITMAP. No picture, or one whose pixels can't be read this way, gives an empty
  // vector, which matches no painted picture.
  if (panel.picture == nullptr || GetObjectW(panel.picture, sizeof dib, &dib) != sizeof dib) return {};
  const auto* bits = static_cast<const std::uint8_t*>(dib.dsBm.bmBits);
  // A copy, so it can still be compared after the panel has got a new picture. Rows of 4-byte
  // pixels need no padding, so width x height x 4 covers them all: 262144 bytes for 256x256.
  return {bits, bits + static_cast<std::size_t>(dib.dsBm.bmWidth) * static_cast<std::size_t>(dib.dsBm.bmHeight) * 4};
}

// The model's picture painted as the Linux preview paints it, in the DIB's order.
std::vector<std::uint8_t> AsPainted(const PreviewPanel& panel, int largest) {
  // `largest` is the side the picture is painted for: 256 at 96 dpi, 384 at 144.
  std::vector<std::uint8_t> bits = PaintedPicture(panel.scaled, largest).rgba;
  // Red and blue change places, green and alpha stay: 10, 20, 30, 255 becomes 30, 20, 10, 255.
  for (std::size_t i = 0; i < bits.size(); i += 4) std::swap(bits[i], bits[i + 2]);
  return bits;
}

}  // namespace

TEST(Win32Window, ARightClickChoosesTheEntryAndItsMenuOpensOnePreviewBesideTheWindow) {
  Fixture f;
  f.Open();
  PreviewWindow* preview = f.Preview(kRifle);
  ASSERT_EQ(f.prompter->menus.size(), 1u);
  EXPECT_EQ(f.prompter->menus[0], std::vector<std::wstring>{L"Preview Bitmap..."});
  // The main window as a right-click leaves it: the entry chosen and its numbers offered.
  EXPECT_EQ(f.form.List1Text(), kRifle);
  EXPECT_EQ(SendMessageW(f.form.combo1, CB_GETCOUNT, 0, 0), 3);
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(Utf8(TextOf(preview->Handle())), "Preview - " + kRifle);
  // An owned window stays above its owner and is destroyed along with it.
  EXPECT_EQ(GetWindow(preview->Handle(), GW_OWNER), f.form.Handle());
  RECT form{}, beside{};
  GetWindowRect(f.form.Handle(), &form);
  GetWindowRect(preview->Handle(), &beside);
  EXPECT_GE(beside.left, form.right);
  ASSERT_EQ(preview->Panels().size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    const PreviewWindow::Panel& panel = preview->Panels()[i];
    const PreviewPanel& model = preview->Model().Panels()[i];
    EXPECT_EQ(Utf8(TextOf(panel.caption)), model.caption);
    // The size is the same for every chunk, whatever its own: number 2 is 128x128 and is still
    // shown at 256x256.
    EXPECT_EQ(std::pair(panel.pictureWidth, panel.pictureHeight), std::pair(256, 256)) << i;
    EXPECT_TRUE(BitsOf(panel) == AsPainted(model, 256)) << i;  // the checkerboard where it has alpha, as on Linux
    EXPECT_FALSE(Shown(panel.reason));
    EXPECT_FALSE(Shown(panel.choose));
    EXPECT_TRUE(Shown(panel.replace) && IsWindowEnabled(panel.replace));
    EXPECT_EQ(TextOf(panel.replace), L"Replace...");
  }
  // The text is checked up to the bracket, leaving the place in the shared map open. DXT5 takes 16
  // bytes for each 4x4 block, so 128x128 is 32 x 32 x 16 = 16384 bytes.
  EXPECT_TRUE(Utf8(TextOf(preview->Panels()[1].caption)).starts_with("Reflexive number 2: 128x128 DXT5 0 mips, 16384 bytes in shared.map ("));
  // Its pictures below one another, inside the window's width.
  RECT client{};
  GetClientRect(preview->Handle(), &client);
  EXPECT_LT(preview->Panels()[0].pictureAt.bottom, preview->Panels()[1].pictureAt.top);
  EXPECT_GE(preview->Panels()[0].pictureAt.left, 0);
  EXPECT_LE(preview->Panels()[0].pictureAt.right, client.right);

  // The menu dismissed: nothing else opens.
  f.RightClickEntry(kSparks, L"");
  // The menu was asked for and turned down, but the right-click had already chosen the sparks
  // entry; the keyboard step below relies on that.
  EXPECT_EQ(f.prompter->menus.size(), 2u);
  EXPECT_EQ(f.form.Preview(), preview);
  EXPECT_EQ(Utf8(TextOf(preview->Handle())), "Preview - " + kRifle);

  // By the keyboard, on the entry chosen, its menu at it: the one preview shows that bitmap.
  f.prompter->action = L"Preview Bitmap...";
  // Both coordinates at -1 is how Windows marks a context menu asked for by key: there is no mouse
  // position, so the window has to find the place from the chosen entry.
  SendMessageW(f.form.list1, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(f.form.list1), MAKELPARAM(-1, -1));
  Fixture::Pump();
  RECT entry = f.EntryRect(kSparks);
  // The menu's point is in screen coordinates and the entry's rectangle in List1's, so the
  // rectangle is converted before the two are compared.
  MapWindowPoints(f.form.list1, nullptr, reinterpret_cast<POINT*>(&entry), 2);
  EXPECT_TRUE(PtInRect(&entry, f.prompter->menusAt.back()));
  EXPECT_EQ(f.form.Preview(), preview);
  EXPECT_EQ(Utf8(TextOf(preview->Handle())), "Preview - " + kSparks);
  EXPECT_EQ(preview->Panels().size(), 1u);

  // Closed, it opens anew.
  SendMessageW(preview->Handle(), WM_CLOSE, 0, 0);
  EXPECT_EQ(f.form.Preview(), nullptr);
  preview = f.Preview(kRifle);
  ASSERT_NE(preview, nullptr);
  EXPECT_TRUE(IsWindowVisible(preview->Handle()));
  EXPECT_EQ(preview->Panels().size(), 3u);
}

TEST(Win32Window, APreviewSaysWhatItCannotShowAndOffersTheSharedMapItNeeds) {
  Fixture f;
  std::filesystem::create_directory(f.folder / "elsewhere");
  std::filesystem::rename(f.folder / "mainmenu.map", f.folder / "elsewhere" / "mainmenu.map");
  f.Open();
  PreviewWindow* preview = f.Preview("ui\\main_menu\\background");
  ASSERT_NE(preview, nullptr);
  ASSERT_EQ(preview->Panels().size(), 3u);  // the sample's main menu picture has three chunks
  for (const PreviewWindow::Panel& panel : preview->Panels()) {
    EXPECT_EQ(panel.picture, nullptr);
    EXPECT_TRUE(Shown(panel.reason));
    EXPECT_EQ(TextOf(panel.reason), L"Its data lies in mainmenu.map, which is not in the map's folder: choose it to see the picture.");
    EXPECT_TRUE(Shown(panel.choose));
    EXPECT_EQ(TextOf(panel.choose), L"Choose mainmenu.map...");
    EXPECT_TRUE(Utf8(TextOf(panel.caption)).ends_with(" bytes in mainmenu.map (not found)"));
  }
  // The wrong shared map chosen: the refusal, and the button to choose again.
  f.prompter->files.push_back(f.Path("shared.map"));
  f.Click(preview->Panels()[1].choose);
  EXPECT_EQ(f.prompter->filters.back(), Win32Filter("Shared Halo 2 Map(mainmenu.map)|*.map"));
  for (const PreviewWindow::Panel& panel : preview->Panels()) {
    EXPECT_EQ(panel.picture, nullptr);
    EXPECT_NE(Utf8(TextOf(panel.reason)).find("not mainmenu.map"), std::string::npos) << Utf8(TextOf(panel.reason));
    EXPECT_TRUE(Shown(panel.choose));
  }
  // The right one: every picture of that shared map shown, the buttons gone.
  f.prompter->files.push_back(f.Path("elsewhere/mainmenu.map"));
  f.Click(preview->Panels()[0].choose);
  for (std::size_t i = 0; i < 2; ++i) {
    const PreviewWindow::Panel& panel = preview->Panels()[i];
    EXPECT_TRUE(BitsOf(panel) == AsPainted(preview->Model().Panels()[i], 256)) << i;
    EXPECT_FALSE(Shown(panel.reason));
    EXPECT_FALSE(Shown(panel.choose));
  }
}

TEST(Win32Window, ThePreviewScalesItsPicturesForTheMonitorsDpi) {
  Fixture f;
  f.Open();
  PreviewWindow* preview = f.Preview(kRifle);
  ASSERT_NE(preview, nullptr);
  RECT suggested{500, 10, 500 + 450, 10 + 840};
  SendMessageW(preview->Handle(), WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
  ASSERT_EQ(preview->Dpi(), 144u);
  const PreviewWindow::Panel& panel = preview->Panels()[0];
  // 256 at 96 dpi scales to 256 x 144 / 96 = 384.
  EXPECT_EQ(std::pair(panel.pictureWidth, panel.pictureHeight), std::pair(384, 384));
  EXPECT_TRUE(BitsOf(panel) == AsPainted(preview->Model().Panels()[0], 384));
  RECT client{};
  GetClientRect(preview->Handle(), &client);
  EXPECT_GE(panel.pictureAt.left, 0);
  EXPECT_LE(panel.pictureAt.right, client.right);
  // Never narrower than a whole picture.
  MINMAXINFO limits{};
  SendMessageW(preview->Handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
  RECT least{0, 0, limits.ptMinTrackSize.x, limits.ptMinTrackSize.y};
  RECT frame{};
  // Grown from an empty rectangle, `frame` holds only the borders: negative at the left and top,
  // positive at the right and bottom, so right minus left is their full width.
  AdjustWindowRectExForDpi(&frame, static_cast<DWORD>(GetWindowLongPtrW(preview->Handle(), GWL_STYLE)), FALSE, 0, 144);
  // The least size counts the whole window, so the borders and the vertical scroll bar come off
  // before what remains is held against a picture's 384.
  EXPECT_GE((least.right - least.left) - (frame.right - frame.left) - GetSystemMetricsForDpi(SM_CXVSCROLL, 144), 384);
}

TEST(Win32Window, ThePreviewShowsItsScrollBarOnlyWhileItsChunksDoNotFit) {
  Fixture f;
  f.Open();
  PreviewWindow* preview = f.Preview(kSparks);  // one chunk: it fits
  ASSERT_NE(preview, nullptr);
  const HWND window = preview->Handle();
  const auto barShown = [&] {
    SCROLLBARINFO bar{};
    bar.cbSize = sizeof bar;
    GetScrollBarInfo(window, OBJID_VSCROLL, &bar);
    return (bar.rgstate[0] & STATE_SYSTEM_INVISIBLE) == 0;
  };
  EXPECT_FALSE(barShown());
  RECT frame{};
  GetWindowRect(window, &frame);
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  SetWindowPos(window, nullptr, 0, 0, width, 160, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_TRUE(barShown());
  SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_FALSE(barShown());
}

TEST(Win32Window, ReplaceInThePreviewAsksThenImportsSignsAndShowsTheNewPicture) {
  Fixture f;
  f.Open();
  const std::string before = ReadWholeFile(f.map);
  PreviewWindow* preview = f.Preview(kSparks);
  ASSERT_NE(preview, nullptr);
  // Kept from before the replace, to prove at the end that the panel's picture really changed.
  const std::vector<std::uint8_t> shown = BitsOf(preview->Panels()[0]);
  // 64x32 in DXT3 is 16 x 8 blocks of 16 bytes, the 2048 bytes the question below names.
  const auto png = EncodePng(TestPicture(64, 32, 5).rgba, 64, 32);
  WriteWholeFile(f.folder / "edited.png", std::string(png.begin(), png.end()));

  // Answered No: nothing changes.
  f.prompter->files.push_back(f.Path("edited.png"));
  f.prompter->answers.push_back(MessageAnswer::No);
  f.Click(preview->Panels()[0].replace);
  EXPECT_EQ(f.prompter->filters.back(), Win32Filter(kPictureFilter));
  // The filter spelled out once, nulls and all, so that Win32Filter isn't checked only against
  // itself: 28 characters and a null, 17 for the patterns, then two nulls make 48.
  EXPECT_EQ(f.prompter->filters.back(), std::wstring(L"Pictures (*.dds *.png *.tga)\0*.dds;*.png;*.tga\0\0", 48));
  EXPECT_EQ(Utf8(f.prompter->messages.back()),
            "Replace the picture of bitmap " + kSparks + ", reflexive number 1, with " + Utf8(f.Path("edited.png")) +
                "?\n\nIt will be written as 64x32 DXT3 0 mips (2048 bytes, encoded), in place of its old data at "
                "0x00000800. The map will be resigned.");
  EXPECT_TRUE(ReadWholeFile(f.map) == before);

  // Yes: imported and signed, byte for byte as the same replace through the scripted window, and
  // the preview shows the picture the map now holds.
  f.prompter->files.push_back(f.Path("edited.png"));
  f.prompter->answers.push_back(MessageAnswer::Yes);
  f.Click(preview->Panels()[0].replace);
  // By now the last message is the report that follows the question. It is recorded like the
  // question but takes no answer from the queue.
  EXPECT_TRUE(Utf8(f.prompter->messages.back()).starts_with("Imported " + Utf8(f.Path("edited.png")) + " into Bitmap " + kSparks))
      << Utf8(f.prompter->messages.back());
  const std::string after = ReadWholeFile(f.map);
  EXPECT_FALSE(after == before);
  ByteImage saved(after.size());
  std::memcpy(saved.data(), after.data(), after.size());
  const FileSignature signature = ReadSignature(saved);
  // Both are taken from the saved file: the signature it stores and the one worked out from its
  // bytes. They agree only if the map was signed after its last change.
  EXPECT_EQ(signature.stored, signature.computed);
  ScriptedCopy copy(f.folder / "scripted");
  // Queued before the replace, which asks its question while it runs. The file is handed over
  // directly, so no dialog answer is needed here.
  copy.window.WillAnswer(MessageAnswer::Yes);
  (void)ReplacePicture(copy.state, copy.window, {*LastBitmapNamed(copy.state.tags, kSparks), 1}, (f.folder / "edited.png").string());
  EXPECT_TRUE(ReadWholeFile(copy.map) == after);
  EXPECT_TRUE(preview->Model().Shows(f.form.state(), *LastBitmapNamed(f.form.state().tags, kSparks)));
  // Matching the model isn't enough by itself, since a panel and a model that had both kept the
  // old picture would agree too.
  EXPECT_FALSE(BitsOf(preview->Panels()[0]) == shown);
  EXPECT_TRUE(BitsOf(preview->Panels()[0]) == AsPainted(preview->Model().Panels()[0], 256));

  // A picture that cannot go in: refused as every refusal, the map as it was.
  WriteWholeFile(f.folder / "note.png", "not a picture");
  f.prompter->files.push_back(f.Path("note.png"));
  // No answer is queued: the picture must be refused, and the refusal must be the last message
  // shown.
  f.Click(preview->Panels()[0].replace);
  const std::string refusal = Utf8(f.prompter->messages.back());
  EXPECT_NE(refusal.find("note.png\" cannot be imported: it is not a DDS, PNG or TGA picture."), std::string::npos) << refusal;
  EXPECT_TRUE(refusal.ends_with("The map was not changed.")) << refusal;
  // Held against `after` and not `before`: the earlier import stands, and the refusal must leave
  // it in place.
  EXPECT_TRUE(ReadWholeFile(f.map) == after);
}
