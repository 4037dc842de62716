// The program's one window.
#include "window/Form1.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFontMetrics>
#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

#include "form/CaptionFit.h"
#include "form/Form1Layout.h"
#include "form/MapDisplay.h"
#include "window/List1Box.h"
#include "file/MapError.h"
#include "form/BitmapPreview.h"
#include "window/PreviewWindow.h"
#include "commands/Refusal.h"
#include "window/WindowTitle.h"
#include "map/TagTable.h"
#include "form/WindowEvents.h"

// Q_INIT_RESOURCE declares a function of the namespace it stands in: it stands outside ours.
static void InitResources() { Q_INIT_RESOURCE(sablewren); }

namespace sablewren {

namespace {

constexpr int kClientWidth = kForm1ClientWidth;  // Qt scales pixels on other screens

QString Text(const std::string& utf8) { return QString::fromUtf8(utf8); }

// Makes the widget for one row of the layout table. The form becomes its parent and so deletes it;
// only buttons, labels and option buttons take the row's caption.
QWidget* MakeControl(const Form1Place& place, QWidget* form) {
  const QString caption = Text(place.caption);
  switch (place.kind) {
    case ControlKind::PushButton: return new QPushButton(caption, form);
    case ControlKind::ListBox: return new List1Box(form);
    case ControlKind::Label: return new QLabel(caption, form);
    case ControlKind::DropDownList: return new QComboBox(form);
    case ControlKind::OptionButton: return new QRadioButton(caption, form);
    case ControlKind::ProgressBar: return new QProgressBar(form);
  }
  // A kind without a case ends here, and BuildControls uses the pointer at once, so a new kind
  // needs its own case above.
  return nullptr;
}

}  // namespace

// The resources are registered first because the icon is loaded from them by its ":/" path.
Form1::Form1(std::unique_ptr<Prompter> prompter) : prompter_(std::move(prompter)) {
  InitResources();
  // CustomizeWindowHint drops the default decorations, so only the hints listed here apply.
  // Maximizing is left out, in keeping with the fixed size set below.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  setWindowTitle(QString::fromUtf8(kForm1Title));
  setWindowIcon(QIcon(QStringLiteral(":/sablewren-32.png")));
  BuildControls();
  FitFont();
  setFixedSize(kClientWidth, ClientHeight(WindowHeight::Full));
}

Form1::~Form1() = default;

// Fills controls_ from the layout table, then sets the typed pointers, starting states, tab order
// and signal handlers, all of which rely on that array being filled.
void Form1::BuildControls() {
  // Made in the table's order: a control made later lies over those it overlaps.
  for (const Form1Place& place : kForm1Controls) {
    QWidget* control = MakeControl(place, this);
    control->setGeometry(Px(place.left), Px(place.top), Px(place.width), Px(place.height));
    controls_[IndexOf(place.control)] = control;
    if (place.kind == ControlKind::Label || place.kind == ControlKind::ProgressBar) control->setFocusPolicy(Qt::NoFocus);
  }
  // As casts without checking, so each type named here must match the widget MakeControl builds
  // for that control's kind.
  command1 = As<QPushButton>(Form1Control::Command1);
  list1 = As<List1Box>(Form1Control::List1);
  label2 = As<QLabel>(Form1Control::Label2);
  combo1 = As<QComboBox>(Form1Control::Combo1);
  label1 = As<QLabel>(Form1Control::Label1);
  option1 = As<QRadioButton>(Form1Control::Option1);
  option2 = As<QRadioButton>(Form1Control::Option2);
  command2 = As<QPushButton>(Form1Control::Command2);
  pb1 = As<QProgressBar>(Form1Control::PB1);

  auto* options = new QButtonGroup(this);
  options->addButton(option1);
  options->addButton(option2);
  option2->setChecked(true);
  DisableSelection(*this);
  pb1->setRange(0, 100);
  pb1->setValue(0);
  pb1->setTextVisible(false);

  // Each step links a control to the one before it, hence the start at 1: for A, B, C the calls
  // are (A, B) and then (B, C).
  for (std::size_t i = 1; i < kForm1TabOrder.size(); ++i) {
    QWidget::setTabOrder(controls_[IndexOf(kForm1TabOrder[i - 1])], controls_[IndexOf(kForm1TabOrder[i])]);
  }

  // The handlers run on the user's actions alone: List1Box keeps quiet while the program fills it,
  // and QComboBox::activated is not emitted when code changes the index.
  connect(command1, &QPushButton::clicked, this, [this] {
    ClickCommand1(state_, *this);
    AfterOpen();
  });
  connect(list1, &List1Box::userSelected, this, [this] { ClickList1(state_, *this); });
  list1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(list1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) { OfferPreview(at); });
  connect(combo1, &QComboBox::activated, this, [this] { ClickCombo1(state_, *this); });
  connect(command2, &QPushButton::clicked, this, [this] { ClickCommand2(state_, *this); });
}

// The captions' font, by the rule both windows share (CaptionFit).
void Form1::FitFont() {
  // What an option button's circle and its gap take from the width, plus two pixels. If this comes
  // to 20, a caption with room for 100 beside an indicator must fit in 80.
  const int indicator = style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth) +
                        style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing) + 2;
  QFont font = QApplication::font();
  // FittingPoints supplies trial sizes, and this test accepts one only if the line height and
  // every caption's width fit. Widths are measured with the current style and font, so the outcome
  // can differ between desktops.
  font.setPointSizeF(FittingPoints([&](double points) {
    QFont trial = font;
    trial.setPointSizeF(points);
    const QFontMetrics metrics(trial);
    if (metrics.height() > kCaptionHeight) return false;
    for (const CaptionRoom& c : Form1CaptionRooms()) {
      if (metrics.horizontalAdvance(Text(c.text)) > c.room - (c.besideIndicator ? indicator : 0)) return false;
    }
    return true;
  }));
  setFont(font);
}

void Form1::Load() { WindowLoad(state_, *this); }

// The point is in the list viewport's coordinates, which itemAt expects and which the viewport
// must map to the screen for the menu. A click beside the entries offers nothing.
void Form1::OfferPreview(const QPoint& at) {
  const QListWidgetItem* item = list1->itemAt(at);
  if (item == nullptr) return;
  const QString preview = QString::fromUtf8(kPreviewBitmap);
  // A dismissed menu returns an empty string, which differs from the caption and ends here too.
  if (prompter_->ChooseAction(this, {preview}, list1->viewport()->mapToGlobal(at)) != preview) return;
  // The entry is looked up by its text in the tag table; where no bitmap has that name, nothing
  // opens and no message appears.
  const auto entry = LastBitmapNamed(state_.tags, item->text().toStdString());
  if (!entry) return;
  try {
    if (preview_ == nullptr || !preview_->isVisible()) {  // none, or one closed and on its way out
      auto* window = new PreviewWindow(this, state_, *entry, *prompter_, sharedChoices_);
      // The handler captures this window rather than reading preview_, which may already point to
      // a newer one. If the constructor throws, preview_ keeps its former value.
      connect(window, &PreviewWindow::replaceRequested, this, [this, window](qint64 number) { ReplaceFromPreview(*window, number); });
      preview_ = window;
    } else if (!preview_->Model().Shows(state_, *entry)) {
      // Reached only when another bitmap is asked for; one already shown is just brought forward,
      // without rebuilding its panels.
      preview_->ShowBitmap(state_, *entry);
    }
    preview_->show();
    if (preview_->isMinimized()) preview_->showNormal();
    preview_->raise();
    preview_->activateWindow();
  } catch (...) {  // a chunk table the map's view could not have read, too little memory
    // The exception is turned into a message here because it must not escape into Qt's event loop.
    prompter_->Ask(this, Text(RefusalMessage(std::current_exception())), MessageButtons::Ok);
  }
}

// Runs after every attempt to open a map, whatever its result, and passes on the path state_ holds
// at that moment.
void Form1::AfterOpen() { sharedChoices_.MapOpened(state_.mapPath()); }

// The preview serves twice: its model names the bitmap, and the window itself asks the questions.
// On false it is closed; WA_DeleteOnClose defers the deletion, so the button's click can still
// return through it.
void Form1::ReplaceFromPreview(PreviewWindow& preview, std::int64_t number) {
  if (ReplaceInPreview(state_, *this, preview.Model(), number, preview, picture_)) {
    preview.ShowModel();
  } else {
    preview.close();
  }
}

void Form1::OpenAtStart(const QString& path) {
  dialogs_.Hold(Dialog::CMD1, path.toStdString());  // the dialog opens at it, and a cancel reads it again
  (void)OpenGivenMap(state_, *this, path.toStdString());
  AfterOpen();
}

int Form1::ClientHeight(WindowHeight height) { return Form1ClientHeight(height); }

QWidget* Form1::ControlWidget(Control control) const { return controls_[IndexOf(Form1ControlOf(control))]; }

// A fixed size sets both minimum and maximum, so the user cannot resize the window and height_
// stays true to what is shown.
void Form1::SetHeight(WindowHeight height) {
  height_ = height;
  setFixedSize(kClientWidth, ClientHeight(height));
}

void Form1::SetCaption(const std::string& text) { SetTitleAsItIs(*this, Text(text)); }

void Form1::SetEnabled(Control control, bool enabled) { ControlWidget(control)->setEnabled(enabled); }

void Form1::ClearList1() { list1->ClearEntries(); }

void Form1::AddList1(const std::string& text) { list1->AddEntry(Text(text)); }

// The list allows a single selection, so the first selected item is the only one; with none, the
// text is empty.
std::string Form1::List1Text() const {
  const auto selected = list1->selectedItems();
  return selected.isEmpty() ? std::string() : selected.constFirst()->text().toStdString();
}

void Form1::ClearCombo1() { combo1->clear(); }

void Form1::AddCombo1(const std::string& text) {
  // Qt selects the first entry added to an empty box: the index goes from -1 to 0, and restoring
  // -1 leaves nothing chosen.
  const int shown = combo1->currentIndex();
  combo1->addItem(Text(text));
  combo1->setCurrentIndex(shown);  // adding an entry chooses none
}

std::string Form1::Combo1Text() const {
  return combo1->currentIndex() < 0 ? std::string() : combo1->currentText().toStdString();
}

// Any value other than Option1 is answered from option2.
bool Form1::OptionChosen(Control option) const {
  return (option == Control::Option1 ? option1 : option2)->isChecked();
}

void Form1::SetFilter(Dialog dialog, const std::string& filter) { dialogs_.SetFilter(dialog, filter); }

// A cancelled dialog gives an empty name, which is still passed to dialogs_.Answer; its result is
// what the caller receives.
bool Form1::ShowDialog(Dialog dialog) {
  const QString chosen = prompter_->ChooseFile(this, QtFilter(dialogs_.Filter(dialog)), Text(dialogs_.FileName(dialog)));
  return dialogs_.Answer(dialog, chosen.toStdString());
}

std::string Form1::FileName(Dialog dialog) const { return dialogs_.FileName(dialog); }

MessageAnswer Form1::ShowMessage(const std::string& text, MessageButtons buttons) {
  return prompter_->Ask(this, Text(text), buttons);
}

// QProgressBar counts in int while callers pass 64-bit numbers, so maximum and value both go
// through the same pb1Range_.
void Form1::SetPB1Max(std::int64_t maximum) { pb1->setMaximum(pb1Range_.Maximum(maximum)); }

void Form1::SetPB1Value(std::int64_t value) {
  // QProgressBar repaints itself at once when the bar moves; no events are taken meanwhile.
  pb1->setValue(pb1Range_.Value(value));
}

void Form1::ShowPB1() { pb1->show(); }

}  // namespace sablewren
