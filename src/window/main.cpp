// sablewren: the window.
#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QIcon>

#include <cstdio>

#include "window/Form1.h"
#include "Version.h"

using namespace sablewren;

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("sablewren"));
  QApplication::setApplicationVersion(QString::fromLatin1(kSablewrenVersion));
  QCommandLineParser arguments;
  arguments.setApplicationDescription(
      QStringLiteral("Copies the raw data of Halo 2 bitmaps out of the shared maps into a map."));
  arguments.addHelpOption();
  arguments.addVersionOption();
  arguments.addPositionalArgument(QStringLiteral("MAP"), QStringLiteral("A Halo 2 map to open at start."),
                                  QStringLiteral("[MAP]"));
  arguments.process(app);

  Form1 form;
  QApplication::setWindowIcon(form.windowIcon());
  form.Load();
  form.show();
  if (!arguments.positionalArguments().isEmpty()) {
    form.OpenAtStart(QFileInfo(arguments.positionalArguments().constFirst()).absoluteFilePath());
  }
  return QApplication::exec();
}
