// The file dialogs and message boxes Form1 shows, behind one seam: the program uses Qt's, the
// window tests answer through their own, never racing a modal loop.
#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>

#include "form/WindowOperations.h"

class QFileDialog;
class QWidget;

namespace sablewren {

class Prompter {
 public:
  virtual ~Prompter() = default;
  // The chosen file's full path; an empty text when the user cancels. `current` is the file the
  // dialog holds from its last choice, shown selected.
  virtual QString ChooseFile(QWidget* parent, const QString& qtFilter, const QString& current) = 0;
  // Modal, titled "Sablewren", no icon; the first button is the default.
  virtual MessageAnswer Ask(QWidget* parent, const QString& text, MessageButtons buttons) = 0;
  // A context menu of `actions` at the screen point `at`; the one chosen, or empty.
  virtual QString ChooseAction(QWidget* parent, const QStringList& actions, const QPoint& at) = 0;
};

// Qt's own open dialog (not the platform's) and message box.
class QtPrompter : public Prompter {
 public:
  QString ChooseFile(QWidget* parent, const QString& qtFilter, const QString& current) override;
  MessageAnswer Ask(QWidget* parent, const QString& text, MessageButtons buttons) override;
  QString ChooseAction(QWidget* parent, const QStringList& actions, const QPoint& at) override;
};

// Qt's own open dialog set up as CMD1 and CMD2 are: an existing file, the filter (its line reads
// as the description alone), the file it holds shown selected.
void SetUpOpenDialog(QFileDialog& dialog, const QString& qtFilter, const QString& current);

// "Halo 2 Map(*.map)|*.map" (description|pattern, pairs) in Qt's form "Halo 2 Map(*.map) (*.map)":
// Qt takes the patterns from the last parentheses, so the pattern must come last; several
// patterns ("*.dds;*.png") are parted by spaces there.
[[nodiscard]] QString QtFilter(const std::string& filter);

}  // namespace sablewren
