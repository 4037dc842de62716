// List1: reports the user's selections only.
#include "window/List1Box.h"

#include <QMouseEvent>

#include <string>

#include "form/List1Order.h"

namespace sablewren {

List1Box::List1Box(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSortingEnabled(true);
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &List1Box::SelectionChanged);
}

void List1Box::ClearEntries() {
  filling_ = true;
  clear();
  filling_ = false;
}

namespace {

// An entry of List1, sorted by the boundary's one rule (its UTF-8 kept, so that sorting a large
// list converts each text once).
class List1Entry : public QListWidgetItem {
 public:
  explicit List1Entry(const QString& text) : QListWidgetItem(text), utf8_(text.toStdString()) {}
  bool operator<(const QListWidgetItem& other) const override {
    const auto* entry = dynamic_cast<const List1Entry*>(&other);
    return List1Before(utf8_, entry != nullptr ? entry->utf8_ : other.text().toStdString());
  }

 private:
  std::string utf8_;
};

}  // namespace

void List1Box::AddEntry(const QString& text) {
  filling_ = true;
  addItem(new List1Entry(text));
  filling_ = false;
}

void List1Box::SelectionChanged() {
  changed_ = true;
  if (!filling_ && !selectedItems().isEmpty()) emit userSelected();
}

void List1Box::mousePressEvent(QMouseEvent* event) {
  changed_ = false;
  QListWidget::mousePressEvent(event);
  // A click on the entry already selected changes nothing, and is a click all the same.
  const QListWidgetItem* item = itemAt(event->position().toPoint());
  if (!changed_ && event->button() == Qt::LeftButton && item != nullptr && item->isSelected()) emit userSelected();
}

QItemSelectionModel::SelectionFlags List1Box::selectionCommand(const QModelIndex& index, const QEvent* event) const {
  // Ctrl+click or ctrl+space on the selected entry, or a click beside the entries, would leave
  // none selected: the entry under the cursor is selected instead, or nothing changes.
  if (!index.isValid()) return QItemSelectionModel::NoUpdate;
  const QItemSelectionModel::SelectionFlags command = QListWidget::selectionCommand(index, event);
  if (command == QItemSelectionModel::NoUpdate) return command;
  return QItemSelectionModel::ClearAndSelect;
}

}  // namespace sablewren
