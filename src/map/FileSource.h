// A map file held open so that its bytes can be read as they are needed, rather than all at once:
// each read checks that the file is still of the size and modification time it had when opened,
// so bytes of another version are never mixed in, and a file that shrank is a refusal, never a
// crash.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "FileStamp.h"

namespace sablewren {

class FileSource {
 public:
  // Opens the file; a missing, unreadable, empty or non-regular file, and one longer than a map
  // can be (4 GiB), is a MapError naming the path and the reason.
  [[nodiscard]] static std::shared_ptr<const FileSource> Open(const std::string& path);
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;
  ~FileSource();

  [[nodiscard]] const std::string& path() const { return path_; }
  [[nodiscard]] std::int64_t length() const { return stamp_.size; }
  [[nodiscard]] const FileStamp& stamp() const { return stamp_; }

  // Bytes [offset, offset + count), which lie inside the file's length. MapChangedOnDisk when the
  // file changed since it was opened (checked before and after the read), MapError when it cannot
  // be read or holds fewer bytes than its size says.
  void Read(std::int64_t offset, std::uint8_t* into, std::int64_t count) const;

#ifdef _WIN32
  [[nodiscard]] void* handle() const { return handle_; }
#else
  [[nodiscard]] int descriptor() const { return fd_; }
#endif

 private:
  FileSource() = default;

  std::string path_;
  FileStamp stamp_;
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
};

}  // namespace sablewren
