// sablewren-cli: the command line over the same core as the window.
// Exit status 0 when done, 1 when refused (the map untouched), 2 for malformed arguments.
#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdio>
#include <string>

#include "file/FileReason.h"
#include "cli/Terminal.h"
#include "cli/TerminalText.h"
#include "cli/UsageText.h"
#include "cli/ProgramStart.h"
#include "commands/Refusal.h"
#include "cli/Verb.h"
#include "Version.h"

using namespace sablewren;

namespace {

// Where the help of what was typed is: the verb's, once a verb is given.
std::string HelpPointer(const CLI::App& app) {
  std::string command = "sablewren-cli";
  for (const CLI::App* verb : app.get_subcommands()) command += " " + verb->get_name();
  return "Run '" + command + " --help' for help.\n";
}

// A usage error is its one line and where the help is: the whole help after it buries the line.
// With no arguments at all nothing was mistyped, and the whole help is what is wanted.
std::string UsageFailure(const CLI::App* app, const CLI::Error& e, bool noArguments) {
  if (noArguments) return app->help();
  return UsageText(*app, e) + "\n" + HelpPointer(*app);
}

// A first argument that is neither an option nor a verb: say so, and which verb was meant.
bool RefuseUnknownVerb(int argc, char** argv, const std::vector<std::unique_ptr<Verb>>& verbs, const CLI::App& app) {
  if (argc < 2 || argv[1][0] == '-') return false;
  const std::string typed = argv[1];
  for (const auto& verb : verbs) {
    if (typed == verb->Name()) return false;
  }
  const std::string nearest = NearestVerb(typed, verbs);
  std::string message = "sablewren-cli: \"" + typed + "\" is not a verb";
  message += nearest.empty() ? "." : "; did you mean \"" + nearest + "\"?";
  PrintLine(stderr, message);
  std::fputs(HelpPointer(app).c_str(), stderr);
  return true;
}

// Standard output that could not be written is a failure, as for the standard tools: the lines
// a script reads are missing. A map that was saved says so, since it did change.
// `stays` says what became of the map, if anything.
int CheckOutput(int status, const std::string& stays) {
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  const int error = errno;
  if (flushed && !std::ferror(stdout)) return status;
  const std::string reason = !flushed && error != 0 ? FileReason(error) : "a write to it failed";
  PrintLine(stderr, "Could not write the output: " + reason + "." + (stays.empty() ? "" : " " + stays));
  return kExitRefused;
}

int CheckOutput(int status, const Verb& verb) {
  return CheckOutput(status, verb.SavedTheMap() ? "The map was changed and saved all the same." : verb.Unchanged());
}

}  // namespace

int main(int systemArgc, char** systemArgv) {
  ShowUtf8OnConsole();
  BufferUnlessTerminal(stdout);
  KeepFreedMemoryForReuse();
  Utf8Arguments arguments(systemArgc, systemArgv);
  const int argc = arguments.argc();
  char** argv = arguments.argv();
  const std::string version = std::string("sablewren-cli ") + kSablewrenVersion;
  CLI::App app{"Sablewren: copies the raw data of Halo 2 bitmaps out of the shared maps into a map.",
               "sablewren-cli"};
  app.set_version_flag("--version", version);
  // Options are --name on every platform: on Windows, /tmp/a.map or /backup is a path.
  app.allow_windows_style_options(false);
  app.require_subcommand(1);
  app.failure_message([noArguments = argc < 2](const CLI::App* parsed, const CLI::Error& e) {
    return UsageFailure(parsed, e, noArguments);
  });
  auto verbs = MakeVerbs();
  Verb* chosen = nullptr;
  for (auto& verb : verbs) {
    CLI::App* command = app.add_subcommand(verb->Name(), verb->Summary());
    command->set_version_flag("--version", version);  // also after a verb, with no map to name
    verb->Define(*command);
    command->callback([&chosen, v = verb.get()] {
      v->Validate();
      chosen = v;
    });
  }
  if (RefuseUnknownVerb(argc, argv, verbs, app)) return kExitUsage;

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int status = app.exit(e);  // prints the help, the version or the error with the usage
    return status == 0 ? CheckOutput(kExitDone, std::string()) : kExitUsage;
  }

  // Every verb runs inside this one envelope: any failure is a message on stderr and exit status 1.
  int status = kExitRefused;
  try {
    status = chosen->Run();
  } catch (...) {
    PrintLine(stderr, RefusalMessage(std::current_exception(), chosen->Unchanged()));
  }
  return CheckOutput(status, *chosen);
}
