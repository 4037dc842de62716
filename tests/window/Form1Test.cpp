// The window on Qt's offscreen platform: its start state and geometry, the focus order, and the
// states and transitions of a map being opened, a bitmap and a number picked and internalized,
// driven with real mouse and key events; dialogs and message boxes answer through a fake.
#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QRegularExpression>
#include <QStyle>
#include <QTextLayout>
#include <QtTest/QtTest>

#include <sys/resource.h>

#include <cstring>
#include <deque>
#include <fstream>
#include <utility>
#include <filesystem>

#include "window/Form1.h"
#include "window/List1Box.h"
#include "form/List1Order.h"
#include "form/WindowEvents.h"
#include "window/PreviewWindow.h"
#include "GameFolder.h"
#include "MapBuilder.h"
#include "PictureMaker.h"
#include "TempFolder.h"
#include "map/Signature.h"
#include "pictures/PictureFiles.h"
#include "WindowContract.h"

using namespace sablewren;

namespace {

// A preview caption's text as read, and the lines its label wraps it into at its width.
QString Shown(QString text) { return text.remove(QChar(0x200B)).remove(QChar(0x2060)); }
// Stripping the two invisible characters lets the tests compare a caption with plain text: U+200B
// allows a line break and U+2060 forbids one, and neither shows on screen.
QString Caption(const PreviewWindow::Panel& panel) { return Shown(panel.caption->text()); }
// Lays the label's text out a second time instead of asking the label, so a test can try widths
// the label does not have. The layout gets the raw text with its invisible characters, since they
// decide where a line may end; they are stripped from the returned lines only.
QStringList WrappedLines(const QLabel& label, int width) {
  QTextLayout layout(label.text(), label.font());
  QTextOption option;
  option.setWrapMode(QTextOption::WordWrap);
  layout.setTextOption(option);
  QStringList lines;
  layout.beginLayout();
  // createLine returns an invalid line once the text is used up. A line has no length until
  // setLineWidth has broken it, so the width is set before textLength is read and before the next
  // line is made.
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    lines << Shown(label.text().mid(line.textStart(), line.textLength())).trimmed();
  }
  layout.endLayout();
  return lines;
}

// Stands in for the dialogs. A test queues what the user will do before it triggers the action;
// the calls take from the front of the queues and log what they were asked. An empty queue acts as
// a user who backs out: no file, no action, the answer No.
struct FakePrompter : Prompter {
  std::deque<QString> files;  // empty text: cancel
  std::deque<MessageAnswer> answers;
  QStringList filters;
  QStringList messages;
  QString ChooseFile(QWidget*, const QString& qtFilter, const QString&) override {
    // Logged before the queue is looked at, so a cancelled dialog counts too. A test can therefore
    // compare the log's size before and after a step to prove that no dialog was opened.
    filters << qtFilter;
    if (files.empty()) return {};
    const QString file = files.front();
    files.pop_front();
    return file;
  }
  QString action;  // what the next context menu chooses
  QStringList offered;
  QString ChooseAction(QWidget*, const QStringList& actions, const QPoint&) override {
    offered << actions;
    // Taking the action also clears it, so one queued action serves one menu and the next menu is
    // dismissed unless a test sets it again.
    return std::exchange(action, QString());
  }
  MessageAnswer Ask(QWidget*, const QString& text, MessageButtons buttons) override {
    messages << text;
    // A box with just an Ok button takes nothing from `answers`, so a queued Yes or No still waits
    // for the next real question.
    if (buttons == MessageButtons::Ok) return MessageAnswer::Ok;
    const MessageAnswer a = answers.empty() ? MessageAnswer::No : answers.front();
    if (!answers.empty()) answers.pop_front();
    return a;
  }
};

// The members' order matters. The folder comes first because the map is written into it, and the
// prompter comes before the form that is built from it. Destruction runs the other way, so the
// form is gone before its folder is.
struct Fixture {
  TempFolder folder;
  std::filesystem::path map = BuildMap(SampleSpec()).WriteTo(folder.path(), "sample.map");
  // A plain pointer kept beside the unique_ptr handed to the form: the form side owns the object,
  // and the tests use this pointer to queue answers and read the logs. It must not be deleted
  // here.
  FakePrompter* prompter = new FakePrompter;
  Form1 form{std::unique_ptr<Prompter>(prompter)};
  Fixture() { form.Load(); }

  QString Path(const char* file) const { return QString::fromStdString((folder / file).string()); }
  // The path is queued before the click, because the click's handler asks ChooseFile for it before
  // mouseClick returns.
  void Open(const QString& path) {
    prompter->files.push_back(path);
    QTest::mouseClick(form.command1, Qt::LeftButton);
  }
  void Pick(const QString& name) {
    const auto items = form.list1->findItems(name, Qt::MatchExactly);
    // A failed QVERIFY returns from this helper, not from the test that called it: the test is
    // marked as failed but runs on with the selection it had.
    QVERIFY(!items.isEmpty());
    // The click goes to the viewport, which is where a list receives its mouse events;
    // visualItemRect gives its rectangle in the viewport's coordinates as well.
    QTest::mouseClick(form.list1->viewport(), Qt::LeftButton, {}, form.list1->visualItemRect(items[0]).center());
  }
  // With nothing selected in Combo1 the index is -1 and each Down key moves it by one, so the
  // count of presses equals the number picked: PickNumber(2) goes from -1 to 0 to 1, the entry
  // "2". From another start the result shifts by as much.
  void PickNumber(int presses) {
    for (int i = 0; i < presses; ++i) QTest::keyClick(form.combo1, Qt::Key_Down);
  }
  QPoint Entry(const QString& name) const {
    const auto items = form.list1->findItems(name, Qt::MatchExactly);
    // A name that is not in the list gives the null point (0, 0), which still lies in the view, so
    // a misspelt name does not stop the test here.
    return items.isEmpty() ? QPoint() : form.list1->visualItemRect(items[0]).center();
  }
  // "Preview Bitmap..." chosen on the entry; the preview window it leaves, if any.
  PreviewWindow* Preview(const QString& name) {
    prompter->action = QStringLiteral("Preview Bitmap...");
    // The menu event is made and sent by hand, and sendEvent returns when its handler has run, so
    // the prompter has answered and the preview exists by the next line.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, Entry(name), {});
    QApplication::sendEvent(form.list1->viewport(), &menu);
    const auto previews = form.findChildren<PreviewWindow*>();
    // Previews are found as children of the form, and children are listed in the order they were
    // added, so the last one is the newest even while a closed one is still a child.
    return previews.isEmpty() ? nullptr : previews.last();
  }
  void WritePicture(const char* file, int width, int height) {
    const auto png = EncodePng(TestPicture(width, height, 3).rgba, width, height);
    WriteWholeFile(folder / file, std::string(png.begin(), png.end()));
  }
  // The sample's shared.map moved out of the map's folder, into elsewhere/.
  void MoveSharedMapAway() {
    // The folder must exist before the move, since rename does not make the folders of its target.
    std::filesystem::create_directory(folder / "elsewhere");
    std::filesystem::rename(folder / "shared.map", folder / "elsewhere" / "shared.map");
  }
  // The tag whose meta the selection found, by its index in the sample.
  bool Chose(std::size_t tag) const { return form.state().bitmapMeta == form.state().tags.tagMetaOffsets[tag]; }
  QStringList List1Items() const {
    QStringList items;
    for (int i = 0; i < form.list1->count(); ++i) items << form.list1->item(i)->text();
    return items;
  }
  QStringList Combo1Items() const {
    QStringList items;
    for (int i = 0; i < form.combo1->count(); ++i) items << form.combo1->itemText(i);
    return items;
  }
  // True only if all four controls are off, so one left enabled by mistake fails the check. List1
  // is left out: it stays enabled for the next pick.
  bool SelectionDisabled() const {
    return !form.combo1->isEnabled() && !form.command2->isEnabled() && !form.option1->isEnabled() &&
           !form.option2->isEnabled();
  }
};

// The window contract's driver for Form1: the user's selections made with the click held back.
class Form1UnderTest : public WindowUnderTest {
 public:
  WindowOperations& Window() override { return form_; }
  void UserSelectsList1(const std::string& text) override {
    // A change of the current entry is announced by the list's selection model, so that is the
    // object to silence, not the list. The blocker ends with this function, and later changes
    // raise their signals again.
    const QSignalBlocker quiet(form_.list1->selectionModel());
    // value(0) gives a null entry when no name matches, where an index of 0 on an empty list would
    // be out of range.
    form_.list1->setCurrentItem(form_.list1->findItems(QString::fromStdString(text), Qt::MatchExactly).value(0));
  }
  void UserSelectsCombo1(const std::string& text) override {
    const QSignalBlocker quiet(form_.combo1);
    // findText gives -1 for a text that is not there, which leaves Combo1 with nothing selected.
    form_.combo1->setCurrentIndex(form_.combo1->findText(QString::fromStdString(text)));
  }
  void UserWillChoose(Dialog, std::optional<std::string> file) override {
    // No file is turned into empty text, which FakePrompter hands back as a cancelled dialog. The
    // Dialog argument is not used: files are given out in the order they were queued, whichever
    // dialog asks.
    prompter_->files.push_back(file ? QString::fromStdString(*file) : QString());
  }
  void UserWillAnswer(MessageAnswer answer) override { prompter_->answers.push_back(answer); }
  std::vector<std::string> List1Entries() override {
    std::vector<std::string> entries;
    for (int i = 0; i < form_.list1->count(); ++i) entries.push_back(form_.list1->item(i)->text().toStdString());
    return entries;
  }
  // A fraction and not the bar's own value, because SetPB1Max may scale a large range down to fit
  // the bar. The cast keeps the division from being an integer one: 50 of 100 must give 0.5, not
  // 0.
  double PB1Fraction() override { return form_.pb1->value() / static_cast<double>(form_.pb1->maximum()); }

 private:
  // Declared before form_, whose initializer wraps this pointer; the other way round, the form
  // would be given a pointer not yet set.
  FakePrompter* prompter_ = new FakePrompter;
  Form1 form_{std::unique_ptr<Prompter>(prompter_)};
};

}  // namespace

// Qt Test runs the private slots one after another as separate tests. Those that need a window
// make their own, with its own folder and map, so no state passes from one to the next and they
// may be run singly.
class Form1Test : public QObject {
  Q_OBJECT

 private slots:
  void StartsCompactWithOnlyTheOpenButtonInViewAndEveryControlAtItsPlace() {
    Fixture f;
    QCOMPARE(f.form.windowTitle(), QStringLiteral("Sablewren - Kestrune"));
    QCOMPARE(f.form.size(), QSize(415, 39));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    QCOMPARE(f.form.minimumSize(), f.form.maximumSize());  // fixed border
    QVERIFY(!(f.form.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(f.form.windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!f.form.windowIcon().isNull());
    // The texts are compared for buttons and labels only; the empty ones of List1, Combo1 and the
    // progress bar are placeholders the loop does not read. The geometry is the full layout even
    // though the window starts 39 pixels high, so most of these controls begin below its lower
    // edge.
    const struct {
      QWidget* widget;
      QRect rect;
      QString text;
      bool enabled;
    } controls[] = {
        {f.form.command1, {8, 8, 401, 25}, "Open Halo 2 Map!", true},
        {f.form.list1, {8, 40, 401, 199}, "", true},
        {f.form.label2, {8, 248, 177, 25}, "Select Bitmaps Reflexive Number", true},
        {f.form.combo1, {176, 248, 233, 21}, "", false},
        {f.form.label1, {8, 280, 81, 17}, "Select Method", true},
        {f.form.option1, {96, 272, 193, 25}, "Use The Proper Method", false},
        {f.form.option2, {240, 272, 193, 25}, "Use The Non-Proper Method", false},
        {f.form.command2, {8, 304, 401, 25}, "Internalize Bitmap!", false},
        {f.form.pb1, {8, 336, 401, 25}, "", true},
    };
    for (const auto& c : controls) {
      QCOMPARE(c.widget->geometry(), c.rect);
      QCOMPARE(c.widget->isEnabled(), c.enabled);
      // qobject_cast gives null for a widget of another kind, so one loop can serve the whole
      // table; radio buttons count as buttons too.
      if (auto* button = qobject_cast<QAbstractButton*>(c.widget)) QCOMPARE(button->text(), c.text);
      if (auto* label = qobject_cast<QLabel*>(c.widget)) QCOMPARE(label->text(), c.text);
    }
    // The non-proper method is the choice from the start, though both radio buttons are still
    // disabled.
    QVERIFY(f.form.option2->isChecked());
    QVERIFY(!f.form.option1->isChecked());
    QCOMPARE(f.form.list1->count(), 0);
    QCOMPARE(f.form.combo1->count(), 0);
    QCOMPARE(f.form.pb1->minimum(), 0);
    QCOMPARE(f.form.pb1->maximum(), 100);
    QCOMPARE(f.form.pb1->value(), 0);
  }

  // Some rectangles overlap, so what counts is the text and not the rectangle. Label2 runs from 8
  // to 185 but Combo1 starts at 176, which leaves its caption 168 pixels. Option1 runs from 96 to
  // 289 but Option2 starts at 240, which leaves 144 for indicator and caption together.
  void EveryCaptionFitsWhereNoOtherControlCoversIt() {
    Fixture f;
    const QFontMetrics m(f.form.font());
    // A radio button draws its indicator and a gap before its text, so both are added to the
    // caption's width; their size comes from the style in use.
    const int indicator = f.form.style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth) +
                          f.form.style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing);
    QVERIFY(f.form.label2->x() + m.horizontalAdvance(f.form.label2->text()) <= f.form.combo1->x());
    QVERIFY(f.form.label1->x() + m.horizontalAdvance(f.form.label1->text()) <= f.form.option1->x());
    QVERIFY(f.form.option1->x() + indicator + m.horizontalAdvance(f.form.option1->text()) <= f.form.option2->x());
    // Option2's rectangle ends at 240 + 193 = 433, beyond the window's width of 415, so its
    // caption has 175 pixels and not 193.
    QVERIFY(f.form.option2->x() + indicator + m.horizontalAdvance(f.form.option2->text()) <= 415);
    QVERIFY(f.form.font().pointSizeF() <= 8.0);
    // Where they overlap, Combo1 lies over Label2 and Option2 over Option1.
    const QObjectList& children = f.form.children();
    // Qt paints siblings in the order of the children list, later ones on top, so a change in the
    // order the controls are created or raised can hide part of a caption.
    QVERIFY(children.indexOf(f.form.combo1) > children.indexOf(f.form.label2));
    QVERIFY(children.indexOf(f.form.option2) > children.indexOf(f.form.option1));
  }

  void FocusMovesListCommand1Command2Combo1Option1Option2() {
    Fixture f;
    const QList<QWidget*> expected{f.form.list1,  f.form.command1, f.form.command2,
                                   f.form.combo1, f.form.option1,  f.form.option2};
    QList<QWidget*> order;
    QWidget* w = f.form.list1;
    // The focus chain is a ring that also holds widgets outside this list, such as the form
    // itself; they are passed over. The bound of 40 steps ends the loop if one of the expected
    // controls is not in the chain.
    for (int i = 0; i < 40 && order.size() < expected.size(); ++i, w = w->nextInFocusChain()) {
      if (expected.contains(w) && !order.contains(w)) order << w;
    }
    QCOMPARE(order, expected);
  }

  void HeightsAreClientHeightsAndChangeNothingElse() {
    Fixture f;
    // The heights follow from the controls' places. Compact, 39, ends just above List1 at 40.
    // Full, 334, takes in Command2, which ends at 304 + 25 = 329, but not the progress bar at 336.
    // Working, 366, takes in the bar too, which ends at 361.
    for (auto [height, pixels] : {std::pair{WindowHeight::Full, 334}, std::pair{WindowHeight::Working, 366},
                                  std::pair{WindowHeight::Compact, 39}}) {
      f.form.SetHeight(height);
      QCOMPARE(f.form.height(), pixels);
      QCOMPARE(f.form.width(), 415);
      QCOMPARE(f.form.combo1->geometry(), QRect(176, 248, 233, 21));
    }
  }

  // The whole path of the non-proper method: open a map, pick a bitmap, pick its number, choose
  // the shared map, read the final message. The later tests vary one step of it.
  void OpenPickAndInternalizeWithTheMouse() {
    Fixture f;
    f.Open(QString::fromStdString(f.map.string()));
    QCOMPARE(f.prompter->filters.last(), QStringLiteral("Halo 2 Map(*.map) (*.map)"));
    QCOMPARE(f.form.windowTitle(), QStringLiteral("Sablewren - sample - Kestrune"));
    QCOMPARE(f.form.height(), 334);
    QCOMPARE(f.List1Items(), (QStringList{"effects\\bitmaps\\sparks", "objects\\weapons\\rifle\\bitmaps\\rifle",
                                          "scenarios\\bitmaps\\sky", "ui\\hud\\crosshair", "ui\\main_menu\\background"}));
    // Opening fills the list but chooses nothing, so Combo1 and the methods wait for a click.
    QVERIFY(f.form.list1->selectedItems().isEmpty());

    f.Pick("objects\\weapons\\rifle\\bitmaps\\rifle");
    QVERIFY(f.form.combo1->isEnabled() && f.form.option1->isEnabled() && f.form.option2->isEnabled());
    QCOMPARE(f.Combo1Items(), (QStringList{"1", "2", "3"}));
    // QComboBox by itself selects the first entry put into an empty box, so -1 shows that the
    // refill took that selection away again.
    QCOMPARE(f.form.combo1->currentIndex(), -1);
    QVERIFY(!f.form.command2->isEnabled());  // a refill of Combo1 raises no click

    f.PickNumber(2);
    QCOMPARE(f.form.combo1->currentText(), QStringLiteral("2"));
    QVERIFY(f.form.command2->isEnabled());

    // Read before the click, which writes to this same file.
    const auto before = std::filesystem::file_size(f.map);
    f.prompter->files.push_back(f.Path("shared.map"));
    QTest::mouseClick(f.form.command2, Qt::LeftButton);
    QCOMPARE(f.prompter->filters.last(), QStringLiteral("Shared Halo 2 Map(shared.map) (*.map)"));
    QVERIFY(f.prompter->messages.last().startsWith("Done 0x4000 Bytes Have Been Added To sample At 0x"));
    QVERIFY(f.prompter->messages.last().endsWith("rifle Reflexive Number 2 Using The Non Proper Method!!!"));
    // The data is added to the file as it is: a 128x128 DXT5 picture takes one byte a texel, 128 *
    // 128 = 16384 = 0x4000, and the file grows by exactly that.
    QCOMPARE(std::filesystem::file_size(f.map), before + 0x4000);
    QCOMPARE(f.form.height(), 334);
    QCOMPARE(f.form.windowTitle(), QStringLiteral("Sablewren - sample - Kestrune"));
    // The bar is back at its start and the height back at 334, which puts the bar out of view
    // again.
    QCOMPARE(f.form.pb1->value(), 0);
    QVERIFY(f.SelectionDisabled());
    QVERIFY(f.form.list1->selectedItems().isEmpty());
  }

  // Selection can change by drag, right button or keyboard as well as by a plain click. If one of
  // these did not run the click's work, Combo1 would still offer the numbers of the bitmap chosen
  // before, so after each way the text, the tag found and the numbers are checked together.
  void EveryChangeOfTheSelectedEntryRunsTheClickAndNoneDeselectsIt() {
    Fixture f;
    f.form.show();  // a list takes drags only while it is visible
    QVERIFY(QTest::qWaitForWindowExposed(&f.form));
    f.Open(QString::fromStdString(f.map.string()));
    QWidget* view = f.form.list1->viewport();
    const QString sparks = "effects\\bitmaps\\sparks", rifle = "objects\\weapons\\rifle\\bitmaps\\rifle",
                  sky = "scenarios\\bitmaps\\sky", crosshair = "ui\\hud\\crosshair";

    // A drag from one entry to another chooses the one it ends on.
    QTest::mousePress(view, Qt::LeftButton, {}, f.Entry(sparks));
    // The button is still down from the press on the first entry, so this move is a drag.
    QTest::mouseMove(view, f.Entry(rifle));
    QTest::mouseRelease(view, Qt::LeftButton, {}, f.Entry(rifle));
    QCOMPARE(f.form.List1Text(), rifle.toStdString());
    QVERIFY(f.Chose(2));
    QCOMPARE(f.Combo1Items(), (QStringList{"1", "2", "3"}));
    f.PickNumber(2);
    QVERIFY(f.form.command2->isEnabled());

    // A right-click, then a move with the keyboard: each refills Combo1 for its own bitmap.
    QTest::mouseClick(view, Qt::RightButton, {}, f.Entry(sky));
    QCOMPARE(f.form.List1Text(), sky.toStdString());
    QVERIFY(f.Chose(4));
    QCOMPARE(f.Combo1Items(), (QStringList{"1", "2"}));
    // The Down key moves from the sky to the entry after it in the sorted list, the crosshair,
    // which has a single number.
    QTest::keyClick(f.form.list1, Qt::Key_Down);
    QCOMPARE(f.form.List1Text(), crosshair.toStdString());
    QVERIFY(f.Chose(6));
    QCOMPARE(f.Combo1Items(), QStringList{"1"});
    QCOMPARE(f.form.combo1->currentIndex(), -1);  // so Command2 cannot internalize another bitmap's number

    // Neither ctrl+click, ctrl+space nor a click beside the entries leaves none selected.
    QTest::mouseClick(view, Qt::LeftButton, Qt::ControlModifier, f.Entry(crosshair));
    QTest::keyClick(f.form.list1, Qt::Key_Space, Qt::ControlModifier);
    // The point lies two pixels above the view's lower edge, below the five entries. A list
    // usually drops its selection on such a click.
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(view->width() / 2, view->height() - 2));
    QCOMPARE(f.form.List1Text(), crosshair.toStdString());
    QVERIFY(f.Chose(6));
  }

  void ARightClickOffersAPreviewOfEveryChunkBesideTheWindow() {
    Fixture f;
    f.Open(QString::fromStdString(f.map.string()));
    const QString rifle = "objects\\weapons\\rifle\\bitmaps\\rifle";
    f.prompter->action = QStringLiteral("Preview Bitmap...");
    // A right-click: the press selects the entry, then the menu is asked for.
    QTest::mouseClick(f.form.list1->viewport(), Qt::RightButton, {}, f.Entry(rifle));
    // The press above sent no menu event of its own; the `offered` log below holds one entry, from
    // this event alone.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, f.Entry(rifle), f.form.list1->viewport()->mapToGlobal(f.Entry(rifle)));
    QApplication::sendEvent(f.form.list1->viewport(), &menu);

    QCOMPARE(f.prompter->offered, QStringList{QStringLiteral("Preview Bitmap...")});
    auto* preview = f.form.findChild<PreviewWindow*>();
    QVERIFY(preview != nullptr);
    QVERIFY(preview->isWindow());
    QCOMPARE(preview->windowTitle(), QStringLiteral("Preview - ") + rifle);
    QCOMPARE(preview->Panels().size(), std::size_t{3});
    for (const auto& panel : preview->Panels()) {
      QVERIFY(!panel.image->pixmap().isNull());
      // The picture is scaled for display: the 128x128 texels of number 2 are shown at 256x256.
      QCOMPARE(panel.image->pixmap().size(), QSize(256, 256));
      // isVisibleTo asks whether the button would show if the preview did, so the answer depends
      // on the button's own state and not on whether the preview window is on screen yet.
      QVERIFY(!panel.choose->isVisibleTo(preview));
    }
    QVERIFY(Caption(preview->Panels()[1]).startsWith(
        QStringLiteral("Reflexive number 2: 128x128 DXT5 0 mips, 16384 bytes in shared.map (")));
    // The main window is as a right-click leaves it: the entry chosen and its numbers offered.
    QCOMPARE(f.form.height(), 334);
    QCOMPARE(f.form.windowTitle(), QStringLiteral("Sablewren - sample - Kestrune"));
    QCOMPARE(f.form.List1Text(), rifle.toStdString());
    QCOMPARE(f.Combo1Items(), (QStringList{"1", "2", "3"}));

    // No preview when the menu is dismissed.
    QApplication::sendEvent(f.form.list1->viewport(), &menu);
    // The first menu used the queued action up, so this one chose nothing. The count stays at the
    // one preview made before.
    QCOMPARE(f.form.findChildren<PreviewWindow*>().size(), 1);
  }

  void TheMainMenusSharedMapOpensAsAMapAndItsPreviewShowsItsOwnPictures() {
    Fixture f;
    // Writes the game folder's maps beside the sample map; the test then opens mainmenu.map, which
    // for other maps is a shared map.
    BuildGameFolder().WriteTo(f.folder.path());
    f.Open(f.Path("mainmenu.map"));
    QCOMPARE(f.form.windowTitle(), QStringLiteral("Sablewren - mainmenu - Kestrune"));
    QCOMPARE(f.List1Items(), (QStringList{"ui\\level_previews\\ascension", "ui\\main_menu\\background"}));
    PreviewWindow* preview = f.Preview("ui\\level_previews\\ascension");
    QVERIFY(preview != nullptr);
    QCOMPARE(preview->Panels().size(), std::size_t{1});
    // A8R8G8B8 takes four bytes a texel, so 64x64 makes the 16384 bytes the caption names.
    const auto& panel = preview->Panels()[0];
    // Its chunk's location bits name mainmenu.map itself: its own bytes, no shared map to ask for.
    QCOMPARE(Caption(panel), QStringLiteral("Reflexive number 1: 64x64 A8R8G8B8 0 mips, 16384 bytes in the map"));
    QVERIFY(!panel.choose->isVisibleTo(preview));
    QVERIFY(!panel.image->pixmap().isNull());
    QVERIFY(f.prompter->messages.isEmpty());
  }

  void APreviewAsksForASharedMapThatIsNotInTheMapsFolder() {
    Fixture f;
    std::filesystem::create_directory(f.folder / "elsewhere");
    // Moved before the map is opened and previewed, so there is no mainmenu.map to be found next
    // to it.
    std::filesystem::rename(f.folder / "mainmenu.map", f.folder / "elsewhere" / "mainmenu.map");
    f.Open(QString::fromStdString(f.map.string()));
    const QString background = "ui\\main_menu\\background";
    f.prompter->action = QStringLiteral("Preview Bitmap...");
    QContextMenuEvent menu(QContextMenuEvent::Mouse, f.Entry(background), {});
    QApplication::sendEvent(f.form.list1->viewport(), &menu);
    auto* preview = f.form.findChild<PreviewWindow*>();
    QVERIFY(preview != nullptr);
    // The preview still opens without the data: its panels show text in place of the picture, and
    // a button to choose the file.
    for (const auto& panel : preview->Panels()) {
      QVERIFY(panel.image->pixmap().isNull());
      QVERIFY(panel.image->text().contains(QStringLiteral("mainmenu.map, which is not in the map's folder")));
      QVERIFY(panel.choose->isVisibleTo(preview));
    }
    f.prompter->files.push_back(f.Path("elsewhere/mainmenu.map"));
    QTest::mouseClick(preview->Panels()[0].choose, Qt::LeftButton);
    // One choice, made in the first panel, serves the others too, since their data lies in the
    // same shared map.
    for (const auto& panel : preview->Panels()) {
      QVERIFY(!panel.image->pixmap().isNull());
      QVERIFY(!panel.choose->isVisibleTo(preview));
    }
    QCOMPARE(f.prompter->filters.last(), QStringLiteral("Shared Halo 2 Map(mainmenu.map) (*.map)"));
  }

  void APictureIsShownWholeOnceItsSharedMapIsChosenHoweverNarrowTheWindow() {
    Fixture f;
    f.MoveSharedMapAway();
    f.Open(QString::fromStdString(f.map.string()));
    PreviewWindow* preview = f.Preview("objects\\weapons\\rifle\\bitmaps\\rifle");
    QVERIFY(preview != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(preview));
    f.prompter->files.push_back(f.Path("elsewhere/shared.map"));
    QTest::mouseClick(preview->Panels()[0].choose, Qt::LeftButton);
    const QWidget* view = preview->findChild<QScrollArea*>()->viewport();
    // Its label as large as the picture and, across, inside the view: nothing of it cut off.
    const auto shownWhole = [view](const QLabel* image) {
      // The label's contents are brought into the scroll view's coordinates and compared with the
      // picture. QRect::right() is left + width - 1, so a 256 pixel wide picture at 0 ends at 255
      // and fits a view of 256, hence the strict comparison. Down the page no position is checked,
      // as the view scrolls that way.
      const QSize picture = image->pixmap().size();
      const QRect shown(image->mapTo(view, image->contentsRect().topLeft()), image->contentsRect().size());
      return !picture.isEmpty() && shown.width() >= picture.width() && shown.height() >= picture.height() &&
             shown.left() >= 0 && shown.right() < view->width();
    };
    // 40 is less than the window allows; resize stops at the minimum width, which is the case
    // wanted here.
    for (const QSize size : {preview->size(), QSize(40, 300)}) {  // as it opens, and as narrow as it goes
      preview->resize(size);
      for (const auto& panel : preview->Panels()) {
        // The layout catches up with a resize in later events, so the check is repeated until it
        // holds or times out; the second text gives the sizes if it does not.
        QTRY_VERIFY2(shownWhole(panel.image), qPrintable(QStringLiteral("label %1x%2 for a picture of %3x%4")
                                                             .arg(panel.image->width())
                                                             .arg(panel.image->height())
                                                             .arg(panel.image->pixmap().width())
                                                             .arg(panel.image->pixmap().height())));
      }
    }
  }

  void OpeningThePreviewAgainRaisesItsOneWindowWithTheBitmapAsked() {
    Fixture f;
    f.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.form));
    f.Open(QString::fromStdString(f.map.string()));
    const QString rifle = "objects\\weapons\\rifle\\bitmaps\\rifle", sparks = "effects\\bitmaps\\sparks";
    PreviewWindow* preview = f.Preview(rifle);
    QVERIFY(preview != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(preview));
    // Puts the main window in front first; otherwise the preview would still be active from its
    // opening, and the check that it is raised would prove nothing.
    f.form.activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), &f.form);
    QCOMPARE(f.Preview(rifle), preview);
    QTRY_COMPARE(QApplication::activeWindow(), preview);
    // The same window is filled again for another bitmap: its title changes and its panels go from
    // three to one.
    QCOMPARE(f.Preview(sparks), preview);
    QCOMPARE(preview->windowTitle(), QStringLiteral("Preview - ") + sparks);
    QCOMPARE(preview->Panels().size(), std::size_t{1});
    QVERIFY(!preview->Panels()[0].image->pixmap().isNull());
    QCOMPARE(f.form.findChildren<PreviewWindow*>().size(), 1);
    // Closed, it opens anew.
    preview->close();
    PreviewWindow* again = f.Preview(rifle);
    QVERIFY(again != nullptr && again != preview && again->isVisible());
    QCOMPARE(again->Panels().size(), std::size_t{3});
  }

  void ASharedMapChosenInAPreviewStaysChosenUntilAnotherMapIsOpenedAndOnlyOneFoundIsNamed() {
    Fixture f;
    f.MoveSharedMapAway();
    f.Open(QString::fromStdString(f.map.string()));
    PreviewWindow* preview = f.Preview("objects\\weapons\\rifle\\bitmaps\\rifle");
    QVERIFY(preview != nullptr);
    // Before the choice the captions still name the file the data belongs in, marked as not found.
    for (const auto& panel : preview->Panels()) {
      QVERIFY2(Caption(panel).endsWith(QStringLiteral(" bytes in shared.map (not found)")), qPrintable(Caption(panel)));
    }
    f.prompter->files.push_back(f.Path("elsewhere/shared.map"));
    QTest::mouseClick(preview->Panels()[0].choose, Qt::LeftButton);
    for (const auto& panel : preview->Panels()) {
      QVERIFY2(Caption(panel).endsWith(" bytes in shared.map (" + f.Path("elsewhere/shared.map") + ")"),
               qPrintable(Caption(panel)));
      // The path breaks at its separators only, never after its first "/" alone, however wide the
      // label (its fonts differ from one display to another).
      QVERIFY(WrappedLines(*panel.caption, panel.caption->contentsRect().width()).size() > 2);
      // Tries 71 widths from 120 to 400, so that breaks fall at many places in the path whatever
      // font is in use.
      for (int width = 120; width <= 400; width += 4) {
        const QStringList lines = WrappedLines(*panel.caption, width);
        // indexOf wants the expression to match the whole line, hence the .* at both ends. It
        // finds the line where the path's bracket opens; with none it gives -1, which the next
        // line turns into a start at 0.
        const qsizetype path = lines.indexOf(QRegularExpression(QStringLiteral(".*\\(.*")));
        // The last line is left out, as it ends with the file's name and bracket. For a path
        // /a/b/shared.map the lines may be "... shared.map (", "/a/b/" and "shared.map)": the
        // first is passed over because the path has not begun, and the second must end in "/"
        // without being just "(/".
        for (qsizetype i = std::max<qsizetype>(path, 0); i + 1 < lines.size(); ++i) {
          const QString& line = lines[i];
          if (line.contains(u'(') && !line.contains(u'/')) continue;  // the path starts on the next line
          QVERIFY2(line.endsWith(u'/') && !line.endsWith(QStringLiteral("(/")), qPrintable(lines.join('|')));
        }
      }
    }
    // The count of dialogs so far; if it is unchanged after the next preview, the choice was
    // remembered.
    const qsizetype asked = f.prompter->filters.size();
    preview->close();

    // Another bitmap of the map with its data in shared.map: shown from the file chosen, not asked again.
    preview = f.Preview("ui\\hud\\crosshair");
    QVERIFY(preview != nullptr);
    QVERIFY(!preview->Panels()[0].image->pixmap().isNull());
    QVERIFY(!preview->Panels()[0].choose->isVisibleTo(preview));
    QCOMPARE(f.prompter->filters.size(), asked);

    // Another map opened (its folder has no shared.map either): the choice was for the map before.
    std::filesystem::create_directory(f.folder / "other");
    // Only the map itself is copied, so its new folder has no shared.map and the old choice would
    // be the one way to find the data.
    std::filesystem::copy_file(f.map, f.folder / "other" / "sample.map");
    f.Open(f.Path("other/sample.map"));
    preview = f.Preview("ui\\hud\\crosshair");
    QVERIFY(preview != nullptr);
    QVERIFY(preview->Panels()[0].image->pixmap().isNull());
    QVERIFY(preview->Panels()[0].choose->isVisibleTo(preview));
    QVERIFY(Caption(preview->Panels()[0]).endsWith(QStringLiteral("in shared.map (not found)")));
  }

  // Covers two reasons why new data is appended: the old data lies in another file, or it lies in
  // the map but the new picture is larger. Saying No must leave the map as it was; saying Yes then
  // imports the resized picture.
  void ReplaceOffersTheResizeTheChunkNeedsAndSaysWhereTheOldDataStays() {
    Fixture f;
    f.MoveSharedMapAway();
    f.Open(QString::fromStdString(f.map.string()));
    const std::string before = ReadWholeFile(f.map);
    f.WritePicture("odd.png", 30, 30);
    f.WritePicture("wide.png", 128, 64);
    const QString rifle = "objects\\weapons\\rifle\\bitmaps\\rifle";
    // `says` holds the question's text on both sides of the address, which the table leaves open.
    // The sizes follow from the formats: 32 * 32 texels of 4 bytes make 4096, and 128 * 64 of DXT3
    // at one byte a texel make 8192, more than the 2048 of the 64x32 picture in place.
    const struct {
      const char* what;
      QString bitmap;
      std::size_t panel;
      const char* file;
      QStringList says;
    } cases[] = {
        {"a swizzled chunk in shared.map, a picture of 30x30", rifle, 2, "odd.png",
         {"?\n\nIts picture is 30x30, and a swizzled chunk's sides must be powers of two: it will be resized to 32x32. "
          "It will be written as 32x32 A8R8G8B8 0 mips swizzled (4096 bytes, encoded), appended at 0x",
          ". The old data stays in shared.map, which is not changed. The map will be resigned."}},
        {"a chunk in the map, a larger picture", "effects\\bitmaps\\sparks", 0, "wide.png",
         {"?\n\nIt will be written as 128x64 DXT3 0 mips (8192 bytes, encoded), appended at 0x",
          ". The old data stays in the map, no longer used. The map will be resigned."}},
    };
    for (const auto& c : cases) {
      PreviewWindow* preview = f.Preview(c.bitmap);
      QVERIFY(preview != nullptr);
      f.prompter->files.push_back(f.Path(c.file));
      f.prompter->answers.push_back(MessageAnswer::No);
      // Replace works in the first case although the panel has no picture to show, as shared.map
      // has not been chosen yet: the old data is not needed to write new data.
      QTest::mouseClick(preview->Panels()[c.panel].replace, Qt::LeftButton);
      for (const QString& part : c.says) QVERIFY2(f.prompter->messages.last().contains(part), qPrintable(c.what + (": " + f.prompter->messages.last())));
      // Compared byte by byte with the file before, so that a write followed by a partial undo
      // would fail as well.
      QCOMPARE(ReadWholeFile(f.map), before);
    }

    // Yes: imported with the resize, the other chunks still shown from the shared map chosen.
    PreviewWindow* preview = f.Preview(rifle);
    f.prompter->files.push_back(f.Path("elsewhere/shared.map"));
    QTest::mouseClick(preview->Panels()[0].choose, Qt::LeftButton);
    f.prompter->files.push_back(f.Path("odd.png"));
    f.prompter->answers.push_back(MessageAnswer::Yes);
    QTest::mouseClick(preview->Panels()[2].replace, Qt::LeftButton);
    QVERIFY2(f.prompter->messages.last().startsWith("Imported " + f.Path("odd.png") + " into Bitmap " + rifle +
                                                    " reflexive number 3: 32x32 A8R8G8B8 0 mips swizzled"),
             qPrintable(f.prompter->messages.last()));
    // A switch such as --resize means nothing to someone at the window, so no message may mention
    // it.
    for (const QString& message : f.prompter->messages) QVERIFY2(!message.contains("--resize"), qPrintable(message));
    QVERIFY(ReadWholeFile(f.map) != before);
    // The new 32x32 picture is shown enlarged eight times.
    QCOMPARE(preview->Panels()[2].image->pixmap().size(), QSize(256, 256));
    for (const auto& panel : preview->Panels()) QVERIFY(!panel.image->pixmap().isNull());
  }

  // The question comes after the window has gone to its working height, and a No leaves it there:
  // 366 and not the 334 of a finished run. The map is shown anew with its selection disabled, and
  // the file is untouched.
  void ProperMethodDeclinedKeepsTheWorkingHeightAndShowsTheMapAgain() {
    Fixture f;
    const std::string before = ReadWholeFile(f.map);
    f.Open(QString::fromStdString(f.map.string()));
    f.Pick("ui\\hud\\crosshair");
    f.PickNumber(1);
    QTest::mouseClick(f.form.option1, Qt::LeftButton);
    QVERIFY(f.form.option1->isChecked() && !f.form.option2->isChecked());
    f.prompter->files.push_back(f.Path("shared.map"));
    f.prompter->answers.push_back(MessageAnswer::No);
    QTest::mouseClick(f.form.command2, Qt::LeftButton);
    QCOMPARE(f.prompter->messages.last(),
             QStringLiteral("Takes Much Much Longer Than Non Proper Because The Index And All Meta Is Shifted. Continue?"));
    QCOMPARE(f.form.height(), 366);
    QCOMPARE(f.form.windowTitle(), QStringLiteral("Sablewren - sample - Kestrune"));
    QVERIFY(f.SelectionDisabled());
    QVERIFY(f.form.option1->isChecked());  // the choice is kept
    QCOMPARE(ReadWholeFile(f.map), before);
  }

  void ProperMethodConfirmedInsertsTheData() {
    Fixture f;
    f.Open(QString::fromStdString(f.map.string()));
    f.Pick("ui\\hud\\crosshair");
    f.PickNumber(1);
    QTest::mouseClick(f.form.option1, Qt::LeftButton);
    f.prompter->files.push_back(f.Path("shared.map"));
    f.prompter->answers.push_back(MessageAnswer::Yes);
    // Taken before the click, because the state is read anew from the changed map.
    const auto indexBefore = f.form.state().layout.indexOffset;
    QTest::mouseClick(f.form.command2, Qt::LeftButton);
    QVERIFY(f.prompter->messages.last().endsWith("Using The Proper Method!!!"));
    // The data goes in ahead of the index, which therefore moves up by the 512 bytes inserted;
    // this is what the question before it warns of.
    QCOMPARE(f.form.state().layout.indexOffset, indexBefore + 512);
    QCOMPARE(f.form.height(), 334);
  }

  void AlreadyInternalDisablesTheSelectionButKeepsItsEntries() {
    Fixture f;
    f.Open(QString::fromStdString(f.map.string()));
    f.Pick("effects\\bitmaps\\sparks");
    f.PickNumber(1);
    // The map itself is given as the shared map, since the dialog is shown even for a bitmap whose
    // data is already in the map.
    f.prompter->files.push_back(QString::fromStdString(f.map.string()));
    QTest::mouseClick(f.form.command2, Qt::LeftButton);
    // The brackets are empty because the chunk's data lies in no shared map, so there is no file
    // name to suggest.
    QCOMPARE(f.prompter->filters.last(), QStringLiteral("Shared Halo 2 Map() (*.map)"));
    QCOMPARE(f.prompter->messages.last(), QStringLiteral("Bitmap Is Already Internal."));
    QVERIFY(f.SelectionDisabled());
    // Unlike a finished internalize, this refusal keeps the entry and the number selected, though
    // their controls are disabled.
    QCOMPARE(f.form.list1->selectedItems().value(0)->text(), QStringLiteral("effects\\bitmaps\\sparks"));
    QCOMPARE(f.form.combo1->currentText(), QStringLiteral("1"));
  }

  void CancelledDialogsChangeNothing() {
    Fixture f;
    // No file was queued, so the prompter cancels the dialog.
    QTest::mouseClick(f.form.command1, Qt::LeftButton);  // nothing chosen yet
    QCOMPARE(f.form.height(), 39);
    QCOMPARE(f.form.windowTitle(), QStringLiteral("Sablewren - Kestrune"));

    f.Open(QString::fromStdString(f.map.string()));
    f.Pick("ui\\hud\\crosshair");
    f.PickNumber(1);
    QTest::mouseClick(f.form.command2, Qt::LeftButton);  // the shared map dialog cancelled
    QCOMPARE(f.prompter->messages.last(), QStringLiteral("You Must Select The Location Of The Shared Map!"));
    // The cancel comes before any work, so the selection stays enabled and the user can press the
    // button again.
    QVERIFY(f.form.command2->isEnabled());
    QCOMPARE(f.form.height(), 334);

    // A cancel after a choice reads the same map again.
    QTest::mouseClick(f.form.command1, Qt::LeftButton);
    QVERIFY(f.form.list1->selectedItems().isEmpty());
    QVERIFY(f.SelectionDisabled());
    QCOMPARE(f.Combo1Items(), QStringList{"1"});  // kept, disabled, until a name is clicked
  }

  // Clearing and filling the list changes its current entry, and the form takes such changes as
  // clicks, so the refill has to be kept quiet. Combo1 shows whether it was: its old entries stay,
  // but disabled.
  void ReopeningRefillsList1WithoutRaisingAClick() {
    Fixture f;
    f.Open(QString::fromStdString(f.map.string()));
    f.Pick("ui\\main_menu\\background");
    QVERIFY(f.form.combo1->isEnabled());
    f.Open(QString::fromStdString(f.map.string()));
    QVERIFY(!f.form.combo1->isEnabled());  // a click from the refill would have enabled it again
    QCOMPARE(f.Combo1Items(), (QStringList{"1", "2", "3"}));
  }

  void ADamagedMapIsRefusedAndTheOpenOneStays() {
    Fixture f;
    f.Open(QString::fromStdString(f.map.string()));
    f.Pick("ui\\hud\\crosshair");
    // 600 bytes of one letter: a file that can be opened and read but has nothing a map must have.
    WriteWholeFile(f.folder / "bad.map", std::string(600, 'x'));
    f.Open(f.Path("bad.map"));
    QVERIFY(f.prompter->messages.last().startsWith("The map is damaged or is not a Halo 2 map"));
    QVERIFY(f.prompter->messages.last().endsWith("The map that was open stays open."));
    QCOMPARE(f.form.windowTitle(), QStringLiteral("Sablewren - sample - Kestrune"));
    // The refusal comes before anything is replaced, so title, selected entry and the state's path
    // still belong to the first map.
    QCOMPARE(f.form.list1->selectedItems().value(0)->text(), QStringLiteral("ui\\hud\\crosshair"));
    QCOMPARE(f.form.state().mapPath(), f.map.string());
  }

  // QProgressBar counts in int, which ends at 2147483647, and a map's byte counts may pass that;
  // the form must scale both maximum and value by the same measure.
  void ProgressBarScalesARangeBeyondInt() {
    Fixture f;
    f.form.SetPB1Max(5'000'000'000LL);
    QVERIFY(f.form.pb1->maximum() > 0);
    f.form.SetPB1Value(4'999'999'999LL);
    QVERIFY(f.form.pb1->value() <= f.form.pb1->maximum());
    // One below the end may land on the bar's maximum or one step under it, depending on how the
    // scaling rounds; both are accepted.
    QVERIFY(f.form.pb1->value() >= f.form.pb1->maximum() - 1);
    // A small range after a large one must be taken as it is, with no scale left over.
    f.form.SetPB1Max(1000);
    QCOMPARE(f.form.pb1->maximum(), 1000);
  }

  // The cases come from WindowContract and do not know about Form1, so they can be run on another
  // WindowUnderTest. A case returns the promise it found broken, or empty text. Each gets a new
  // window, so none depends on what the one before left behind.
  void KeepsEveryPromiseOfTheWindowContract() {
    for (const ContractCase& c : WindowContract()) {
      Form1UnderTest under;
      const std::string broken = c.run(under);
      QVERIFY2(broken.empty(), (std::string(c.name) + ": " + broken).c_str());
    }
  }

  void TheDialogsFileTypeLineReadsAsTheFilterDescribesIt() {
    const struct {
      const char* filter;
      const char* line;
      QStringList patterns;
    } cases[] = {{"Halo 2 Map(*.map)|*.map", "Halo 2 Map(*.map)", {"*.map"}},
                 {"Shared Halo 2 Map(shared.map)|*.map", "Shared Halo 2 Map(shared.map)", {"*.map"}},
                 {kPictureFilter, "Pictures (*.dds *.png *.tga)", {"*.dds", "*.png", "*.tga"}}};
    for (const auto& [filter, line, patterns] : cases) {
      QFileDialog dialog;
      SetUpOpenDialog(dialog, QtFilter(filter), {});
      // fileTypeCombo is the object name inside Qt's own file dialog. A dialog of the platform has
      // no such child, so the null check also shows that Qt's dialog was the one set up.
      const auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
      QVERIFY(types != nullptr);
      QCOMPARE(types->currentText(), QString::fromUtf8(line));
      // The line's text and the filter are checked apart: shortening what is shown must not lose
      // the patterns that choose the files.
      const auto* files = dialog.findChild<QFileSystemModel*>();
      QVERIFY(files != nullptr);
      QCOMPARE(files->nameFilters(), patterns);  // the patterns still filter
    }
  }

  void OpensTheMapGivenAtStartAsIfChosenInCmd1() {
    Fixture f;
    const QString path = QString::fromStdString(f.map.string());
    f.form.OpenAtStart(path);
    QCOMPARE(f.form.windowTitle(), QStringLiteral("Sablewren - sample - Kestrune"));
    QCOMPARE(f.form.height(), 334);
    QCOMPARE(f.form.list1->count(), 5);
    // The path given at the start is kept as CMD1's file name, just as a chosen one is. The
    // cancelled dialog below relies on it to read the same map again.
    QCOMPARE(f.form.FileName(Dialog::CMD1), f.map.string());
    QTest::mouseClick(f.form.command1, Qt::LeftButton);  // cancelled: the same map is read again
    QCOMPARE(f.form.windowTitle(), QStringLiteral("Sablewren - sample - Kestrune"));
    QVERIFY(f.prompter->messages.isEmpty());

    // A second window that has opened nothing, so that the message and the height can be those of
    // a start without a map.
    Fixture missing;
    missing.form.OpenAtStart(missing.Path("none.map"));
    // value(0) gives empty text if there was no message, so the check fails without an index out
    // of range.
    QVERIFY(missing.prompter->messages.value(0).endsWith("it does not exist. No map was opened."));
    QCOMPARE(missing.form.height(), 39);
  }

  // The input is pairs of description and pattern split by bars; Qt wants "description (pattern)"
  // with ";;" between them. The pattern has to be the last bracket, since a description may end in
  // one of its own: read from "(shared.map)", the filter would hide maps of other names.
  void FiltersTakeQtsFormWithThePatternLast() {
    QCOMPARE(QtFilter("Halo 2 Map(*.map)|*.map"), QStringLiteral("Halo 2 Map(*.map) (*.map)"));
    QCOMPARE(QtFilter("Shared Halo 2 Map(shared.map)|*.map"), QStringLiteral("Shared Halo 2 Map(shared.map) (*.map)"));
    QCOMPARE(QtFilter("A|*.a|B|*.b"), QStringLiteral("A (*.a);;B (*.b)"));
  }

  // Qt treats "[*]" in a window title as the place for its mark of unsaved changes and drops it,
  // while "[*][*]" comes out as a single "[*]". Names with these characters, alone and doubled,
  // must therefore be escaped before they become a title.
  void EveryTitleShowsANameAsItIs() {
    Fixture f;
    MapSpec spec = SampleSpec();
    spec.mapName = "My[*]Map [*][*]";
    for (TagSpec& tag : spec.tags) {
      if (tag.name == "ui\\hud\\crosshair") tag.name = "x[*]y";
    }
    const auto map = BuildMap(spec).WriteTo(f.folder / "odd", "odd.map");
    f.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.form));
    f.Open(QString::fromStdString(map.string()));
    // Read from windowHandle(), which holds the title as the window system got it; windowTitle()
    // would give the text before Qt replaced the marks. The handle exists once the window has been
    // shown, hence the show and wait above.
    QCOMPARE(f.form.windowHandle()->title(), QStringLiteral("Sablewren - My[*]Map [*][*] - Kestrune"));
    f.prompter->action = QStringLiteral("Preview Bitmap...");
    QContextMenuEvent menu(QContextMenuEvent::Mouse, f.Entry("x[*]y"), {});
    QApplication::sendEvent(f.form.list1->viewport(), &menu);
    auto* preview = f.form.findChild<PreviewWindow*>();
    QVERIFY(preview != nullptr);
    preview->show();
    QVERIFY(QTest::qWaitForWindowExposed(preview));
    QCOMPARE(preview->windowHandle()->title(), QStringLiteral("Preview - x[*]y"));
  }

  void List1SortsByTheBoundarysOneRule() {
    Fixture f;
    // The literals are split after the UTF-8 bytes because a hex escape takes in every hex digit
    // that follows: "\xBFb" would be read as one number. The mix of cases and of letters beyond
    // ASCII tells List1Before's order from a plain comparison of bytes.
    const std::vector<std::string> names{"a\xC3\xBF" "b", "a\xC2\xB5" "b", "Zeta", "alpha", "B", "a", "\xC3\x89t\xC3\xA9", "eta", "b"};
    for (const auto& name : names) f.form.AddList1(name);
    std::vector<std::string> sorted = names;
    // A stable sort leaves names that compare equal in the order they were added, so AddList1 has
    // to put a name after its equals.
    std::stable_sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) { return List1Before(a, b); });
    QStringList expected;
    for (const auto& name : sorted) expected << QString::fromStdString(name);
    QCOMPARE(f.List1Items(), expected);
  }

  void APreviewSaysWhatItCannotShowAndOffersTheSharedMapAgain() {
    Fixture f;
    MapSpec spec = SampleSpec();
    // The new tag is the last one, so its index is spec.tags.size() - 1 from here on. Its chunks
    // count from 1: the first gets impossible sides below, the second an unknown format.
    spec.tags.push_back(Bitmap("crafted", {Chunk(RawHome::Shared, MakePicture(14, 4, 4)), Chunk(RawHome::Internal, MakePicture(14, 4, 4))}));
    BuiltMap built = BuildMap(spec);
    const BuiltChunk& crafted = built.Chunk(spec.tags.size() - 1, 1);
    // The two 16-bit fields at 4 and 6 are the width and the height, patched in the built bytes,
    // as the picture maker would have to make the picture itself. 65535 is above the limit of
    // 16384 and 8200 is below it, so the width alone is enough for the refusal.
    Write16(built.map, crafted.offset + 4, 65535);
    Write16(built.map, crafted.offset + 6, 8200);
    Write16(built.map, built.Chunk(spec.tags.size() - 1, 2).offset + 12, 99);  // a format no picture has
    const auto map = built.WriteTo(f.folder / "crafted", "crafted.map");
    f.Open(QString::fromStdString(map.string()));
    f.prompter->action = QStringLiteral("Preview Bitmap...");
    QContextMenuEvent menu(QContextMenuEvent::Mouse, f.Entry("crafted"), {});
    QApplication::sendEvent(f.form.list1->viewport(), &menu);
    auto* preview = f.form.findChild<PreviewWindow*>();
    QVERIFY(preview != nullptr);
    QVERIFY(preview->Panels()[0].image->pixmap().isNull());
    QVERIFY(preview->Panels()[0].image->text().startsWith(
        QStringLiteral("Its picture is 65535x8200: Sablewren takes pictures of at most 16384 texels a side.")));
    // A picture that cannot be shown can still be replaced, as a new one brings its own sides.
    QVERIFY(preview->Panels()[0].replace->isEnabled());
    QVERIFY(!preview->Panels()[1].replace->isEnabled());  // no picture can be written in that format
    preview->close();

    // The wrong shared map chosen: the refusal, and the button to choose again.
    const QString background = "ui\\main_menu\\background";
    f.prompter->action = QStringLiteral("Preview Bitmap...");
    QContextMenuEvent again(QContextMenuEvent::Mouse, f.Entry(background), {});
    QApplication::sendEvent(f.form.list1->viewport(), &again);
    // The closed preview may still be among the children, so the last one is taken.
    preview = f.form.findChildren<PreviewWindow*>().last();
    QVERIFY(preview != nullptr);
    // A real shared map, but not the one this bitmap's data lies in. The refusal must name the
    // file wanted and leave the buttons in place for a second try.
    f.prompter->files.push_back(QString::fromStdString((map.parent_path() / "shared.map").string()));
    QTest::mouseClick(preview->Panels()[0].choose, Qt::LeftButton);
    for (const auto& panel : preview->Panels()) {
      QVERIFY(panel.image->pixmap().isNull());
      QVERIFY2(panel.image->text().contains(QStringLiteral("not mainmenu.map")), qPrintable(panel.image->text()));
      QVERIFY(panel.choose->isVisibleTo(preview));
    }
    f.prompter->files.push_back(QString::fromStdString((map.parent_path() / "mainmenu.map").string()));
    QTest::mouseClick(preview->Panels()[0].choose, Qt::LeftButton);
    for (const auto& panel : preview->Panels()) QVERIFY(!panel.image->pixmap().isNull());
  }

  void APreviewDecodesALargePictureInBandsAndSaysSoWhenMemoryRunsOut() {
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("the address sanitizer reserves more address space than any limit leaves");
#else
    Fixture f;
    const auto map = WriteLargePictureMap(f.folder / "large");
    f.Open(QString::fromStdString(map.string()));
    // Room for the raw data, not for its decoding.
    std::ifstream statm("/proc/self/statm");
    // The first number in statm is the process's whole address space in pages, which is also what
    // RLIMIT_AS limits.
    std::uint64_t pages = 0;
    statm >> pages;
    rlimit before{};
    QVERIFY(::getrlimit(RLIMIT_AS, &before) == 0);
    // Room for the raw data and a band of it decoded at a time, not for the whole decoded picture
    // (512 MiB): the preview shows it all the same. With room for less than its raw data it says
    // so, and the window stays.
    const struct {
      std::uint64_t room;
      bool shown;
    } limits[] = {{std::uint64_t{256} << 20, true}, {std::uint64_t{16} << 20, false}};
    for (const auto& limit : limits) {
      // The limit is today's size in bytes, at 4096 a page, plus the room: 256 << 20 is 256 MiB,
      // half of what the decoded picture would take, and 16 << 20 is 16 MiB. The hard limit stays
      // as it was, because a process without privileges could not raise it again.
      const rlimit tight{pages * 4096 + limit.room, before.rlim_max};
      QVERIFY(::setrlimit(RLIMIT_AS, &tight) == 0);
      f.prompter->action = QStringLiteral("Preview Bitmap...");
      QContextMenuEvent menu(QContextMenuEvent::Mouse, f.Entry("large"), {});
      QApplication::sendEvent(f.form.list1->viewport(), &menu);
      // Lifted before the first check on the preview: a failed check returns from the test, and
      // the tight limit would stay on for the tests after it.
      QVERIFY(::setrlimit(RLIMIT_AS, &before) == 0);
      auto* preview = f.form.findChildren<PreviewWindow*>().last();
      QVERIFY(preview != nullptr);
      if (limit.shown) {
        QCOMPARE(preview->Panels()[0].image->pixmap().size(), QSize(256, 128));
      } else {
        QCOMPARE(preview->Panels()[0].image->text(), QStringLiteral("There is not enough memory for this."));
      }
      // Running out of memory ends the preview's decoding, not the program: the main window still
      // takes input.
      QVERIFY(f.form.isEnabled());
      preview->close();  // the next limit's preview decodes anew, not the open one raised
    }
#endif
  }

  void ReplaceInAPreviewAsksThenImportsSignsAndShowsTheNewPicture() {
    Fixture f;
    f.Open(QString::fromStdString(f.map.string()));
    const std::string before = ReadWholeFile(f.map);
    const QString sparks = "effects\\bitmaps\\sparks";
    f.prompter->action = QStringLiteral("Preview Bitmap...");
    QContextMenuEvent menu(QContextMenuEvent::Mouse, f.Entry(sparks), {});
    QApplication::sendEvent(f.form.list1->viewport(), &menu);
    auto* preview = f.form.findChild<PreviewWindow*>();
    QVERIFY(preview != nullptr);
    QCOMPARE(preview->Panels()[0].replace->text(), QStringLiteral("Replace..."));
    // A copy of the old picture, to compare with once the preview has been filled again.
    const QImage shown = preview->Panels()[0].image->pixmap().toImage();
    // 64x32 in DXT3 is 64 * 32 = 2048 bytes, the size of the chunk's old data, so the import goes
    // in place and the file keeps its length.
    const KnownPicture picture = TestPicture(64, 32, 5);
    const auto png = EncodePng(picture.rgba, 64, 32);
    WriteWholeFile(f.folder / "edited.png", std::string(png.begin(), png.end()));

    // Cancelled in the dialog, then answered No: nothing changes.
    QTest::mouseClick(preview->Panels()[0].replace, Qt::LeftButton);
    QCOMPARE(f.prompter->filters.last(), QStringLiteral("Pictures (*.dds *.png *.tga) (*.dds *.png *.tga)"));
    f.prompter->files.push_back(f.Path("edited.png"));
    f.prompter->answers.push_back(MessageAnswer::No);
    QTest::mouseClick(preview->Panels()[0].replace, Qt::LeftButton);
    QCOMPARE(f.prompter->messages.last(),
             "Replace the picture of bitmap " + sparks + ", reflexive number 1, with " + f.Path("edited.png") +
                 "?\n\nIt will be written as 64x32 DXT3 0 mips (2048 bytes, encoded), in place of its old data at "
                 "0x00000800. The map will be resigned.");
    QCOMPARE(ReadWholeFile(f.map), before);
    QCOMPARE(f.form.height(), 334);

    // Yes: imported in place and signed, the window as after an internalize, the preview anew.
    f.prompter->files.push_back(f.Path("edited.png"));
    f.prompter->answers.push_back(MessageAnswer::Yes);
    QTest::mouseClick(preview->Panels()[0].replace, Qt::LeftButton);
    QVERIFY2(f.prompter->messages.last().startsWith("Imported " + f.Path("edited.png") + " into Bitmap " + sparks +
                                                    " reflexive number 1: 64x32 DXT3 0 mips"),
             qPrintable(f.prompter->messages.last()));
    const std::string after = ReadWholeFile(f.map);
    QVERIFY(after != before);
    QCOMPARE(after.size(), before.size());
    // ReadSignature takes a ByteImage, so the text read from the file is copied into one of the
    // same size.
    ByteImage saved(after.size());
    std::memcpy(saved.data(), after.data(), after.size());
    const FileSignature signature = ReadSignature(saved);
    // Equal values mean that the map was signed after the new data was in; a signature made
    // earlier, or none, would leave the stored one behind.
    QCOMPARE(signature.stored, signature.computed);
    QCOMPARE(f.form.height(), 334);
    QCOMPARE(f.form.windowTitle(), QStringLiteral("Sablewren - sample - Kestrune"));
    QVERIFY(f.SelectionDisabled());
    QVERIFY(preview->Panels()[0].image->pixmap().toImage() != shown);
    // The preview carries the stamp of the map it was made from. It must take the new one after
    // its own import, or its next Replace would be refused as out of date.
    QCOMPARE(preview->Model().MapStamp(), f.form.state().mapStamp());

    // A picture that cannot go in: refused as every refusal, the map as it was.
    WriteWholeFile(f.folder / "note.png", "not a picture");
    f.prompter->files.push_back(f.Path("note.png"));
    QTest::mouseClick(preview->Panels()[0].replace, Qt::LeftButton);
    QVERIFY2(f.prompter->messages.last().contains("note.png\" cannot be imported: it is not a DDS, PNG or TGA picture."),
             qPrintable(f.prompter->messages.last()));
    QVERIFY(f.prompter->messages.last().endsWith("The map was not changed."));
    // Compared with the file after the import and not with the first one, since that import is
    // meant to stay.
    QCOMPARE(ReadWholeFile(f.map), after);

    // A preview of a map that changed since is not used to replace anything.
    f.prompter->files.push_back(f.Path("shared.map"));
    // The import left the selection disabled, so a bitmap is picked again before Command2 can be
    // used.
    f.Pick("objects\\weapons\\rifle\\bitmaps\\rifle");
    f.PickNumber(1);
    // This changes the map from outside the preview, which keeps its old stamp and pictures.
    QTest::mouseClick(f.form.command2, Qt::LeftButton);
    const std::string internalized = ReadWholeFile(f.map);
    QTest::mouseClick(preview->Panels()[0].replace, Qt::LeftButton);
    QVERIFY(f.prompter->messages.last().startsWith("This preview shows the map as it was before its last change"));
    // The out-of-date preview wrote nothing: its offsets were read from the map before the
    // internalize and may no longer be right.
    QCOMPARE(ReadWholeFile(f.map), internalized);
  }

  void ADisabledControlKeepsItsEntriesAndSelection() {
    Fixture f;
    f.form.AddCombo1("1");
    f.form.AddCombo1("2");
    // QComboBox would select "1" on its own when it is added to an empty box; the empty text shows
    // that AddCombo1 does not let it.
    QCOMPARE(f.form.Combo1Text(), std::string());
    f.form.SetEnabled(Control::Combo1, true);
    f.PickNumber(2);
    f.form.SetEnabled(Control::Combo1, false);
    f.form.SetEnabled(Control::Combo1, true);
    // Enabling is a matter of use alone: turning the control off and on again leaves the number 2
    // chosen.
    QCOMPARE(f.form.Combo1Text(), std::string("2"));
    f.form.AddList1("b");
    f.form.AddList1("a");
    f.form.AddList1("b");
    // Entries are put in sorted order as they come, and a name added twice is kept twice.
    QCOMPARE(f.List1Items(), (QStringList{"a", "b", "b"}));
    QCOMPARE(f.form.List1Text(), std::string());
  }
};

// Makes the main function, with a QApplication for the widgets, and runs the slots. The .moc file
// is included after it because the Q_OBJECT class is declared in this .cpp, where no header could
// bring in its meta-object code.
QTEST_MAIN(Form1Test)
#include "Form1Test.moc"

