// Qt's open dialog and message box for Form1.
#include "window/Prompter.h"

#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QStringList>

namespace sablewren {

// Each prompt builds its Qt widget on the stack, blocks in exec() until the user answers, and
// turns the result into a plain value, so nothing outlives the call. The dialog setup is a
// separate step that runs before exec(), and it takes its name filter in the form the filter
// conversion at the end produces.
void SetUpOpenDialog(QFileDialog& dialog, const QString& qtFilter, const QString& current) {
  // Set before the other properties, as Qt requires of this option.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  // Qt would show the pattern a second time after the description, which already names it.
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setNameFilter(qtFilter);
  if (!current.isEmpty()) dialog.selectFile(current);
}

QString QtPrompter::ChooseFile(QWidget* parent, const QString& qtFilter, const QString& current) {
  QFileDialog dialog(parent);
  SetUpOpenDialog(dialog, qtFilter, current);
  // The list is checked as well because constFirst() needs at least one element.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().constFirst();
}

MessageAnswer QtPrompter::Ask(QWidget* parent, const QString& text, MessageButtons buttons) {
  const bool yesNo = buttons == MessageButtons::YesNo;
  QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Sablewren"), text,
                  yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, parent);
  box.setTextFormat(Qt::PlainText);  // names from a map are text, never markup
  box.setDefaultButton(yesNo ? QMessageBox::Yes : QMessageBox::Ok);
  if (yesNo) box.setEscapeButton(QMessageBox::No);  // closing the box answers No
  const int pressed = box.exec();
  // An Ok box has one possible answer, so however it was closed the result is Ok.
  if (!yesNo) return MessageAnswer::Ok;
  return pressed == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
}

QString QtPrompter::ChooseAction(QWidget* parent, const QStringList& actions, const QPoint& at) {
  QMenu menu(parent);
  for (const QString& action : actions) menu.addAction(action);
  const QAction* chosen = menu.exec(at);
  // exec() returns null when the menu is dismissed without a choice.
  return chosen == nullptr ? QString() : chosen->text();
}

QString QtFilter(const std::string& filter) {
  const QStringList parts = QString::fromUtf8(filter).split(QLatin1Char('|'));
  QStringList entries;
  // Steps by pairs: "A|*.dds;*.png|B|*.tga" gives "A (*.dds *.png);;B (*.tga)". The pattern is
  // copied because replace() edits in place.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    entries << parts[i] + QStringLiteral(" (") + patterns.replace(QLatin1Char(';'), QLatin1Char(' ')) + QLatin1Char(')');
  }
  // An odd count leaves a last part without a pattern; it is kept unchanged unless empty.
  if (parts.size() % 2 == 1 && !parts.back().isEmpty()) entries << parts.back();
  return entries.join(QStringLiteral(";;"));
}

}  // namespace sablewren
