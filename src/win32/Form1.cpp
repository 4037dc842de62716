// The program's one window on Windows.
#include "win32/Form1.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>

#include "commands/Refusal.h"
#include "form/BitmapPreview.h"
#include "form/CaptionFit.h"
#include "form/Form1Layout.h"
#include "form/List1Order.h"
#include "form/MapDisplay.h"
#include "form/WindowEvents.h"
#include "map/TagTable.h"
#include "win32/ControlIds.h"
#include "win32/WideText.h"
#include "win32/WindowClass.h"

namespace sablewren {

namespace {

constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;  // fixed border
constexpr DWORD kExStyle = 0;

// The system's class and style of each kind of control.
struct ControlClass {
  const wchar_t* name;
  DWORD style;
};
ControlClass ClassOf(ControlKind kind) {
  switch (kind) {
    case ControlKind::PushButton: return {WC_BUTTONW, BS_PUSHBUTTON | WS_TABSTOP};
    case ControlKind::ListBox: return {WC_LISTBOXW, LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER | WS_TABSTOP};
    case ControlKind::Label: return {WC_STATICW, SS_LEFT | SS_NOPREFIX};
    case ControlKind::DropDownList: return {WC_COMBOBOXW, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP};
    case ControlKind::OptionButton: return {WC_BUTTONW, BS_AUTORADIOBUTTON | WS_TABSTOP};
    case ControlKind::ProgressBar: return {PROGRESS_CLASSW, PBS_SMOOTH};
  }
  return {WC_STATICW, 0};
}

constexpr int kCombo1ListRows = 12;  // the dropped list's room, below the closed box
constexpr UINT kDrawList1Again = WM_APP + 1;

std::wstring ItemText(HWND control, UINT lengthMessage, UINT textMessage, WPARAM index) {
  const LRESULT length = SendMessageW(control, lengthMessage, index, 0);
  if (length <= 0) return {};
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  SendMessageW(control, textMessage, index, reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(length));
  return text;
}

}  // namespace

Form1::Form1(std::unique_ptr<Prompter> prompter) : prompter_(std::move(prompter)) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  RegisterWindowClass(kForm1ClassName, &Form1::Procedure);
  window_ = CreateWindowExW(kExStyle, kForm1ClassName, Wide(kForm1Title).c_str(), kStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                            kForm1ClientWidth, ClientHeight(WindowHeight::Full), nullptr, nullptr, instance, nullptr);
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));  // its messages reach Handle from here on
  // The window's own icons, as the title bar and the taskbar show them (and WM_GETICON answers).
  SendMessageW(window_, WM_SETICON, ICON_BIG, GetClassLongPtrW(window_, GCLP_HICON));
  SendMessageW(window_, WM_SETICON, ICON_SMALL, GetClassLongPtrW(window_, GCLP_HICONSM));
  dpi_ = GetDpiForWindow(window_);
  CreateControls();
  LayOut();
  SetHeight(WindowHeight::Full);
}

Form1::~Form1() {
  if (IsWindow(window_)) {
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
  if (font_ != nullptr) DeleteObject(font_);
}

void Form1::CreateControls() {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  for (const Form1Place& place : kForm1Controls) {
    const ControlClass kind = ClassOf(place.kind);
    HWND control = CreateWindowExW(0, kind.name, Wide(place.caption).c_str(), WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | kind.style,
                                   0, 0, 0, 0, window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(ControlId(place.control))),
                                   instance, nullptr);
    controls_[IndexOf(place.control)] = control;
    // The system draws a control made earlier over one made later: each is put right over the
    // controls it covers (Combo1 over Label2, Option2 over Option1).
    for (std::size_t below = 0; below < IndexOf(place.control); ++below) {
      if (!Covers(place, kForm1Controls[below])) continue;
      HWND under = controls_[below];
      HWND over = GetWindow(under, GW_HWNDPREV);
      if (over == control) continue;
      SetWindowPos(control, over != nullptr ? over : HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
  }
  command1 = Window(Form1Control::Command1);
  list1 = Window(Form1Control::List1);
  label2 = Window(Form1Control::Label2);
  combo1 = Window(Form1Control::Combo1);
  label1 = Window(Form1Control::Label1);
  option1 = Window(Form1Control::Option1);
  option2 = Window(Form1Control::Option2);
  command2 = Window(Form1Control::Command2);
  pb1 = Window(Form1Control::PB1);
  SetWindowSubclass(list1, &Form1::List1Procedure, 0, reinterpret_cast<DWORD_PTR>(this));

  // The two options are one group (auto radio buttons uncheck each other within their group).
  SetWindowLongPtrW(option2, GWL_STYLE, GetWindowLongPtrW(option2, GWL_STYLE) | WS_GROUP);
  SetWindowLongPtrW(label1, GWL_STYLE, GetWindowLongPtrW(label1, GWL_STYLE) | WS_GROUP);
  SendMessageW(option2, BM_SETCHECK, BST_CHECKED, 0);
  DisableSelection(*this);
  SendMessageW(pb1, PBM_SETRANGE32, 0, 100);
  SendMessageW(pb1, PBM_SETPOS, 0, 0);
}

int Form1::Scaled(int pixels) const { return MulDiv(pixels, static_cast<int>(dpi_), USER_DEFAULT_SCREEN_DPI); }

namespace {

// How wide `caption` is drawn in its control, with the font selected in `measure` (and set on
// `option`, for an option button's caption): an option button's indicator and the gap after it
// come first, at least as wide as a check mark and a gap, or as the button itself says where it
// says more (Wine's buttons say less than they draw).
int DrawnWidth(HDC measure, HWND option, const CaptionRoom& caption, UINT dpi) {
  const std::wstring text = Wide(caption.text);
  SIZE extent{};
  GetTextExtentPoint32W(measure, text.c_str(), static_cast<int>(text.size()), &extent);
  if (!caption.besideIndicator) return extent.cx;
  const int indicator = GetSystemMetricsForDpi(SM_CXMENUCHECK, dpi) + MulDiv(10, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI);
  SIZE ideal{};
  if (!SendMessageW(option, BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&ideal))) ideal.cx = 0;
  return std::max<int>(extent.cx + indicator, ideal.cx);
}

}  // namespace

int Form1::CaptionWidth(const CaptionRoom& caption) const {
  HDC measure = CreateCompatibleDC(nullptr);
  const HGDIOBJ old = SelectObject(measure, font_);
  const int width = DrawnWidth(measure, Window(caption.control), caption, dpi_);
  SelectObject(measure, old);
  DeleteDC(measure);
  return width;
}

void Form1::FitFont() {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi_);
  const LOGFONTW face = metrics.lfMessageFont;
  auto fontOf = [&](double points) {
    LOGFONTW sized = face;
    sized.lfHeight = -static_cast<LONG>(points * dpi_ / 72.0 + 0.5);
    sized.lfWidth = 0;
    return CreateFontIndirectW(&sized);
  };
  HDC measure = CreateCompatibleDC(nullptr);
  const double points = FittingPoints([&](double trial) {
    HFONT font = fontOf(trial);
    const HGDIOBJ old = SelectObject(measure, font);
    for (HWND option : {option1, option2}) SendMessageW(option, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    TEXTMETRICW text{};
    GetTextMetricsW(measure, &text);
    bool fits = text.tmHeight <= Scaled(kCaptionHeight);
    for (const CaptionRoom& c : Form1CaptionRooms()) {
      fits = fits && DrawnWidth(measure, Window(c.control), c, dpi_) <= Scaled(c.room);
    }
    SelectObject(measure, old);
    for (HWND option : {option1, option2}) SendMessageW(option, WM_SETFONT, 0, FALSE);
    DeleteObject(font);
    return fits;
  });
  DeleteDC(measure);
  if (font_ != nullptr) DeleteObject(font_);
  font_ = fontOf(points);
  for (HWND control : controls_) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
}

void Form1::LayOut() {
  FitFont();
  for (const Form1Place& place : kForm1Controls) {
    HWND control = Window(place.control);
    int height = Scaled(Px(place.height));
    if (place.kind == ControlKind::DropDownList) height *= kCombo1ListRows;  // a drop-down list's height includes its list
    SetWindowPos(control, nullptr, Scaled(Px(place.left)), Scaled(Px(place.top)), Scaled(Px(place.width)), height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // The closed box's height follows its field's: the field set until the box is 21 px high, by
  // what the box measures (systems add their own margins to the height asked for).
  const int wanted = Scaled(Px(315));
  auto closedHeight = [&] {
    RECT box{};
    GetWindowRect(combo1, &box);
    return static_cast<int>(box.bottom - box.top);
  };
  int field = static_cast<int>(SendMessageW(combo1, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0)) + wanted - closedHeight();
  for (int tries = 0; tries < 4 && closedHeight() != wanted; ++tries) {
    SendMessageW(combo1, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), std::max(1, field));
    field += wanted - closedHeight();
  }
}

int Form1::ClientHeight(WindowHeight height) { return Form1ClientHeight(height); }

SIZE Form1::OuterSize(WindowHeight height) const {
  RECT frame{0, 0, Scaled(kForm1ClientWidth), Scaled(ClientHeight(height))};
  AdjustWindowRectExForDpi(&frame, kStyle, FALSE, kExStyle, dpi_);
  return {frame.right - frame.left, frame.bottom - frame.top};
}

void Form1::Load() { WindowLoad(state_, *this); }

void Form1::OpenAtStart(const std::wstring& path) {
  dialogs_.Hold(Dialog::CMD1, Utf8(path));  // the dialog opens at it, and a cancel reads it again
  (void)OpenGivenMap(state_, *this, Utf8(path));
  AfterOpen();
}

void Form1::AfterOpen() { sharedChoices_.MapOpened(state_.mapPath()); }

void Form1::OfferPreview(const POINT* at) {
  LRESULT index = LB_ERR;
  POINT menuAt{};
  if (at != nullptr) {
    POINT inList = *at;
    ScreenToClient(list1, &inList);
    const LRESULT under = SendMessageW(list1, LB_ITEMFROMPOINT, 0, MAKELPARAM(inList.x, inList.y));
    if (HIWORD(under) == 0) index = LOWORD(under);
    menuAt = *at;
  } else {  // by the keyboard: the entry selected, its menu at the entry
    index = SendMessageW(list1, LB_GETCURSEL, 0, 0);
    RECT item{};
    if (index != LB_ERR && SendMessageW(list1, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)) != LB_ERR) {
      menuAt = {(item.left + item.right) / 2, (item.top + item.bottom) / 2};
      ClientToScreen(list1, &menuAt);
    }
  }
  if (index == LB_ERR || static_cast<std::size_t>(index) >= list1Texts_.size()) return;
  const std::wstring preview = Wide(kPreviewBitmap);
  if (prompter_->ChooseAction(window_, {preview}, menuAt) != preview) return;
  const auto entry = LastBitmapNamed(state_.tags, list1Texts_[static_cast<std::size_t>(index)]);
  if (!entry) return;
  try {
    if (Preview() == nullptr) {  // none, or one closed
      preview_.reset();
      preview_ = std::make_unique<PreviewWindow>(window_, state_, *entry, *prompter_, sharedChoices_,
                                                 [this](std::int64_t number) { ReplaceFromPreview(number); });
    } else if (!preview_->Model().Shows(state_, *entry)) {
      preview_->ShowBitmap(state_, *entry);
    }
    preview_->Show();
  } catch (...) {  // a chunk table the map's view could not have read, too little memory
    (void)prompter_->Ask(window_, Wide(RefusalMessage(std::current_exception())), MessageButtons::Ok);
  }
}

void Form1::ReplaceFromPreview(std::int64_t number) {
  if (ReplaceInPreview(state_, *this, preview_->Model(), number, *preview_, picture_)) {
    preview_->ShowModel();
  } else {
    // The map as saved cannot be shown: the preview closes rather than show the old one, once
    // the click that led here is over.
    PostMessageW(preview_->Handle(), WM_CLOSE, 0, 0);
  }
}

void Form1::Show(int how) {
  ShowWindow(window_, how);
  SetFocus(list1);
}

int Form1::Run() {
  endsProgram_ = true;
  MSG message{};
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (message.message == WM_KEYDOWN && message.wParam == VK_TAB && IsChild(window_, message.hwnd)) {
      const bool backwards = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
      HWND focused = GetFocus();
      if (GetParent(focused) == combo1) focused = combo1;  // the box's own field
      if (HWND next = NextInTabOrder(focused, backwards)) SetFocus(next);
      continue;
    }
    if (IsDialogMessageW(window_, &message)) continue;  // arrows between the options, Space, Enter
    if (HWND preview = preview_ != nullptr ? preview_->Handle() : nullptr; preview != nullptr && IsDialogMessageW(preview, &message)) {
      continue;  // Tab between the preview's buttons
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}

HWND Form1::NextInTabOrder(HWND from, bool backwards) const {
  const auto& order = kForm1TabOrder;
  const auto at = std::find_if(order.begin(), order.end(), [&](Form1Control c) { return Window(c) == from; });
  const std::size_t start = at == order.end() ? order.size() - 1 : static_cast<std::size_t>(at - order.begin());
  for (std::size_t step = 1; step <= order.size(); ++step) {
    const std::size_t i = backwards ? (start + order.size() * 2 - step) % order.size() : (start + step) % order.size();
    if (IsWindowEnabled(Window(order[i]))) return Window(order[i]);
  }
  return nullptr;
}

LRESULT CALLBACK Form1::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* form = reinterpret_cast<Form1*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (form == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  return form->Handle(message, wParam, lParam);
}

LRESULT Form1::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      Command(reinterpret_cast<HWND>(lParam), HIWORD(wParam));
      return 0;
    case WM_DPICHANGED: {
      dpi_ = HIWORD(wParam);
      LayOut();
      const auto* suggested = reinterpret_cast<const RECT*>(lParam);
      const POINT topLeft{suggested->left, suggested->top};
      ResizeTo(&topLeft, height_);
      return 0;
    }
    case kDrawList1Again:
      SendMessageW(list1, WM_SETREDRAW, TRUE, 0);
      ShowWindow(list1, SW_SHOWNA);
      InvalidateRect(list1, nullptr, TRUE);
      if (list1HadFocus_ && (GetFocus() == nullptr || GetFocus() == window_)) SetFocus(list1);
      list1Held_ = false;
      return 0;
    case WM_DESTROY:
      if (endsProgram_) PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window_, message, wParam, lParam);
  }
}

void Form1::Command(HWND control, WORD code) {
  if (control == command1 && code == BN_CLICKED) {
    (void)ClickCommand1(state_, *this);
    AfterOpen();
  }
  if (control == command2 && code == BN_CLICKED) (void)ClickCommand2(state_, *this);
  if (control == list1 && code == LBN_SELCHANGE) (void)ClickList1(state_, *this);
  // A choice from the dropped list, or a move with the keys while it is closed.
  const bool dropped = SendMessageW(combo1, CB_GETDROPPEDSTATE, 0, 0) != 0;
  if (control == combo1 && (code == CBN_SELENDOK || (code == CBN_SELCHANGE && !dropped))) {
    (void)ClickCombo1(state_, *this);
  }
}

// A click on the entry already selected changes nothing, and is a click all the same: the list
// box itself says nothing of it. A right-click chooses the entry under it, as a click does,
// before its context menu; the menu, however asked for, is List1's.
LRESULT CALLBACK Form1::List1Procedure(HWND list, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR form) {
  auto& self = *reinterpret_cast<Form1*>(form);
  if (message == WM_CONTEXTMENU) {
    const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    self.OfferPreview(at.x == -1 && at.y == -1 ? nullptr : &at);
    return 0;
  }
  if (message == WM_RBUTTONDOWN) {
    SetFocus(list);
    const LRESULT under = SendMessageW(list, LB_ITEMFROMPOINT, 0, lParam);
    if (HIWORD(under) == 0 && LOWORD(under) != SendMessageW(list, LB_GETCURSEL, 0, 0)) {
      SendMessageW(list, LB_SETCURSEL, LOWORD(under), 0);
      (void)ClickList1(self.state_, self);
    }
  }
  if (message == WM_LBUTTONDOWN) self.selectedAtPress_ = SendMessageW(list, LB_GETCURSEL, 0, 0);
  const LRESULT result = DefSubclassProc(list, message, wParam, lParam);
  if (message == WM_LBUTTONUP) {
    const LRESULT under = SendMessageW(list, LB_ITEMFROMPOINT, 0, lParam);
    const bool onEntry = HIWORD(under) == 0;
    const LRESULT selected = SendMessageW(list, LB_GETCURSEL, 0, 0);
    if (onEntry && selected != LB_ERR && LOWORD(under) == selected && selected == self.selectedAtPress_) {
      (void)ClickList1(self.state_, self);
    }
    self.selectedAtPress_ = LB_ERR;
  }
  return result;
}

HWND Form1::ControlWindow(Control control) const { return Window(Form1ControlOf(control)); }

void Form1::SetHeight(WindowHeight height) {
  height_ = height;
  ResizeTo(nullptr, height);
}

void Form1::ResizeTo(const POINT* topLeft, WindowHeight height) {
  const UINT keep = SWP_NOZORDER | SWP_NOACTIVATE | (topLeft == nullptr ? SWP_NOMOVE : 0);
  const POINT at = topLeft != nullptr ? *topLeft : POINT{};
  SIZE outer = OuterSize(height);
  SetWindowPos(window_, nullptr, at.x, at.y, outer.cx, outer.cy, keep);
  // The frame as it is drawn may differ from what the system computes for the DPI (a title bar
  // of another height): the client area is what must come out right.
  RECT client{};
  GetClientRect(window_, &client);
  const LONG wide = Scaled(kForm1ClientWidth) - client.right;
  const LONG high = Scaled(ClientHeight(height)) - client.bottom;
  if (wide != 0 || high != 0) {
    SetWindowPos(window_, nullptr, at.x, at.y, outer.cx + wide, outer.cy + high, keep);
  }
}

void Form1::SetCaption(const std::string& text) { SetWindowTextW(window_, Wide(text).c_str()); }

void Form1::SetEnabled(Control control, bool enabled) {
  HWND window = ControlWindow(control);
  const bool focused = GetFocus() == window || GetParent(GetFocus()) == window;
  EnableWindow(window, enabled ? TRUE : FALSE);
  if (!enabled && focused) SetFocus(NextInTabOrder(window, false));  // a disabled control takes no keys
}

// A map of thousands of bitmaps fills List1 one entry at a time, and the list box would redraw
// its scroll bar for each (a 20,000-bitmap map took 70 s to open under Wine, 4 s so): it is
// hidden and draws nothing until the window takes its messages again, which is when the filling
// command has ended, and then takes the focus back if it had it.
void Form1::HoldList1Drawing() {
  if (list1Held_) return;
  list1HadFocus_ = GetFocus() == list1;
  SendMessageW(list1, WM_SETREDRAW, FALSE, 0);
  ShowWindow(list1, SW_HIDE);
  list1Held_ = PostMessageW(window_, kDrawList1Again, 0, 0) != FALSE;
  if (!list1Held_) {
    SendMessageW(list1, WM_SETREDRAW, TRUE, 0);
    ShowWindow(list1, SW_SHOWNA);
  }
}

void Form1::ClearList1() {
  HoldList1Drawing();
  SendMessageW(list1, LB_RESETCONTENT, 0, 0);
  list1Texts_.clear();
}

void Form1::AddList1(const std::string& text) {
  HoldList1Drawing();
  // The boundary's order, not the list box's own sorting, which orders otherwise.
  const auto at = std::upper_bound(list1Texts_.begin(), list1Texts_.end(), text,
                                   [](const std::string& a, const std::string& b) { return List1Before(a, b); });
  const auto index = at - list1Texts_.begin();
  list1Texts_.insert(at, text);
  SendMessageW(list1, LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(Wide(text).c_str()));
}

std::string Form1::List1Text() const {
  const LRESULT selected = SendMessageW(list1, LB_GETCURSEL, 0, 0);
  if (selected < 0 || static_cast<std::size_t>(selected) >= list1Texts_.size()) return {};
  return list1Texts_[static_cast<std::size_t>(selected)];
}

void Form1::ClearCombo1() { SendMessageW(combo1, CB_RESETCONTENT, 0, 0); }

void Form1::AddCombo1(const std::string& text) {
  SendMessageW(combo1, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(text).c_str()));  // appended: no CBS_SORT
}

std::string Form1::Combo1Text() const {
  const LRESULT selected = SendMessageW(combo1, CB_GETCURSEL, 0, 0);
  if (selected < 0) return {};
  return Utf8(ItemText(combo1, CB_GETLBTEXTLEN, CB_GETLBTEXT, static_cast<WPARAM>(selected)));
}

bool Form1::OptionChosen(Control option) const {
  return SendMessageW(option == Control::Option1 ? option1 : option2, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void Form1::SetFilter(Dialog dialog, const std::string& filter) { dialogs_.SetFilter(dialog, filter); }

bool Form1::ShowDialog(Dialog dialog) {
  const std::wstring chosen = prompter_->ChooseFile(window_, Win32Filter(dialogs_.Filter(dialog)), Wide(dialogs_.FileName(dialog)));
  return dialogs_.Answer(dialog, Utf8(chosen));
}

std::string Form1::FileName(Dialog dialog) const { return dialogs_.FileName(dialog); }

MessageAnswer Form1::ShowMessage(const std::string& text, MessageButtons buttons) {
  return prompter_->Ask(window_, Wide(text), buttons);
}

void Form1::SetPB1Max(std::int64_t maximum) { SendMessageW(pb1, PBM_SETRANGE32, 0, pb1Range_.Maximum(maximum)); }

void Form1::SetPB1Value(std::int64_t value) {
  SendMessageW(pb1, PBM_SETPOS, static_cast<WPARAM>(pb1Range_.Value(value)), 0);
  UpdateWindow(pb1);  // drawn now: no messages are taken while the bytes are copied
}

void Form1::ShowPB1() { ShowWindow(pb1, SW_SHOW); }

}  // namespace sablewren
