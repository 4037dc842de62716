// A fresh folder for one test's files.
#include "TempFolder.h"

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>

namespace sablewren {

// Tries up to 100 random names under the system's temporary folder and keeps the first that it
// creates itself.
TempFolder::TempFolder() {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = std::filesystem::temp_directory_path() / ("sablewren-test-" + std::to_string(random()));
    // False when the folder exists already, so a folder of another run is not taken over and a new
    // name is tried; other failures throw.
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("could not make a temporary folder");
}

TempFolder::~TempFolder() {
  std::error_code ec;
  // Tests may leave a folder without write permission behind; give it back first.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
  // The overload with an error code does not throw for a file system error, which in a destructor
  // would end the program.
  std::filesystem::remove_all(path_, ec);
}

std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("could not read " + path.string());
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteWholeFile(const std::filesystem::path& path, const std::string& bytes) {
  // Binary mode keeps line ends as given, and trunc drops the old content of an existing file.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("could not write " + path.string());
}

}  // namespace sablewren
