// sablewren: the window.
#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QIcon>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "window/Form1.h"
#include "Version.h"

using namespace sablewren;

namespace {

// The window's arguments: the help, the version and a map to open at start.
void DescribeArguments(QCommandLineParser& arguments) {
  arguments.setApplicationDescription(
      QStringLiteral("Copies the raw data of Halo 2 bitmaps out of the shared maps into a map."));
  arguments.addHelpOption();
  arguments.addVersionOption();
  arguments.addPositionalArgument(QStringLiteral("MAP"), QStringLiteral("A Halo 2 map to open at start."),
                                  QStringLiteral("[MAP]"));
}

// --help and --version need no window, so they are answered before the window system starts: they
// work without a display. Everything else waits for the window's application, which first takes
// Qt's own options (-platform, ...) out of the arguments; so does --help-all, which lists them.
void AnswerWithoutWindow(int argc, char** argv) {
  QStringList given;
  for (int i = 0; i < argc; ++i) given << QString::fromLocal8Bit(argv[i]);
  QCommandLineParser arguments;
  DescribeArguments(arguments);
  if (!arguments.parse(given)) return;  // a mistake, or one of Qt's options: the window's parser tells
  const bool version = arguments.isSet(QStringLiteral("version"));
  if (!version && !arguments.isSet(QStringLiteral("help"))) return;
  QCoreApplication core(argc, argv);  // the help's usage line names the program as it was started
  if (version) arguments.showVersion();  // before the help, as the window's parser takes them
  arguments.showHelp();
}

// Qt ends a program whose window system cannot start (no display to connect to) with a fatal
// message and abort(). While the window's application starts, its messages are held: a start that
// fails is said in the program's words, with an exit status of 1; one that succeeds passes them on.
struct HeldMessage {
  QtMsgType type;
  QByteArray category;
  QString text;
};
std::vector<HeldMessage> heldMessages;
QtMessageHandler passOn = nullptr;

void HoldWhileTheWindowStarts(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type != QtFatalMsg) {
    heldMessages.push_back({type, QByteArray(context.category), text});
    return;
  }
  bool noDisplay = false;
  for (const HeldMessage& m : heldMessages) {
    noDisplay = noDisplay || m.text.contains(QStringLiteral("could not connect to display")) ||
                m.text.contains(QStringLiteral("Failed to create wl_display"));
  }
  if (noDisplay) {
    std::fputs("sablewren: no display was found, so the window cannot open. sablewren-cli does the same work without "
               "one (sablewren-cli --help lists its verbs).\n",
               stderr);
  } else {
    for (const HeldMessage& m : heldMessages) std::fprintf(stderr, "%s\n", m.text.toLocal8Bit().constData());
    std::fprintf(stderr, "%s\nsablewren: the window could not start. sablewren-cli does the same work without one.\n",
                 text.toLocal8Bit().constData());
  }
  std::fflush(stderr);
  std::_Exit(1);
}

void PassOnHeldMessages() {
  qInstallMessageHandler(passOn);
  for (const HeldMessage& m : std::exchange(heldMessages, {})) {
    passOn(m.type, QMessageLogContext(nullptr, 0, nullptr, m.category.constData()), m.text);
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication::setApplicationName(QStringLiteral("sablewren"));
  QCoreApplication::setApplicationVersion(QString::fromLatin1(kSablewrenVersion));
  AnswerWithoutWindow(argc, argv);

  passOn = qInstallMessageHandler(HoldWhileTheWindowStarts);
  QApplication app(argc, argv);
  PassOnHeldMessages();
  QCommandLineParser arguments;
  DescribeArguments(arguments);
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
