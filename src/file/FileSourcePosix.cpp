// A map file held open for reading its bytes as they are needed: pread.
#include "file/FileSource.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "file/FileReason.h"
#include "file/MapError.h"
#include "file/PosixFileIo.h"

namespace sablewren {

// Open checks the path, opens it and stamps the descriptor; the shared Read then calls ReadSome
// for bytes and Unchanged around them.
std::shared_ptr<const FileSource> FileSource::Open(const std::string& path) {
  // This comes before open, which would block on a pipe that has no writer.
  RequireRegularFile(path);
  std::shared_ptr<FileSource> source(new FileSource);
  source->path_ = path;
  source->native_ = ::open(PathFromUtf8(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (source->native_ < 0) ThrowCannotRead(path, FileReason(errno));
  source->stamp_ = StampOfDescriptor(static_cast<int>(source->native_));
  RequireMapLength(path, source->stamp_.size);
  return source;
}

FileSource::~FileSource() {
  if (native_ >= 0) ::close(static_cast<int>(native_));
}

std::int64_t FileSource::ReadSome(std::int64_t offset, std::uint8_t* into, std::int64_t count) const {
  for (;;) {
    const ssize_t got = ::pread(static_cast<int>(native_), into, static_cast<std::size_t>(count), static_cast<off_t>(offset));
    // A short count is passed on as it is, since Read loops for the rest.
    if (got >= 0) return got;
    if (errno != EINTR) ThrowCannotRead(path_, FileReason(errno));
  }
}

// The stamp is the descriptor's, so another file moved onto the path does not count as a change.
bool FileSource::Unchanged() const { return StampOfDescriptor(static_cast<int>(native_)) == stamp_; }

}  // namespace sablewren
