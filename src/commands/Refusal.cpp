// What the user is told when a command fails.
#include "commands/Refusal.h"

#include <new>
#include <stdexcept>

#include "file/MapError.h"

namespace sablewren {

std::string RefusalMessage(const std::exception_ptr& error, const std::string& unchanged) {
  const std::string after = unchanged.empty() ? "" : " " + unchanged;
  try {
    std::rethrow_exception(error);
  } catch (const MapError& e) {
    return e.saysWhatStays() ? std::string(e.what()) : std::string(e.what()) + after;
  } catch (const std::bad_alloc&) {
    return "There is not enough memory for this." + after;
  } catch (const std::exception& e) {
    // A fault of the program itself; the image was restored on the way out.
    return std::string("An unexpected error stopped the command: ") + e.what() + "." + after;
  } catch (...) {
    return "An unexpected error stopped the command." + after;
  }
}

}  // namespace sablewren
