// A map file held open for reading its bytes as they are needed: pread.
#include "file/FileSource.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "file/FileReason.h"
#include "file/MapError.h"
#include "file/PosixFileIo.h"

namespace sablewren {

std::shared_ptr<const FileSource> FileSource::Open(const std::string& path) {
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

void FileSource::Read(std::int64_t offset, std::uint8_t* into, std::int64_t count) const {
  // Checked before and after: bytes read while another program wrote the file are never used.
  auto requireUnchanged = [this] {
    if (!(StampOfDescriptor(static_cast<int>(native_)) == stamp_)) throw MapChangedOnDisk();
  };
  requireUnchanged();
  while (count > 0) {
    const ssize_t got = ::pread(static_cast<int>(native_), into, static_cast<std::size_t>(count), static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ThrowCannotRead(path_, FileReason(errno));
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

bool FileSource::Unchanged() const { return StampOfDescriptor(static_cast<int>(native_)) == stamp_; }

}  // namespace sablewren
