// The one table of the command line's verbs.
#include "CheckVerb.h"
#include "InternalizeVerb.h"
#include "ListVerb.h"
#include "ResignVerb.h"
#include "Verb.h"

std::vector<std::unique_ptr<Verb>> MakeVerbs() {
  std::vector<std::unique_ptr<Verb>> verbs;
  verbs.push_back(std::make_unique<ListVerb>());
  verbs.push_back(std::make_unique<InternalizeVerb>());
  verbs.push_back(std::make_unique<ResignVerb>());
  verbs.push_back(std::make_unique<CheckVerb>());
  return verbs;
}
