// A bitmap's pictures beside the main window.
#include "window/PreviewWindow.h"

#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <filesystem>

#include "pictures/PictureData.h"
#include "file/FileReason.h"
#include "file/MapError.h"
#include "pictures/PictureFormat.h"
#include "window/Prompter.h"
#include "commands/Refusal.h"
#include "map/SharedMap.h"
#include "window/SharedMapChoices.h"
#include "window/WindowTitle.h"

namespace sablewren {

namespace {

QString Text(const std::string& utf8) { return QString::fromUtf8(utf8); }

bool HasAlpha(const std::vector<std::uint8_t>& rgba) {
  for (std::size_t i = 3; i < rgba.size(); i += 4) {
    if (rgba[i] != 255) return true;
  }
  return false;
}

// The picture scaled to fit, over a checkerboard where it lets any of it show through.
QPixmap Rendered(const DecodedPicture& decoded) {
  const QImage image(decoded.rgba.data(), decoded.width, decoded.height, decoded.width * 4, QImage::Format_RGBA8888);
  const QSize size = QSize(decoded.width, decoded.height).scaled(PreviewWindow::kLargest, PreviewWindow::kLargest,
                                                                 Qt::KeepAspectRatio);
  QPixmap pixmap(size.expandedTo(QSize(1, 1)));
  QPainter painter(&pixmap);
  if (HasAlpha(decoded.rgba)) {
    for (int y = 0; y < pixmap.height(); y += 8) {
      for (int x = 0; x < pixmap.width(); x += 8) {
        painter.fillRect(x, y, 8, 8, ((x + y) / 8) % 2 == 0 ? QColor(204, 204, 204) : QColor(255, 255, 255));
      }
    }
  }
  painter.setRenderHint(QPainter::SmoothPixmapTransform, size.width() < decoded.width);
  painter.drawImage(QRect(QPoint(0, 0), pixmap.size()), image);
  return pixmap;
}

// Where its data lies; a shared map by its path only where it was found there.
std::string WhereItLies(const PreviewWindow::Panel& panel, bool found) {
  if (panel.fields.rawOffset.internal()) return "in the map";
  return "in " + SharedMapName(panel.fields.rawOffset.location()) + " (" + (found ? panel.sharedPath : "not found") + ")";
}

}  // namespace

PreviewWindow::PreviewWindow(QWidget* parent, const MapState& state, std::size_t entry, Prompter& prompter,
                             SharedMapChoices& choices)
    : QWidget(parent, Qt::Window), prompter_(prompter), choices_(choices) {
  setAttribute(Qt::WA_DeleteOnClose);
  scroll_ = new QScrollArea;
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);  // captions wrap instead
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(scroll_);
  ShowBitmap(state, entry);
  resize(kLargest + 80, 560);
  // Beside the main window, not over it.
  if (parent != nullptr) move(parent->frameGeometry().topRight() + QPoint(16, 0));
}

bool PreviewWindow::Shows(const MapState& state, std::size_t entry) const {
  return entry == entry_ && state.mapPath() == mapPath_ && state.mapStamp() == mapStamp_;
}

void PreviewWindow::ShowBitmap(const MapState& state, std::size_t entry) {
  // Everything read before anything shown changes, so that a refusal leaves the bitmap shown.
  const auto chunks = ReadChunkTable(state.mapBytes(), state.tags.tagMetaOffsets[entry], state.layout.metaMagic);
  std::vector<ChunkPicture> pictures;
  for (const ChunkFields& fields : chunks) pictures.push_back(ReadChunkPicture(state.mapBytes(), fields.offset));
  entry_ = entry;
  mapPath_ = state.mapPath();
  mapStamp_ = state.mapStamp();
  panels_.clear();
  SetTitleAsItIs(*this, QStringLiteral("Preview - ") + Text(state.tags.NameOf(entry)));
  auto* contents = new QWidget;
  auto* column = new QVBoxLayout(contents);
  const std::string folder = SharedMapFolder(state.mapPath());
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    const ChunkFields& fields = chunks[i];
    Panel panel;
    panel.fields = fields;
    panel.picture = pictures[i];
    panel.sharedPath = SharedPathOf(fields, folder);
    panel.caption = new QLabel;
    panel.caption->setWordWrap(true);
    panel.caption->setTextFormat(Qt::PlainText);  // names from a map are text, never markup
    panel.image = new QLabel;
    panel.image->setTextFormat(Qt::PlainText);
    panel.choose = new QPushButton(Text("Choose " + SharedMapName(fields.rawOffset.location()) + "..."));
    panel.image->setAlignment(Qt::AlignCenter);
    panel.image->setMinimumHeight(64);
    panel.replace = new QPushButton(QStringLiteral("Replace..."));
    column->addWidget(panel.caption);
    column->addWidget(panel.image);
    column->addWidget(panel.choose);
    column->addWidget(panel.replace, 0, Qt::AlignHCenter);
    const std::size_t index = panels_.size();
    connect(panel.choose, &QPushButton::clicked, this, [this, index] { ChooseSharedMap(index); });
    connect(panel.replace, &QPushButton::clicked, this, [this, number = fields.number] { emit replaceRequested(number); });
    panels_.push_back(panel);
    Show(panels_.back(), state.mapBytes());
  }
  if (panels_.empty()) column->addWidget(new QLabel(QStringLiteral("This bitmap has no chunks.")));
  column->addStretch();
  scroll_->setWidget(contents);  // the bitmap shown before goes with its widget
  // Never narrower than a whole picture: the view does not scroll across.
  const QMargins margins = column->contentsMargins();
  scroll_->setMinimumWidth(kLargest + margins.left() + margins.right() + 2 * scroll_->frameWidth() +
                           scroll_->verticalScrollBar()->sizeHint().width());
}

void PreviewWindow::Reload(const MapState& state) {
  mapPath_ = state.mapPath();
  mapStamp_ = state.mapStamp();
  const auto chunks = ReadChunkTable(state.mapBytes(), state.tags.tagMetaOffsets[entry_], state.layout.metaMagic);
  const std::string folder = SharedMapFolder(state.mapPath());
  for (std::size_t i = 0; i < panels_.size() && i < chunks.size(); ++i) {
    Panel& panel = panels_[i];
    panel.fields = chunks[i];
    panel.picture = ReadChunkPicture(state.mapBytes(), chunks[i].offset);
    panel.sharedPath = SharedPathOf(panel.fields, folder);
    Show(panel, state.mapBytes());
  }
}

std::string PreviewWindow::SharedPathOf(const ChunkFields& fields, const std::string& folder) const {
  if (fields.rawOffset.internal()) return {};
  const RawLocation location = fields.rawOffset.location();
  return choices_.Chosen(mapPath_, location).value_or(SharedMapPath(folder, SharedMapName(location)));
}

void PreviewWindow::Show(Panel& panel, const ByteImage& mapBytes) {
  std::error_code ec;
  const bool found =
      panel.fields.rawOffset.internal() || std::filesystem::is_regular_file(PathFromUtf8(panel.sharedPath), ec);
  panel.caption->setText(Text("Reflexive number " + std::to_string(panel.fields.number) + ": " +
                              DescribePicture(panel.picture) + ", " + std::to_string(panel.fields.rawSize) +
                              " bytes " + WhereItLies(panel, found)));
  panel.caption->setToolTip(panel.caption->text());
  panel.choose->hide();
  // A label that wraps its text keeps the height of the text it held under a picture put in its
  // place: it wraps only while it holds a text.
  const auto showText = [&panel](const std::string& text) {
    panel.image->setPixmap({});
    panel.image->setWordWrap(true);
    panel.image->setText(Text(text));
  };
  if (!found) {
    showText("Its data lies in " + SharedMapName(panel.fields.rawOffset.location()) +
             ", which is not in the map's folder: choose it to see the picture.");
    panel.choose->show();
    return;
  }
  try {
    const ByteImage raw = ReadChunkRaw(mapBytes, mapStamp_, PictureDataOf(panel.picture, panel.fields, 0), panel.sharedPath);
    const QPixmap picture = Rendered(ChunkPreview(panel.picture, raw.bytes(), kLargest));
    panel.image->setWordWrap(false);
    panel.image->setPixmap(picture);
  } catch (...) {  // a refusal, too little memory, anything: the panel says so and the window stays
    showText(RefusalMessage(std::current_exception(), ""));
    // The shared map chosen may be the wrong one: the user can choose again.
    if (!panel.fields.rawOffset.internal()) panel.choose->show();
  }
}

void PreviewWindow::ChooseSharedMap(std::size_t index) {
  Panel& chosen = panels_[index];
  const QString file = prompter_.ChooseFile(
      this, QtFilter(SharedMapFilter(SharedMapName(chosen.fields.rawOffset.location()))), {});
  if (file.isEmpty()) return;
  // Every chunk whose data lies in that shared map is read from the file chosen, in this preview
  // and in those of the map's other bitmaps.
  const RawLocation location = chosen.fields.rawOffset.location();
  choices_.Choose(mapPath_, location, file.toStdString());
  const ByteImage noMap;  // only shared data is read now
  for (Panel& panel : panels_) {
    if (panel.fields.rawOffset.location() != location) continue;
    panel.sharedPath = file.toStdString();
    Show(panel, noMap);
  }
}

}  // namespace sablewren
