// A bitmap's preview beside the main window on Windows.
#include "win32/PreviewWindow.h"

#include <commctrl.h>

#include <algorithm>
#include <utility>

#include "commands/Refusal.h"
#include "win32/ControlIds.h"
#include "win32/WideText.h"
#include "win32/WindowClass.h"

namespace sablewren {

namespace {

// Both the window's creation and OuterSize use this style, so the frame computed fits the frame
// made. WS_CLIPCHILDREN keeps the window's own erasing and painting off its controls.
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_CLIPCHILDREN;
// Posted by ShowModel and answered in Handle with Build; numbers from WM_APP up are left to
// programs, so no system message collides with it.
constexpr UINT kBuildAgain = WM_APP + 1;

// Pixels at 96 dpi.
constexpr int kMargin = 11;
constexpr int kGap = 6;
constexpr int kButtonHeight = 23;
constexpr int kLeast = 64;  // the height a picture's place keeps, whatever the picture's
constexpr int kHeight = 560;
constexpr int kAside = 16;  // between the main window and the preview
constexpr int kLine = 20;   // one step of the scroll bar's arrows and the wheel's

// MulDiv rounds to the nearest pixel: a button's 23 pixels become 29 at 120 dpi (28.75).
int Scale(int pixels, UINT dpi) { return MulDiv(pixels, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI); }

// The client area's width that holds a whole picture between the margins.
int ClientWidth(UINT dpi) { return Scale(BitmapPreview::kLargest + 2 * kMargin, dpi); }

// The outer size of a client area of `width` x `height`, the vertical scroll bar beside it.
SIZE OuterSize(int width, int height, UINT dpi) {
  // AdjustWindowRectExForDpi leaves no room for a scroll bar even when the style has one, so its
  // width is added to the client width first.
  RECT frame{0, 0, width + GetSystemMetricsForDpi(SM_CXVSCROLL, dpi), height};
  AdjustWindowRectExForDpi(&frame, kStyle, FALSE, 0, dpi);
  return {frame.right - frame.left, frame.bottom - frame.top};
}

// The buffer has one place more than the text for the ending null character. GetWindowTextW
// returns the count without it, and the resize cuts the string to that.
std::wstring TextOf(HWND control) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
  return text;
}

}  // namespace

// The model is read before any window is made, so a MapError from it leaves no window behind. The
// prompter is held by reference and must outlive the preview.
PreviewWindow::PreviewWindow(HWND owner, const MapState& state, std::size_t entry, Prompter& prompter,
                             SharedMapChoices& choices, std::function<void(std::int64_t number)> replace)
    : prompter_(prompter), model_(state, entry, choices), replace_(std::move(replace)) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  RegisterWindowClass(kPreviewClassName, &PreviewWindow::Procedure);
  // Beside the main window, not over it.
  RECT beside{};
  GetWindowRect(owner, &beside);
  // The owner's DPI serves to size and place the window before it exists. It is asked again once
  // the window is made, since the place beside the owner may lie on a monitor with another DPI.
  dpi_ = GetDpiForWindow(owner);
  const SIZE outer = OuterSize(ClientWidth(dpi_), Scaled(kHeight), dpi_);
  window_ = CreateWindowExW(0, kPreviewClassName, L"", kStyle, beside.right + Scaled(kAside), beside.top, outer.cx,
                            outer.cy, owner, nullptr, instance, nullptr);
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));  // its messages reach Handle from here on
  SendMessageW(window_, WM_SETICON, ICON_BIG, GetClassLongPtrW(window_, GCLP_HICON));
  SendMessageW(window_, WM_SETICON, ICON_SMALL, GetClassLongPtrW(window_, GCLP_HICONSM));
  dpi_ = GetDpiForWindow(window_);
  // The font comes before Build, which gives it to each control it makes and measures the texts
  // with it.
  TakeFont();
  Build();
}

// The pointer is taken off the window first, so the messages DestroyWindow sends go to
// DefWindowProcW and not to an object being destroyed. After a close by the user window_ is
// already null, and just the pictures and the font are left to free.
PreviewWindow::~PreviewWindow() {
  if (window_ != nullptr) {
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
  FreePictures();
  if (font_ != nullptr) DeleteObject(font_);
}

int PreviewWindow::Scaled(int pixels) const { return Scale(pixels, dpi_); }

void PreviewWindow::Show() {
  ShowWindow(window_, IsIconic(window_) ? SW_RESTORE : SW_SHOW);
  SetForegroundWindow(window_);
}

void PreviewWindow::ShowBitmap(const MapState& state, std::size_t entry) {
  // The model goes first: if it throws, the scroll position and the panels are still those of the
  // bitmap shown.
  model_.ShowBitmap(state, entry);
  scrolled_ = 0;
  Build();
}

// With the number of panels unchanged the controls are kept and filled again in place. Paint takes
// the same index into the model's panels and the window's, so the counts must agree before it
// runs.
void PreviewWindow::ShowModel() {
  if (panels_.size() != model_.Panels().size()) {
    // Not at once: the click that led here may have come from a control that would go with it.
    PostMessageW(window_, kBuildAgain, 0, 0);
    return;
  }
  for (std::size_t i = 0; i < panels_.size(); ++i) Paint(i);
  LayOut();
}

// A control does not own the font it is given, so the new one is handed to the controls before the
// old one is deleted. They are not redrawn here: the callers lay the window out afterwards.
void PreviewWindow::TakeFont() {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi_);
  HFONT font = CreateFontIndirectW(&metrics.lfMessageFont);
  for (const Panel& panel : panels_) {
    for (HWND control : {panel.caption, panel.reason, panel.choose, panel.replace}) {
      SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
  }
  if (noChunks_ != nullptr) SendMessageW(noChunks_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  if (font_ != nullptr) DeleteObject(font_);
  font_ = font;
}

// Makes the controls anew for the model's present panels. The old pictures are freed before the
// panels are assigned, as that overwrites the handles needed to free them.
void PreviewWindow::Build() {
  SetWindowTextW(window_, Wide(model_.Title()).c_str());
  for (const Panel& panel : panels_) {
    for (HWND control : {panel.caption, panel.reason, panel.choose, panel.replace}) DestroyWindow(control);
  }
  if (noChunks_ != nullptr) DestroyWindow(noChunks_);
  noChunks_ = nullptr;
  FreePictures();
  panels_.assign(model_.Panels().size(), Panel{});
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  // Controls start empty and without size; LayOut gives them their places. For a child window the
  // menu argument carries the control's id.
  auto make = [&](const wchar_t* kind, DWORD style, int id) {
    HWND control = CreateWindowExW(0, kind, L"", WS_CHILD | style, 0, 0, 0, 0, window_,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    return control;
  };
  for (std::size_t i = 0; i < panels_.size(); ++i) {
    Panel& panel = panels_[i];
    // Paths break where they must: a caption names the shared map's.
    panel.caption = make(WC_STATICW, WS_VISIBLE | SS_LEFT | SS_NOPREFIX | SS_EDITCONTROL, PreviewControlId(i, PreviewPart::Caption));
    // The reason and the shared map button start hidden; Paint shows them where the model calls
    // for them.
    panel.reason = make(WC_STATICW, SS_CENTER | SS_NOPREFIX | SS_EDITCONTROL, PreviewControlId(i, PreviewPart::Reason));
    panel.choose = make(WC_BUTTONW, BS_PUSHBUTTON | WS_TABSTOP, PreviewControlId(i, PreviewPart::Choose));
    panel.replace = make(WC_BUTTONW, WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP, PreviewControlId(i, PreviewPart::Replace));
    SetWindowTextW(panel.replace, Wide(kReplacePicture).c_str());
    Paint(i);
  }
  if (panels_.empty()) {
    noChunks_ = make(WC_STATICW, WS_VISIBLE | SS_LEFT | SS_NOPREFIX, kPreviewNoChunks);
    SetWindowTextW(noChunks_, Wide(kNoChunks).c_str());
  }
  LayOut();
}

void PreviewWindow::Paint(std::size_t index) {
  const PreviewPanel& shown = model_.Panels()[index];
  Panel& panel = panels_[index];
  SetWindowTextW(panel.caption, Wide(shown.caption).c_str());
  SetWindowTextW(panel.choose, Wide(shown.chooseSharedMap).c_str());
  ShowWindow(panel.choose, shown.chooseSharedMap.empty() ? SW_HIDE : SW_SHOWNA);
  EnableWindow(panel.replace, shown.replaceable ? TRUE : FALSE);
  // The reason is set before the picture is painted, because PaintPicture replaces it with its own
  // message when memory runs out. Whether it shows is decided after that, by whether a picture
  // came of it.
  SetWindowTextW(panel.reason, Wide(shown.reason).c_str());
  PaintPicture(index);
  ShowWindow(panel.reason, panel.picture == nullptr ? SW_SHOWNA : SW_HIDE);
}

// The model's picture as a DIB section of the size the preview paints it at this DPI.
void PreviewWindow::PaintPicture(std::size_t index) {
  Panel& panel = panels_[index];
  if (panel.picture != nullptr) DeleteObject(panel.picture);
  panel.picture = nullptr;
  panel.pictureWidth = panel.pictureHeight = 0;
  const PreviewPanel& shown = model_.Panels()[index];
  // The panel is left without a picture here, which makes Paint show the reason and LayOut keep a
  // place for it.
  if (!shown.shown()) return;
  DecodedPicture painted;
  try {
    painted = PaintedPicture(shown.scaled, Scaled(BitmapPreview::kLargest));
  } catch (...) {  // too little memory: the panel says so
    SetWindowTextW(panel.reason, Wide(RefusalMessage(std::current_exception(), "")).c_str());
    return;
  }
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = painted.width;
  info.bmiHeader.biHeight = -painted.height;  // top row first, as the picture's rows come
  info.bmiHeader.biPlanes = 1;
  // At 32 bits a pixel each row is a multiple of four bytes, so the rows follow each other without
  // padding and one loop can copy the whole picture.
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP picture = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (picture == nullptr || bits == nullptr) {
    if (picture != nullptr) DeleteObject(picture);
    SetWindowTextW(panel.reason, L"There is not enough memory for this.");
    return;
  }
  auto* pixel = static_cast<std::uint8_t*>(bits);
  // A pixel of 10, 20, 30 becomes 30, 20, 10 with 255 as the fourth byte. The picture's own alpha
  // is dropped, as BitBlt copies without blending. The loop needs rgba to hold four bytes for each
  // pixel of the section.
  for (std::size_t i = 0; i < painted.rgba.size(); i += 4) {  // blue, green, red as the DIB keeps them
    pixel[i] = painted.rgba[i + 2];
    pixel[i + 1] = painted.rgba[i + 1];
    pixel[i + 2] = painted.rgba[i];
    pixel[i + 3] = 255;
  }
  GdiFlush();
  // Set only once the pixels are in place, so a panel with a picture has a whole one with its
  // size.
  panel.picture = picture;
  panel.pictureWidth = painted.width;
  panel.pictureHeight = painted.height;
}

void PreviewWindow::FreePictures() {
  for (Panel& panel : panels_) {
    if (panel.picture != nullptr) DeleteObject(panel.picture);
    panel.picture = nullptr;
  }
}

// DT_CALCRECT draws nothing but extends the rectangle to the wrapped text's height. The other
// flags answer to the styles of the captions and reasons, so the text is measured with the line
// breaks it is shown with. The font is selected by hand, as the device context does not bring the
// control's.
int PreviewWindow::TextHeight(HWND control, int width) const {
  const std::wstring text = TextOf(control);
  if (text.empty()) return 0;
  HDC dc = GetDC(control);
  const HGDIOBJ old = SelectObject(dc, font_);
  RECT room{0, 0, width, 0};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &room, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return room.bottom - room.top;
}

// Stacks the panels from the top down, with y counted in the whole content and scrolled_ taken off
// as each thing is placed. Anything that changes a text, a picture, the font or the scroll
// position has to end here.
void PreviewWindow::LayOut() {
  RECT client{};
  GetClientRect(window_, &client);
  const int margin = Scaled(kMargin), gap = Scaled(kGap), button = Scaled(kButtonHeight);
  const int width = std::max<int>(client.right - 2 * margin, Scaled(BitmapPreview::kLargest));
  const int page = client.bottom;
  // With 1000 pixels of content, a page of 400 and 700 scrolled, the first pass finds that 600 is
  // the most and sets it, and the second places everything by it. Heights do not depend on the
  // scroll position, so two passes are enough.
  for (int pass = 0; pass < 2; ++pass) {  // again where the height laid out leaves less to scroll
    int y = margin;
    auto place = [&](HWND control, int left, int w, int h) {
      SetWindowPos(control, nullptr, left, y - scrolled_, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
      y += h + gap;
    };
    for (Panel& panel : panels_) {
      place(panel.caption, margin, width, TextHeight(panel.caption, width));
      if (panel.picture != nullptr) {
        // A low picture is centred in the least height: at 96 dpi one 32 pixels high gets 64 and
        // starts 16 down.
        const int room = std::max(panel.pictureHeight, Scaled(kLeast));
        const int left = margin + (width - panel.pictureWidth) / 2, top = y + (room - panel.pictureHeight) / 2 - scrolled_;
        panel.pictureAt = {left, top, left + panel.pictureWidth, top + panel.pictureHeight};
        y += room + gap;
      } else {
        const int high = TextHeight(panel.reason, width), room = std::max(high, Scaled(kLeast));
        panel.pictureAt = {};
        SetWindowPos(panel.reason, nullptr, margin, y + (room - high) / 2 - scrolled_, width, high, SWP_NOZORDER | SWP_NOACTIVATE);
        y += room + gap;
      }
      // The style bit is read because IsWindowVisible also asks about the parent, and would say no
      // during the first layout, when the preview itself is still hidden.
      if ((GetWindowLongPtrW(panel.choose, GWL_STYLE) & WS_VISIBLE) != 0) place(panel.choose, margin, width, button);
      HDC dc = GetDC(panel.replace);
      const HGDIOBJ old = SelectObject(dc, font_);
      SIZE text{};
      const std::wstring words = TextOf(panel.replace);
      GetTextExtentPoint32W(dc, words.c_str(), static_cast<int>(words.size()), &text);
      SelectObject(dc, old);
      ReleaseDC(panel.replace, dc);
      // At 96 dpi, words 40 pixels wide get the least width of 75, and words 70 wide get 86.
      const int wide = std::max<int>(Scaled(75), text.cx + Scaled(16));
      place(panel.replace, margin + (width - wide) / 2, wide, button);
    }
    if (noChunks_ != nullptr) place(noChunks_, margin, width, TextHeight(noChunks_, width));
    // The gap after the last thing placed gives way to the bottom margin. One thing 100 high at 96
    // dpi leaves y at 117 and a content height of 122.
    contentHeight_ = y - gap + margin;
    const int most = std::max(0, contentHeight_ - page);
    if (scrolled_ <= most) break;
    scrolled_ = most;
  }
  SCROLLINFO scroll{};
  scroll.cbSize = sizeof scroll;
  // Where the chunks fit, the bar goes (a disabled one only takes room).
  scroll.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  scroll.nMin = 0;
  // The range includes its last position, hence one less than the height: content of 400 in a page
  // of 400 gives 399, and the system hides the bar as the page covers the range.
  scroll.nMax = std::max(0, contentHeight_ - 1);
  scroll.nPage = static_cast<UINT>(std::max(0, page));
  scroll.nPos = scrolled_;
  SetScrollInfo(window_, SB_VERT, &scroll, TRUE);
  // The pictures are painted by the window and are no controls, so moving them takes erasing and
  // painting the client area again.
  InvalidateRect(window_, nullptr, TRUE);
}

void PreviewWindow::ScrollTo(int position) {
  RECT client{};
  GetClientRect(window_, &client);
  // Callers may ask for a position out of range, as the wheel and SB_BOTTOM do; it is brought
  // between 0 and the last full page.
  position = std::clamp(position, 0, std::max(0, contentHeight_ - static_cast<int>(client.bottom)));
  if (position == scrolled_) return;
  scrolled_ = position;
  LayOut();
}

void PreviewWindow::DrawPictures(HDC dc) const {
  HDC memory = CreateCompatibleDC(dc);
  for (const Panel& panel : panels_) {
    if (panel.picture == nullptr) continue;
    // The bitmap is taken out of the memory context again after the copy, since one still selected
    // cannot be deleted later.
    const HGDIOBJ old = SelectObject(memory, panel.picture);
    BitBlt(dc, panel.pictureAt.left, panel.pictureAt.top, panel.pictureWidth, panel.pictureHeight, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
  }
  DeleteDC(memory);
}

// Buttons are told apart by their window handles. A cancelled dialog gives an empty file name,
// which goes to the model like any other.
void PreviewWindow::Command(HWND control) {
  for (std::size_t i = 0; i < panels_.size(); ++i) {
    if (control == panels_[i].choose) {
      const std::wstring file = prompter_.ChooseFile(window_, Win32Filter(model_.SharedMapFilterFor(i)), L"");
      model_.ChooseSharedMap(i, Utf8(file));
      ShowModel();
      return;
    }
    if (control == panels_[i].replace) {
      // The chunk's number is passed, not the panel's index, and by value, so it stays good if the
      // model is read again during the call.
      replace_(model_.Panels()[i].fields.number);
      return;  // the main window may have closed this preview meanwhile
    }
  }
}

void PreviewWindow::Tell(const std::string& text) { (void)prompter_.Ask(window_, Wide(text), MessageButtons::Ok); }

std::string PreviewWindow::ChoosePicture(const std::string& filter, const std::string& current) {
  return Utf8(prompter_.ChooseFile(window_, Win32Filter(filter), Wide(current)));
}

LRESULT CALLBACK PreviewWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* preview = reinterpret_cast<PreviewWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // No object is attached while CreateWindowExW runs, nor after the destructor or WM_NCDESTROY has
  // cleared the pointer; the system's default handling serves then.
  if (preview == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  return preview->Handle(message, wParam, lParam);
}

LRESULT PreviewWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED) Command(reinterpret_cast<HWND>(lParam));
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT paint{};
      HDC dc = BeginPaint(window_, &paint);
      DrawPictures(dc);
      EndPaint(window_, &paint);
      return 0;
    }
    case WM_SIZE:
      LayOut();
      return 0;
    case WM_VSCROLL: {
      SCROLLINFO scroll{};
      scroll.cbSize = sizeof scroll;
      scroll.fMask = SIF_ALL;
      // The message itself carries only 16 bits of the thumb's position, while nTrackPos has all
      // 32, so tall content can be dragged to its end.
      GetScrollInfo(window_, SB_VERT, &scroll);
      int to = scrolled_;
      switch (LOWORD(wParam)) {
        case SB_LINEUP: to -= Scaled(kLine); break;
        case SB_LINEDOWN: to += Scaled(kLine); break;
        case SB_PAGEUP: to -= static_cast<int>(scroll.nPage); break;
        case SB_PAGEDOWN: to += static_cast<int>(scroll.nPage); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: to = scroll.nTrackPos; break;
        case SB_TOP: to = 0; break;
        case SB_BOTTOM: to = contentHeight_; break;
        default: break;
      }
      ScrollTo(to);
      return 0;
    }
    case WM_MOUSEWHEEL:
      // One notch is 120, which at 96 dpi scrolls 60 pixels, upwards when the wheel turns away
      // from the user. Multiplying before dividing keeps smaller turns: 40 gives 20 pixels.
      ScrollTo(scrolled_ - GET_WHEEL_DELTA_WPARAM(wParam) * 3 * Scaled(kLine) / WHEEL_DELTA);
      return 0;
    case WM_GETMINMAXINFO: {
      // Never narrower than a whole picture: the preview does not scroll across.
      const SIZE least = OuterSize(ClientWidth(dpi_), Scaled(kLeast + 2 * kMargin), dpi_);
      auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
      limits->ptMinTrackSize = {least.cx, least.cy};
      return 0;
    }
    case WM_DPICHANGED: {
      // The DPI is set first, since the font, the pictures and the layout are scaled from it. The
      // pictures are painted from the model again at the new size.
      dpi_ = HIWORD(wParam);
      TakeFont();
      for (std::size_t i = 0; i < panels_.size(); ++i) Paint(i);
      const auto* suggested = reinterpret_cast<const RECT*>(lParam);
      SetWindowPos(window_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      // Needed besides the move above, which brings a WM_SIZE only if the window's size changes.
      LayOut();
      return 0;
    }
    case kBuildAgain:
      Build();
      return 0;
    case WM_CLOSE:
      // Only the window goes; the object stays with its owner, and IsOpen tells that it is closed.
      DestroyWindow(window_);
      return 0;
    case WM_NCDESTROY: {
      // The last message the window gets. Its controls are already destroyed, so their handles are
      // just dropped, and window_ is cleared to keep the destructor from destroying it twice. The
      // pictures and the font wait for the destructor.
      HWND gone = std::exchange(window_, nullptr);
      SetWindowLongPtrW(gone, GWLP_USERDATA, 0);
      for (Panel& panel : panels_) panel.caption = panel.reason = panel.choose = panel.replace = nullptr;
      noChunks_ = nullptr;
      return DefWindowProcW(gone, message, wParam, lParam);
    }
    default:
      return DefWindowProcW(window_, message, wParam, lParam);
  }
}

}  // namespace sablewren
