// How a command ended, for the front-ends that report it (the command line's exit status).
#pragma once

namespace sablewren {

enum class CommandOutcome {
  Done,             // the command did its work
  NothingChanged,   // cancelled, or nothing to do
  AlreadyInternal,  // "Bitmap Is Already Internal."
  Declined,         // the proper method's question answered No
  Refused           // a MapError was shown; nothing was changed
};

}  // namespace sablewren
