// List1: a sorted single-selection list that reports the user's selections only (a click on an
// entry, also on the one already selected, or a move with the keyboard), never the program's.
#pragma once

#include <QListWidget>

class List1Box : public QListWidget {
  Q_OBJECT

 public:
  explicit List1Box(QWidget* parent);

 signals:
  void userSelected();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};
