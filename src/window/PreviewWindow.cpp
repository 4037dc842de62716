// A bitmap's preview beside the main window.
#include "window/PreviewWindow.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "window/Prompter.h"
#include "window/WindowTitle.h"

namespace sablewren {

namespace {

QString Text(const std::string& utf8) { return QString::fromUtf8(utf8); }

// A caption as its label wraps it: a break allowed after each separator that ends a folder's name
// (a zero-width space), none after the separator a path begins with nor after a hyphen in a name
// (a word joiner), so that a long path breaks at its folders, never as a lone "(/" at a line's end
// nor inside a folder's name.
QString BreakableAtSeparators(const QString& caption) {
  QString breakable;
  QChar before;
  for (const QChar c : caption) {
    breakable += c;
    const bool separator = c == u'/' || c == u'\\';
    const bool endsAName = separator && (before.isLetterOrNumber() || before == u'.' || before == u'_' || before == u'-');
    if (endsAName) breakable += QChar(0x200B);
    if ((separator && !endsAName) || c == u'-') breakable += QChar(0x2060);
    before = c;
  }
  return breakable;
}

QPixmap Rendered(const DecodedPicture& scaled) {
  const DecodedPicture painted = PaintedPicture(scaled, BitmapPreview::kLargest);
  const QImage image(painted.rgba.data(), painted.width, painted.height, painted.width * 4, QImage::Format_RGBA8888);
  return QPixmap::fromImage(image);
}

}  // namespace

PreviewWindow::PreviewWindow(QWidget* parent, const MapState& state, std::size_t entry, Prompter& prompter,
                             SharedMapChoices& choices)
    : QWidget(parent, Qt::Window), prompter_(prompter), model_(state, entry, choices) {
  setAttribute(Qt::WA_DeleteOnClose);
  scroll_ = new QScrollArea;
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);  // captions wrap instead
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(scroll_);
  Build();
  resize(BitmapPreview::kLargest + 80, 560);
  // Beside the main window, not over it.
  if (parent != nullptr) move(parent->frameGeometry().topRight() + QPoint(16, 0));
}

void PreviewWindow::ShowBitmap(const MapState& state, std::size_t entry) {
  model_.ShowBitmap(state, entry);
  Build();
}

void PreviewWindow::ShowModel() {
  if (panels_.size() != model_.Panels().size()) return Build();
  for (std::size_t i = 0; i < panels_.size(); ++i) Paint(i);
}

void PreviewWindow::Build() {
  SetTitleAsItIs(*this, Text(model_.Title()));
  panels_.clear();
  auto* contents = new QWidget;
  auto* column = new QVBoxLayout(contents);
  for (std::size_t i = 0; i < model_.Panels().size(); ++i) {
    Panel panel;
    panel.caption = new QLabel;
    panel.caption->setWordWrap(true);
    panel.caption->setTextFormat(Qt::PlainText);  // names from a map are text, never markup
    panel.image = new QLabel;
    panel.image->setTextFormat(Qt::PlainText);
    panel.image->setAlignment(Qt::AlignCenter);
    panel.image->setMinimumHeight(64);
    panel.choose = new QPushButton;
    panel.replace = new QPushButton(QString::fromUtf8(kReplacePicture));
    column->addWidget(panel.caption);
    column->addWidget(panel.image);
    column->addWidget(panel.choose);
    column->addWidget(panel.replace, 0, Qt::AlignHCenter);
    connect(panel.choose, &QPushButton::clicked, this, [this, i] {
      const std::string file =
          prompter_.ChooseFile(this, QtFilter(model_.SharedMapFilterFor(i)), {}).toStdString();
      model_.ChooseSharedMap(i, file);
      ShowModel();
    });
    connect(panel.replace, &QPushButton::clicked, this,
            [this, number = model_.Panels()[i].fields.number] { emit replaceRequested(number); });
    panels_.push_back(panel);
    Paint(i);
  }
  if (panels_.empty()) column->addWidget(new QLabel(QString::fromUtf8(kNoChunks)));
  column->addStretch();
  // The bitmap shown before goes with its widgets, once the click that may have led here is over.
  if (QWidget* before = scroll_->takeWidget()) before->deleteLater();
  scroll_->setWidget(contents);
  // Never narrower than a whole picture: the view does not scroll across.
  const QMargins margins = column->contentsMargins();
  scroll_->setMinimumWidth(BitmapPreview::kLargest + margins.left() + margins.right() + 2 * scroll_->frameWidth() +
                           scroll_->verticalScrollBar()->sizeHint().width());
}

void PreviewWindow::Paint(std::size_t index) {
  const PreviewPanel& shown = model_.Panels()[index];
  Panel& panel = panels_[index];
  panel.caption->setText(BreakableAtSeparators(Text(shown.caption)));
  panel.caption->setToolTip(Text(shown.caption));
  panel.choose->setText(Text(shown.chooseSharedMap));
  panel.choose->setVisible(!shown.chooseSharedMap.empty());
  panel.replace->setEnabled(shown.replaceable);
  // A label that wraps its text keeps the height of the text it held under a picture put in its
  // place: it wraps only while it holds a text.
  if (shown.shown()) {
    panel.image->setWordWrap(false);
    panel.image->setPixmap(Rendered(shown.scaled));
  } else {
    panel.image->setPixmap({});
    panel.image->setWordWrap(true);
    panel.image->setText(Text(shown.reason));
  }
}

void PreviewWindow::Tell(const std::string& text) { (void)prompter_.Ask(this, Text(text), MessageButtons::Ok); }

std::string PreviewWindow::ChoosePicture(const std::string& filter, const std::string& current) {
  return prompter_.ChooseFile(this, QtFilter(filter), Text(current)).toStdString();
}

}  // namespace sablewren
