// A map file held open for reading its bytes as they are needed: what both platforms share, and
// the checks before any file is opened for reading.
#include "file/FileSource.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "file/FileReason.h"
#include "file/MapError.h"

namespace sablewren {

namespace fs = std::filesystem;

namespace {

// A map's offsets and its header's file size are 32-bit: a longer file cannot be one, and is
// refused before an image of its length is reserved.
constexpr std::int64_t kLongestMap = (std::int64_t{1} << 32) - 1;

}  // namespace

void ThrowCannotRead(const std::string& path, const std::string& reason) {
  throw MapError("Could not read " + Quoted(path) + ": " + reason + ".");
}

void RequireRegularFile(const std::string& path) {
  std::error_code ec;
  const fs::file_status status = fs::status(PathFromUtf8(path), ec);
  if (ec || !fs::exists(status)) ThrowCannotRead(path, FileReason(ec ? ec.value() : ENOENT));
  if (fs::is_directory(status)) ThrowCannotRead(path, "it is a directory");
  if (!fs::is_regular_file(status)) ThrowCannotRead(path, "it is not a regular file");
}

void FileSource::RequireMapLength(const std::string& path, std::int64_t length) {
  if (length == 0) ThrowCannotRead(path, "it is empty");
  if (length > kLongestMap) {
    throw MapError(Quoted(path) + " is " + std::to_string(length) +
                   " bytes long, more than the 4 GiB that a map's 32-bit offsets can reach: it is not a Halo 2 map.");
  }
}

void FileSource::Read(std::int64_t offset, std::uint8_t* into, std::int64_t count) const {
  // Checked before and after: bytes read while another program wrote the file are never used.
  auto requireUnchanged = [this] {
    if (!Unchanged()) throw MapChangedOnDisk();
  };
  requireUnchanged();
  while (count > 0) {
    const std::int64_t got = ReadSome(offset, into, count);
    if (got == 0) {
      requireUnchanged();  // shorter than it was: written over meanwhile
      ThrowEndedEarly(offset);
    }
    into += got;
    offset += got;
    count -= got;
  }
  requireUnchanged();
}

void FileSource::ThrowEndedEarly(std::int64_t offset) const {
  ThrowCannotRead(path_, "it could not be read whole (its size says " + std::to_string(stamp_.size) +
                             " bytes, but its data ends at byte " + std::to_string(offset) +
                             "): it is not a regular file's data");
}

}  // namespace sablewren
