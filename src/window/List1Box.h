// List1: a sorted single-selection list that reports every change of its selected entry the user
// makes (a click, also on the entry already selected, a drag, a right-click, a move with the
// keyboard), never the program's own filling and clearing. As in the platform's list box, an
// entry once selected cannot be deselected by the user.
#pragma once

#include <QListWidget>

namespace sablewren {

class List1Box : public QListWidget {
  Q_OBJECT

 public:
  explicit List1Box(QWidget* parent);

  // The program's own changes, which raise no click.
  void ClearEntries();
  void AddEntry(const QString& text);

 signals:
  void userSelected();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  [[nodiscard]] QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                                     const QEvent* event) const override;

 private:
  void SelectionChanged();

  bool filling_ = false;
  bool changed_ = false;  // the selection changed during the event being handled
};

}  // namespace sablewren
