// The message of the MapError that a piece of code throws, for tests that check what users read.
#pragma once

#include <functional>
#include <string>

#include "file/MapError.h"

namespace sablewren {

// "no MapError" when the code throws none.
inline std::string MapErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const MapError& e) {
    return e.what();
  }
  return "no MapError";
}

}  // namespace sablewren
