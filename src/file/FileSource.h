// A map file held open so that its bytes can be read as they are needed, rather than all at once:
// each read checks that the file is still of the size and modification time it had when opened,
// so bytes of another version are never mixed in, and a file that shrank is a refusal, never a
// crash.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "file/FileStamp.h"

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

  // Whether the file is still of the stamp it had when opened.
  [[nodiscard]] bool Unchanged() const;

  // Bytes [offset, offset + count), which lie inside the file's length. MapChangedOnDisk when the
  // file changed since it was opened (checked before and after the read), MapError when it cannot
  // be read or holds fewer bytes than its size says.
  void Read(std::int64_t offset, std::uint8_t* into, std::int64_t count) const;

 private:
  FileSource() = default;

  // Up to `count` bytes at `offset` (0 at the file's end); MapError when the read fails.
  [[nodiscard]] std::int64_t ReadSome(std::int64_t offset, std::uint8_t* into, std::int64_t count) const;
  // A file longer than a map can be is refused as one; the empty file too.
  static void RequireMapLength(const std::string& path, std::int64_t length);
  // The file gave no more bytes at `offset` though it did not change: it holds fewer bytes than
  // its size says (a file of /proc or /sys, say), so it cannot be read whole.
  [[noreturn]] void ThrowEndedEarly(std::int64_t offset) const;

  std::string path_;
  FileStamp stamp_;
  std::intptr_t native_ = -1;  // the descriptor, or the Windows handle
};

// The checks before a file is opened for reading: it exists and is a regular file (MapError
// naming the path and the reason otherwise).
void RequireRegularFile(const std::string& path);

// "Could not read "<path>": <reason>."
[[noreturn]] void ThrowCannotRead(const std::string& path, const std::string& reason);

}  // namespace sablewren
