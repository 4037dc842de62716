// What the command line does before anything else, the same on every platform: its arguments in
// UTF-8, as the core takes every text and path, and its console showing UTF-8.
#pragma once

#include <string>
#include <vector>

namespace sablewren {

// The program's arguments as UTF-8. On Windows they are taken from the wide command line: the
// narrow argv is in the ANSI code page, which loses what it cannot show (the "ë" of a user named
// Zoë, under some code pages). Elsewhere they are argv as it is.
class Utf8Arguments {
 public:
  Utf8Arguments(int argc, char** argv);
  Utf8Arguments(const Utf8Arguments&) = delete;
  Utf8Arguments& operator=(const Utf8Arguments&) = delete;

  [[nodiscard]] int argc() const { return static_cast<int>(pointers_.size()) - 1; }
  [[nodiscard]] char** argv() { return pointers_.data(); }

 private:
  std::vector<std::string> texts_;
  std::vector<char*> pointers_;  // into texts_, then a null, as argv ends
};

// On Windows, the console shows what the program writes as UTF-8 (its code page is set back when
// the program ends, as the console is the user's); elsewhere the terminal does already.
void ShowUtf8OnConsole();

// Memory a batch frees (a picture's pixels, its PNG: a few MiB each) is kept for the next picture
// rather than given back to the system and faulted in afresh, which took a third of the time of
// `extract --all`. Blocks above 32 MiB are still mapped and returned on their own.
void KeepFreedMemoryForReuse();

}  // namespace sablewren
