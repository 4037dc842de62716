// sablewren-cli: the command line over the same core as the window.
// Exit status 0 when done, 1 when refused (the map untouched), 2 for malformed arguments.
#include <CLI/CLI.hpp>

#include <cstdio>

#include "Refusal.h"
#include "Verb.h"
#include "Version.h"

using namespace sablewren;

int main(int argc, char** argv) {
  CLI::App app{"Sablewren: copies the raw data of Halo 2 bitmaps out of the shared maps into a map.",
               "sablewren-cli"};
  app.set_version_flag("--version", std::string("sablewren-cli ") + kSablewrenVersion);
  app.require_subcommand(1);
  app.failure_message(CLI::FailureMessage::help);
  auto verbs = MakeVerbs();
  Verb* chosen = nullptr;
  for (auto& verb : verbs) {
    CLI::App* command = app.add_subcommand(verb->Name(), verb->Summary());
    verb->Define(*command);
    command->callback([&chosen, v = verb.get()] {
      v->Validate();
      chosen = v;
    });
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int status = app.exit(e);  // prints the help, the version or the error with the usage
    return status == 0 ? kExitDone : kExitUsage;
  }

  // Every verb runs inside this one envelope: any failure is a message on stderr and exit status 1.
  try {
    return chosen->Run();
  } catch (...) {
    std::fprintf(stderr, "%s\n", RefusalMessage(std::current_exception()).c_str());
    return kExitRefused;
  }
}
