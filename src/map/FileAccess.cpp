// Whole-file reading and writing of the map and shared map images.
#include "FileAccess.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>

#include "AtomicFile.h"
#include "FileReason.h"
#include "MapError.h"

namespace fs = std::filesystem;

namespace {

[[noreturn]] void CannotRead(const std::string& path, const std::string& reason) {
  throw MapError("Could not read " + Quoted(path) + ": " + reason + ".");
}

}  // namespace

ByteImage LoadFileBytes(const std::string& path, std::optional<std::int64_t> length) {
  const fs::path file = PathFromUtf8(path);
  std::error_code ec;
  const fs::file_status status = fs::status(file, ec);
  if (ec || !fs::exists(status)) CannotRead(path, FileReason(ec ? ec.value() : ENOENT));
  if (fs::is_directory(status)) CannotRead(path, "it is a directory");
  if (!fs::is_regular_file(status)) CannotRead(path, "it is not a regular file");
  const std::uintmax_t fileLength = fs::file_size(file, ec);
  if (ec) CannotRead(path, FileReason(ec.value()));
  if (fileLength == 0) CannotRead(path, "it is empty");

  std::ifstream in(file, std::ios::binary);
  if (!in) CannotRead(path, FileReason(errno));
  const std::uintmax_t size = length ? static_cast<std::uintmax_t>(*length) : fileLength;
  ByteImage bytes;
  try {
    bytes = ByteImage(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    CannotRead(path, "there is not enough memory to hold its " + std::to_string(size) + " bytes");
  }
  const std::uintmax_t wanted = std::min(size, fileLength);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(wanted));
  if (static_cast<std::uintmax_t>(in.gcount()) != wanted) CannotRead(path, "it could not be read to its end");
  return bytes;
}

void SaveFileBytes(const std::string& path, const ByteImage& bytes) {
  WriteFileAtomically(PathFromUtf8(path), bytes.bytes(), ExistingTarget::KeepTail, path);
}
