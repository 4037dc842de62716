// List1: reports the user's selections only.
#include "List1Box.h"

#include <QKeyEvent>
#include <QMouseEvent>

List1Box::List1Box(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSortingEnabled(true);
}

void List1Box::mousePressEvent(QMouseEvent* event) {
  QListWidget::mousePressEvent(event);
  const QListWidgetItem* item = itemAt(event->position().toPoint());
  if (event->button() == Qt::LeftButton && item != nullptr && item->isSelected()) emit userSelected();
}

void List1Box::keyPressEvent(QKeyEvent* event) {
  const QListWidgetItem* before = currentItem();
  QListWidget::keyPressEvent(event);
  if (currentItem() != before && currentItem() != nullptr && currentItem()->isSelected()) emit userSelected();
}
