// sablewren: the window.
#include <QApplication>
#include <QIcon>

#include "Form1.h"
#include "Version.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Sablewren"));
  QApplication::setApplicationVersion(QString::fromLatin1(kSablewrenVersion));
  Form1 form;
  QApplication::setWindowIcon(form.windowIcon());
  form.Load();
  form.show();
  return QApplication::exec();
}
