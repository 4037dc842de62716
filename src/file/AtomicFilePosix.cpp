// Replacing a file atomically on POSIX systems: rename over the target, fsync of the file and of
// its folder; owner, extended attributes and mode carried over.
#include "file/AtomicFile.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/file.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/xattr.h>
#endif

#include "file/AtomicFileParts.h"
#include "file/FileReason.h"
#include "file/PosixFileIo.h"
#include "file/SyncWay.h"
#include "file/MapError.h"

namespace fs = std::filesystem;

namespace sablewren {

using namespace atomic_file;

namespace {

class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  [[nodiscard]] int get() const { return fd_; }
  // The descriptor, no longer closed by this.
  [[nodiscard]] int Release() { return std::exchange(fd_, -1); }
  // Close and report: a deferred write error can surface only here.
  [[nodiscard]] int Close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  int fd_ = -1;
};

// A temporary file is held under an exclusive lock (flock) from the moment it is made until it
// is renamed into place or removed, so a leftover is told from a live one by its lock alone: a
// process killed at any point leaves its file unlocked, whatever its PID was or is now (in a PID
// namespace every run is PID 1).
bool LockedForUs(int fd, const fs::path& path) {
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return false;
  // A sweeper may have taken the file for a leftover between its making and the lock.
  struct stat held {}, named {};
  return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

}  // namespace

// Temporary files left in `folder` by saves that were killed before they could remove them (of
// the target, of a backup, of any file saved there): those nobody holds locked.
void atomic_file::RemoveStaleTemps(const fs::path& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (!TempFilePid(name)) continue;
    const fs::path path = folder / name;
    Descriptor candidate(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (candidate.get() < 0 || ::fstat(candidate.get(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (LockedForUs(candidate.get(), path)) ::unlink(path.c_str());  // unlocked: nobody writes it
  }
  ::closedir(dir);
}

namespace {


// A temporary file made anew in `folder`, open for reading and writing, and locked through a
// second descriptor (`lock`), so that the first can be closed to report deferred write errors
// while the lock stays until the file is renamed into place. A name that is taken (a leftover, or
// a file made meanwhile) is passed over for the next. -1 with errno set when none can be made.
int MakeTemp(const fs::path& folder, const std::string& prefix, mode_t mode, fs::path& made, int& lock) {
  constexpr int kTries = 100;
  for (int i = 0; i < kTries; ++i) {
    made = TempPath(folder, prefix, static_cast<unsigned long>(::getpid()));
    const int fd = ::open(made.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return -1;
    lock = ::open(made.c_str(), O_RDONLY | O_CLOEXEC);
    if (lock >= 0 && LockedForUs(lock, made)) return fd;
    if (lock >= 0) ::close(lock);
    ::close(fd);  // swept away before it was locked: another name
  }
  errno = EEXIST;
  return -1;
}

void SyncFolder(const fs::path& folder) {
  Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) (void)::fsync(dir.get());  // some file systems cannot sync a folder
}

// Why `old` cannot be replaced: what protects it, or what a rename would lose. Empty when
// nothing stands in the way.
std::string WhyNotReplaceable(const struct stat& old, const fs::path& target) {
  if (S_ISDIR(old.st_mode)) return "it is a directory";
  if (!S_ISREG(old.st_mode)) return "it is not a regular file";
  if (IsWriteProtected(target)) return "the file is read-only";
  if (old.st_nlink > 1) return HardLinksReason(static_cast<unsigned long long>(old.st_nlink - 1));
  return "";
}

std::string OwnerReason(const struct stat& old) {
  return "saving it by rename would change who owns it (it belongs to user " + std::to_string(old.st_uid) +
         " and group " + std::to_string(old.st_gid) + ", which this user cannot give a new file)";
}

#if defined(__linux__)
// Copies every extended attribute of `from` (access control lists among them) to `to`. Returns
// what could not be kept, or empty.
std::string CopyExtendedAttributes(int from, int to) {
  const std::string unreadable = "its extended attributes could not be read (";
  std::vector<char> names;
  ssize_t size = 0;
  do {  // the list may grow between asking its size and reading it
    size = ::flistxattr(from, nullptr, 0);
    if (size < 0) return errno == ENOTSUP ? "" : unreadable + FileReason(errno) + ")";
    names.resize(static_cast<std::size_t>(size));
    if (size > 0) size = ::flistxattr(from, names.data(), names.size());
  } while (size < 0 && errno == ERANGE);
  if (size < 0) return unreadable + FileReason(errno) + ")";
  std::vector<char> value;
  std::vector<char> have;
  for (const char* name = names.data(); name < names.data() + size; name += std::strlen(name) + 1) {
    const std::string lost = std::string("its extended attribute ") + name + " could not be kept (";
    ssize_t length = ::fgetxattr(from, name, nullptr, 0);
    if (length >= 0) {
      value.resize(static_cast<std::size_t>(length));
      length = ::fgetxattr(from, name, value.data(), value.size());
    }
    if (length < 0) return lost + FileReason(errno) + ")";
    if (::fsetxattr(to, name, value.data(), static_cast<std::size_t>(length), 0) == 0) continue;
    const int error = errno;
    // A value the new file already carries (a security label it was given when made) is kept.
    have.resize(static_cast<std::size_t>(length) + 1);
    if (::fgetxattr(to, name, have.data(), have.size()) == length &&
        std::memcmp(have.data(), value.data(), static_cast<std::size_t>(length)) == 0) {
      continue;
    }
    return lost + FileReason(error) + ")";
  }
  return "";
}
#endif

// Gives the new file what `old` carries: owner and group first (a change of owner clears the
// setuid and setgid bits), then the extended attributes and access control lists, then the
// permission bits, which with an access control list also set its mask back to what it was.
// Returns what could not be kept, or empty.
std::string KeepMetadata(int out, const struct stat& old, [[maybe_unused]] const fs::path& target) {
  if (::fchown(out, old.st_uid, old.st_gid) != 0) return OwnerReason(old);
#if defined(__linux__)
  Descriptor in(::open(target.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) return "its extended attributes could not be read (" + FileReason(errno) + ")";
  const std::string lost = CopyExtendedAttributes(in.get(), out);
  if (!lost.empty()) return lost;
#endif
  if (::fchmod(out, old.st_mode & 07777) != 0) return FileReason(errno);
  return "";
}

}  // namespace

bool IsWriteProtected(const fs::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return false;
  if (::geteuid() == 0) return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
  // A read-only file system is not the file's protection: the save says so itself.
  return ::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES;
}

void ProbeReplace(const fs::path& targetPath, const std::string& shown) {
  const fs::path target = ResolveTarget(targetPath);
  struct stat old {};
  if (::stat(target.c_str(), &old) != 0) Fail(shown, FileReason(errno));
  const std::string why = WhyNotReplaceable(old, target);
  if (!why.empty()) Fail(shown, why);
  fs::path temp;
  int lock = -1;
  Descriptor probe(MakeTemp(target.parent_path(), TempPrefix(target), 0600, temp, lock));
  const Descriptor probeLock(lock);
  if (probe.get() < 0) Fail(shown, "no temporary file could be made in its folder (" + FileReason(errno) + ")");
  const bool ownerKept = ::fchown(probe.get(), old.st_uid, old.st_gid) == 0;
  ::unlink(temp.c_str());
  if (!ownerKept) Fail(shown, OwnerReason(old));
}

void ProbeNewFile(const fs::path& targetPath, const std::string& shown) {
  const fs::path target = ResolveTarget(targetPath);
  fs::path temp;
  int lock = -1;
  const Descriptor probe(MakeTemp(target.parent_path(), TempPrefix(target), 0600, temp, lock));
  const Descriptor probeLock(lock);
  if (probe.get() < 0) Fail(shown, "no temporary file could be made in its folder (" + FileReason(errno) + ")");
  ::unlink(temp.c_str());
}

namespace {

// What fills the temporary file `out` with the new content; false, with errno set, when a write
// failed; a reason of its own in `why` where errno does not say it.
using Fill = std::function<bool(int out, std::string& why)>;

// The steps every replacement shares: the checks, the temporary file, the content, the metadata,
// the fsync, the stamp checked as late as it can be, the rename (or link) and the folder's sync.
FileStamp Replace(const fs::path& targetPath, ExistingTarget mode, const std::string& shown, const FileStamp* expected,
                  const Fill& fill) {
  const fs::path target = ResolveTarget(targetPath);
  const fs::path folder = target.parent_path();
  const std::string prefix = TempPrefix(target);

  struct stat old {};
  const bool exists = ::stat(target.c_str(), &old) == 0;
  if (!exists && errno != ENOENT) Fail(shown, FileReason(errno));
  if (exists && mode == ExistingTarget::MustNotExist) Fail(shown, "the file already exists");
  if (exists) {
    const std::string why = WhyNotReplaceable(old, target);
    if (!why.empty()) Fail(shown, why);
  }
  if (expected) RequireStamp(target, *expected);

  RemoveStaleTemps(folder);
  fs::path temp;
  int lock = -1;
  Descriptor out(MakeTemp(folder, prefix, exists ? 0600 : 0666, temp, lock));
  const Descriptor held(lock);  // released when the file is in place or removed: on every way out
  if (out.get() < 0) Fail(shown, "no temporary file could be made in its folder (" + FileReason(errno) + ")");

  auto removeAndFail = [&](const std::string& reason) {
    ::unlink(temp.c_str());
    Fail(shown, reason);
  };
  auto failAndRemove = [&](int errnum) { removeAndFail(FileReason(errnum)); };
  std::string why;
  if (!fill(out.get(), why)) {
    if (!why.empty()) removeAndFail(why);
    failAndRemove(errno);
  }
  if (exists) {
    const std::string lost = KeepMetadata(out.get(), old, target);
    if (!lost.empty()) removeAndFail(lost);
  }
  if (::fsync(out.get()) != 0) failAndRemove(errno);
  const FileStamp made = StampOfDescriptor(out.get());
  if (out.Close() != 0) failAndRemove(errno);
  if (expected) {
    try {
      RequireStamp(target, *expected);  // once more, as late as it can be made
    } catch (const MapError&) {
      ::unlink(temp.c_str());
      throw;
    }
  }

  if (mode == ExistingTarget::MustNotExist) {
    // link() fails when the target appeared meanwhile, where rename() would replace it.
    if (::link(temp.c_str(), target.c_str()) != 0) failAndRemove(errno);
    ::unlink(temp.c_str());
  } else if (::rename(temp.c_str(), target.c_str()) != 0) {
    failAndRemove(errno);
  }
  SyncFolder(folder);
  return made;
}

bool WriteAllAt(int fd, const std::uint8_t* data, std::size_t size, off_t at) {
  while (size > 0) {
    const ssize_t written = ::pwrite(fd, data, std::min(size, kPiece), at);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return false;
    if (written == 0) {
      errno = EIO;
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
    at += written;
  }
  return true;
}

// Bytes [from, from + count) of `in` to `to` of `out` by reading and writing them.
bool CopyByReading(int out, off_t to, int in, off_t from, off_t count) {
  std::vector<std::uint8_t> buffer(std::min<off_t>(count, static_cast<off_t>(kPiece)));
  while (count > 0) {
    const ssize_t got = ::pread(in, buffer.data(), static_cast<std::size_t>(std::min<off_t>(count, buffer.size())), from);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;  // the old file ends here: the new one keeps what it has
    if (!WriteAllAt(out, buffer.data(), static_cast<std::size_t>(got), to)) return false;
    from += got;
    to += got;
    count -= got;
  }
  return true;
}

#if defined(__linux__)
// The same inside the kernel, where the file system clones what it can on its own; false with
// errno ENOSYS, EXDEV, EINVAL or EOPNOTSUPP where the kernel or file system cannot.
bool CopyInKernel(int out, off_t to, int in, off_t from, off_t count) {
  loff_t source = from;
  loff_t target = to;
  while (count > 0) {
    const ssize_t copied = ::copy_file_range(in, &source, out, &target, static_cast<std::size_t>(count), 0);
    if (copied < 0 && errno == EINTR) continue;
    if (copied < 0) return false;
    if (copied == 0) return true;  // the old file ends here
    count -= copied;
  }
  return true;
}

bool CannotInKernel(int error) { return error == ENOSYS || error == EXDEV || error == EINVAL || error == EOPNOTSUPP; }

// A clone of whole blocks shared between the files; false where the file system cannot.
bool CloneRange(int out, off_t to, int in, off_t from, off_t count) {
  file_clone_range range{};
  range.src_fd = in;
  range.src_offset = static_cast<std::uint64_t>(from);
  range.src_length = static_cast<std::uint64_t>(count);
  range.dest_offset = static_cast<std::uint64_t>(to);
  return ::ioctl(out, FICLONERANGE, &range) == 0;
}
#endif

// Copies [from, from + count) of `in` to `to` of `out` inside the kernel, else by reading and
// writing.
bool CopyBytes(int out, off_t to, int in, off_t from, off_t count) {
#if defined(__linux__)
  if (AllowedCopyWay() != CopyWay::User) {
    if (CopyInKernel(out, to, in, from, count)) return true;
    if (!CannotInKernel(errno)) return false;
  }
#endif
  return CopyByReading(out, to, in, from, count);
}

// Copies [from, from + count) of `in` to `to` of `out` the cheapest way allowed: where the two
// offsets lie the same distance from the file system's block boundaries (a shift by whole
// blocks, as the proper method's move by a multiple of the block size), the bytes up to the next
// boundary are copied and the rest cloned, if its length falls on the blocks or runs to the old
// file's end; else in the kernel, else by reading and writing.
// `block` is the target file system's block size.
bool CopyRange(int out, off_t to, int in, off_t from, off_t count, off_t inLength, [[maybe_unused]] off_t block) {
  if (count <= 0) return true;
#if defined(__linux__)
  if (AllowedCopyWay() == CopyWay::Clone) {
    if ((to - from) % block == 0) {
      const off_t head = std::min(count, (block - from % block) % block);
      const off_t rest = count - head;
      if (rest > 0 && (rest % block == 0 || from + count == inLength)) {
        if (CloneRange(out, to + head, in, from + head, rest)) return CopyBytes(out, to, in, from, head);
      }
    }
  }
#else
  (void)inLength;
#endif
  return CopyBytes(out, to, in, from, count);
}

// Starts the disk writing `count` bytes at `at` of `out` without waiting for it, so that the disk
// writes a large piece while the next is copied, not all at the final sync. A hint: where the
// system cannot, the sync writes it all.
void StartWriting(int out, off_t at, off_t count) {
#if defined(__linux__)
  constexpr off_t kWorthStarting = 1 << 20;
  if (count >= kWorthStarting) (void)::sync_file_range(out, at, count, SYNC_FILE_RANGE_WRITE);
#else
  (void)out, (void)at, (void)count;
#endif
}

// Bytes of a file read ahead of the pieces that take them: a piece whose bytes lie inside the
// window is served from memory. The window starts at what a piece asks, and grows (to kMost)
// while the pieces go on forward through the file, so that many small chunks that lie one after
// another in a shared map cost one read, and chunks spread over it one small read each.
class ReadWindow {
 public:
  // The bytes [from, from + count) into `into`; false with errno set when they cannot be read,
  // with EIO when the file ends before them (it changed: its stamp is checked after).
  bool Read(int fd, off_t from, std::size_t count, std::uint8_t* into) {
    const auto end = static_cast<off_t>(from + static_cast<off_t>(count));
    if (from < at_ || end > at_ + static_cast<off_t>(bytes_.size())) {
      const bool forward = !bytes_.empty() && from >= at_ && from < at_ + 2 * static_cast<off_t>(bytes_.size());
      wanted_ = forward ? std::min(2 * wanted_, kMost) : kFirst;
      bytes_.resize(std::max(count, wanted_));
      at_ = from;
      std::size_t got = 0;
      while (got < count) {  // what lies past the first `count` bytes is read only if it is there
        const ssize_t n = ::pread(fd, bytes_.data() + got, bytes_.size() - got, from + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || n == 0) {
          if (n == 0) errno = EIO;
          bytes_.clear();
          return false;
        }
        got += static_cast<std::size_t>(n);
      }
      bytes_.resize(got);
    }
    std::memcpy(into, bytes_.data() + (from - at_), count);
    return true;
  }

 private:
  static constexpr std::size_t kFirst = 16 << 10;
  static constexpr std::size_t kMost = 1 << 20;
  off_t at_ = 0;
  std::size_t wanted_ = kFirst;
  std::vector<std::uint8_t> bytes_;
};

// Writes a new content's pieces in order. Small pieces that follow one another in the new file
// (a batch's chunks, their padding, the pages of its changed fields) are gathered in memory and
// written with one call; a small copy's bytes are read through its file's window. A large piece
// is copied by the file system or the kernel (CopyRange) or written as it is. Every piece is
// written before any that comes after it in the list and lies elsewhere, so a later piece still
// wins over an earlier one.
class PieceWriter {
 public:
  explicit PieceWriter(int out) : out_(out) {
    struct stat st {};
    block_ = ::fstat(out, &st) == 0 && st.st_blksize > 0 ? st.st_blksize : 4096;
  }

  [[nodiscard]] off_t block() const { return block_; }

  // `count` bytes at `to` from memory.
  bool Write(off_t to, const std::uint8_t* bytes, std::size_t count) {
    if (count >= kSmall) return Flush() && WriteAllAt(out_, bytes, count, to) && Started(to, static_cast<off_t>(count));
    std::uint8_t* into = Room(to, count);
    if (into == nullptr) return false;
    std::memcpy(into, bytes, count);
    return true;
  }

  // `count` bytes at `to` from the file `in` (of `inLength` bytes) at `from`, read through `window`.
  bool Copy(off_t to, int in, off_t from, off_t count, off_t inLength, ReadWindow& window) {
    if (count <= 0) return true;
    if (count >= static_cast<off_t>(kSmall)) {
      return Flush() && CopyRange(out_, to, in, from, count, inLength, block_) && Started(to, count);
    }
    std::uint8_t* into = Room(to, static_cast<std::size_t>(count));
    return into != nullptr && window.Read(in, from, static_cast<std::size_t>(count), into);
  }

  // Writes what is gathered.
  bool Flush() {
    if (run_.empty()) return true;
    const bool written = WriteAllAt(out_, run_.data(), run_.size(), runAt_) && Started(runAt_, static_cast<off_t>(run_.size()));
    run_.clear();
    return written;
  }

 private:
  static constexpr std::size_t kSmall = 64 << 10;   // a piece below this is gathered
  static constexpr std::size_t kGathered = 1 << 20;  // written once this much is gathered

  // Space for `count` bytes at `to` at the end of what is gathered, which is written first when
  // the new bytes do not follow it or it is full.
  std::uint8_t* Room(off_t to, std::size_t count) {
    if (!run_.empty() && (to != runAt_ + static_cast<off_t>(run_.size()) || run_.size() + count > kGathered)) {
      if (!Flush()) return nullptr;
    }
    if (run_.empty()) runAt_ = to;
    run_.resize(run_.size() + count);
    return run_.data() + run_.size() - count;
  }

  bool Started(off_t at, off_t count) {
    StartWriting(out_, at, count);
    return true;
  }

  int out_;
  off_t block_ = 4096;
  off_t runAt_ = 0;
  std::vector<std::uint8_t> run_;
};

// The bytes of a piece copied from a file of `length` bytes that lie inside it: the new file
// keeps what it has where the old one ends.
off_t Within(const FilePiece& piece, off_t length) {
  return std::clamp<off_t>(length - piece.from, 0, piece.count);
}

// The new content: the old file copied (a whole-file clone where the file system allows), the
// pieces written over it, then the signature.
bool FillWithChanges(int out, const FileChanges& changes, std::string& why) {
  Descriptor in(::open(changes.source.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) return false;
  struct stat st {};
  if (::fstat(in.get(), &st) != 0) return false;
  const off_t length = st.st_size;
  PieceWriter writer(out);
#if defined(__linux__)
  const bool cloned = AllowedCopyWay() == CopyWay::Clone && ::ioctl(out, FICLONE, in.get()) == 0;
#else
  const bool cloned = false;
#endif
  if (!cloned && !CopyRange(out, 0, in.get(), 0, length, length, writer.block())) return false;
  if (!cloned) StartWriting(out, 0, length);
  // The other files, each opened when a piece first needs it and checked to be the file whose
  // bytes were checked, then checked again once every piece is copied.
  std::vector<Descriptor> others(changes.others.size());
  std::vector<ReadWindow> windows(changes.others.size() + 1);  // the last: the old file's
  auto stillTheSame = [&](std::size_t k) {
    if (StampOfDescriptor(others[k].get()) == changes.others[k].stamp && StampOf(changes.others[k].path) == changes.others[k].stamp) {
      return true;
    }
    why = "\"" + changes.others[k].shown + "\" changed or was replaced while the map was being saved";
    return false;
  };
  for (const FilePiece& piece : changes.pieces) {
    bool copied = false;
    if (piece.other >= 0) {
      const auto k = static_cast<std::size_t>(piece.other);
      if (others[k].get() < 0) {
        others[k] = Descriptor(::open(changes.others[k].path.c_str(), O_RDONLY | O_CLOEXEC));
        // Its reason is the other file's, not the map's.
        if (others[k].get() < 0) {
          why = "\"" + changes.others[k].shown + "\" could not be opened while the map was being saved (" + FileReason(errno) + ")";
          return false;
        }
        if (!stillTheSame(k)) return false;
      }
      const off_t size = changes.others[k].stamp.size;
      copied = writer.Copy(piece.to, others[k].get(), piece.from, Within(piece, size), size, windows[k]);
      // A file that ended before the bytes it was checked to hold changed meanwhile.
      if (!copied && errno == EIO && !stillTheSame(k)) return false;
    } else if (piece.from >= 0) {
      copied = writer.Copy(piece.to, in.get(), piece.from, Within(piece, length), length, windows.back());
    } else {
      copied = writer.Write(piece.to, piece.bytes, static_cast<std::size_t>(piece.count));
    }
    if (!copied) return false;
  }
  if (!writer.Flush()) return false;
  for (std::size_t k = 0; k < others.size(); ++k) {
    if (others[k].get() >= 0 && !stillTheSame(k)) return false;
  }
  if (!changes.finish) return true;
  const ReadTemp read = [out](std::uint8_t* into, std::size_t count, std::int64_t at) -> std::int64_t {
    for (;;) {
      const ssize_t got = ::pread(out, into, count, static_cast<off_t>(at));
      if (got >= 0 || errno != EINTR) return got;
    }
  };
  const WriteTemp write = [out](const std::uint8_t* bytes, std::size_t count, std::int64_t at) {
    return WriteAllAt(out, bytes, count, static_cast<off_t>(at));
  };
  return changes.finish(read, write, why);
}

}  // namespace

void StagedFile::Drop() noexcept {
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
  if (lock_ >= 0) ::close(static_cast<int>(lock_));
  lock_ = -1;
}


ScratchFile ScratchFile::Make(const fs::path& served, const std::string& shown) {
  const fs::path folder = ResolveTarget(served).parent_path();
  RemoveStaleTemps(folder);
  ScratchFile scratch;
  scratch.shown_ = shown;
  int lock = -1;
  const int fd = MakeTemp(folder, TempPrefix(folder / "scratch"), 0600, scratch.path_, lock);
  if (fd < 0) Fail(shown, "no temporary file for its new data could be made in its folder (" + FileReason(errno) + ")");
  scratch.file_ = fd;
  scratch.lock_ = lock;
  return scratch;
}

void ScratchFile::Drop() noexcept {
  if (!path_.empty()) ::unlink(path_.c_str());
  path_.clear();
  if (file_ >= 0) ::close(static_cast<int>(file_));
  if (lock_ >= 0) ::close(static_cast<int>(lock_));
  file_ = lock_ = -1;
}

std::int64_t ScratchFile::Append(std::span<const std::uint8_t> bytes) {
  const std::int64_t at = size_;
  if (!WriteAllAt(static_cast<int>(file_), bytes.data(), bytes.size(), static_cast<off_t>(at))) Fail(shown_, FileReason(errno));
  size_ += static_cast<std::int64_t>(bytes.size());
  return at;
}

OtherFile ScratchFile::AsOtherFile() const { return {path_, StampOfDescriptor(static_cast<int>(file_)), PathToUtf8(path_)}; }

namespace {

// Whether a file system's sync reports a write of it that failed, so that one sync may stand for
// many files' own: Linux's syncfs does since 5.8.
bool SyncsFileSystems() {
#if defined(__linux__)
  utsname name{};
  int major = 0, minor = 0;
  return ::uname(&name) == 0 && std::sscanf(name.release, "%d.%d", &major, &minor) == 2 &&
         (major > 5 || (major == 5 && minor >= 8));
#else
  return false;
#endif
}

StagedFile::Version VersionOf(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
          static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}

// The staged file's bytes, read back for a target it cannot be renamed to.
bool ReadBack(const fs::path& temp, std::vector<std::uint8_t>& bytes) {
  Descriptor in(::open(temp.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st {};
  if (in.get() < 0 || ::fstat(in.get(), &st) != 0) return false;
  bytes.resize(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::pread(in.get(), bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

// Syncs each of the files (its write's number and a descriptor), up to kSyncsAtOnce side by side
// so that their waits for the disk overlap (on the calling thread alone where no thread can be
// started); the writes whose sync failed, each with its error.
std::vector<std::pair<std::uint64_t, int>> SyncSideBySide(const std::vector<std::pair<std::uint64_t, int>>& files) {
  std::vector<std::pair<std::uint64_t, int>> failed;
  std::mutex failures;
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i = next++; i < files.size(); i = next++) {
      if (::fsync(files[i].second) == 0) continue;
      const int error = errno;
      const std::lock_guard<std::mutex> hold(failures);
      failed.emplace_back(files[i].first, error);
    }
  };
  std::vector<std::thread> helpers;
  const std::size_t wanted = files.empty() ? 0 : std::min<std::size_t>(files.size(), kSyncsAtOnce) - 1;
  try {
    while (helpers.size() < wanted) helpers.emplace_back(work);
  } catch (const std::system_error&) {  // fewer helpers: the ones started, and this thread, do it
  }
  work();
  for (std::thread& helper : helpers) helper.join();
  return failed;
}

}  // namespace

NewFileFolders::Entered NewFileFolders::Enter(const fs::path& folder) {
  const std::lock_guard<std::mutex> hold(guard_);
  const auto known = entered_.find(folder);
  if (known != entered_.end()) return known->second;
  RemoveStaleTemps(folder);
  Entered entered;
  Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  struct stat st {};
  if (dir.get() >= 0 && ::fstat(dir.get(), &st) == 0) {
    entered.device = static_cast<std::uint64_t>(st.st_dev);
    if (SyncsFileSystems()) {
      const auto [system, fresh] = systems_.try_emplace(entered.device, dir.get());
      if (fresh) (void)dir.Release();
      entered.system = system->second;
    }
  }
  entered_.emplace(folder, entered);
  return entered;
}

void NewFileFolders::SyncStaged() {
  std::set<std::intptr_t> systems;
  std::vector<Unsynced> files;
  std::uint64_t upTo = 0;
  {
    const std::lock_guard<std::mutex> hold(guard_);
    systems.swap(unsyncedSystems_);
    files.swap(unsyncedFiles_);
    upTo = writes_;
  }
  std::int64_t bytes = 0;
  for (const Unsynced& file : files) bytes += file.bytes;
  const SyncBatch batch = BatchNow(static_cast<std::int64_t>(files.size()), bytes);
  using Clock = std::chrono::steady_clock;
  auto seconds = [](Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); };
  SyncWay way = SyncWay::EachFile;
  if (!systems.empty()) way = SetSyncWay().value_or(WayThatWaitsLess(batch, costs_));
  const auto began = Clock::now();
  // A failed sync has reported its error once and for all: the files it stood for are lost,
  // whatever a later sync says.
  std::string why;
  for (const std::intptr_t system : way == SyncWay::FileSystem ? systems : std::set<std::intptr_t>{}) {
#if defined(__linux__)
    if (::syncfs(static_cast<int>(system)) != 0 && why.empty()) {
      why = "its file system could not be synced (" + FileReason(errno) + ")";
    }
#endif
  }
  if (!why.empty()) lost_.push_back({synced_, upTo, why});
  std::vector<std::pair<std::uint64_t, int>> own;
  for (const Unsynced& file : files) {
    if (way == SyncWay::EachFile || file.system < 0) own.emplace_back(file.write, static_cast<int>(file.file));
  }
  for (const auto& [write, error] : SyncSideBySide(own)) {
    lost_.push_back({write - 1, write, "it could not be synced (" + FileReason(error) + ")"});
  }
  for (const Unsynced& file : files) ::close(static_cast<int>(file.file));
  if (!systems.empty()) Learn(costs_, way, batch, seconds(began));
  synced_ = upTo;
}

void NewFileFolders::SyncPlacedNames() {
  for (const fs::path& folder : unsynced_) SyncFolder(folder);
  unsynced_.clear();
}

NewFileFolders::~NewFileFolders() {
  SyncPlacedNames();
  for (const Unsynced& file : unsyncedFiles_) ::close(static_cast<int>(file.file));
  for (const auto& [device, system] : systems_) ::close(static_cast<int>(system));
}

namespace {

// A descriptor of the file `fd` names, for its sync at the batch's; -1 when none can be had
// (too many open files), and the file is then synced now, on the thread that wrote it.
// False when that sync fails.
bool KeepToSync(int fd, std::intptr_t& kept) {
  kept = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  return kept >= 0 || ::fsync(fd) == 0;
}

}  // namespace

StagedFile StageNewFile(NewFileFolders& folders, const fs::path& folder, std::vector<std::uint8_t> bytes,
                        const std::string& shown) {
  StagedFile staged;
  staged.folder_ = folder;
  const NewFileFolders::Entered entered = folders.Enter(folder);
  fs::path temp;
  int lock = -1;
  Descriptor out(MakeTemp(folder, TempPrefix(folder / "picture"), 0666, temp, lock));
  if (out.get() < 0) Fail(shown, "no temporary file could be made in its folder (" + FileReason(errno) + ")");
  staged.temp_ = temp;  // from here on, removed unless placed
  staged.lock_ = lock;
  if (!WriteAllAt(out.get(), bytes.data(), bytes.size(), 0)) Fail(shown, FileReason(errno));
  staged.made_ = StampOfDescriptor(out.get());
  std::intptr_t kept = -1;
  if (!KeepToSync(out.get(), kept)) Fail(shown, FileReason(errno));
#if defined(__linux__)
  // Its write-back started now, beside the others' work, leaves the batch's sync less to wait
  // for; only that sync says whether it reached the disk.
  if (kept >= 0) (void)::sync_file_range(out.get(), 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
  if (out.Close() != 0) Fail(shown, FileReason(errno));
  // The file system's sync stands for it only where it lies on the file system of its folder.
  const bool covered = entered.system >= 0 && staged.made_.device == entered.device;
  staged.firstWrite_ = staged.lastWrite_ =
      folders.Wrote(kept, kept >= 0 && covered ? entered.system : -1, static_cast<std::int64_t>(bytes.size()));
  return staged;
}

void PrepareToReplace(NewFileFolders& folders, StagedFile& staged, const fs::path& targetPath) {
  const fs::path target = ResolveTarget(targetPath);
  struct stat old {};
  std::error_code ec;
  if (staged.temp_.empty() || ::stat(target.c_str(), &old) != 0 || !WhyNotReplaceable(old, target).empty() ||
      !fs::equivalent(target.parent_path(), staged.folder_, ec)) {
    return;
  }
  if (!KeepMetadata(static_cast<int>(staged.lock_), old, target).empty()) return;
  staged.carries_ = VersionOf(old);
  const NewFileFolders::Entered entered = folders.Enter(staged.folder_);
  // The sync its bytes still wait for takes what it was given with them.
  std::intptr_t kept = -1;
  if (!folders.AwaitsSync(staged.firstWrite_) && !KeepToSync(static_cast<int>(staged.lock_), kept)) {
    staged.carries_.reset();
    return;
  }
  staged.lastWrite_ = folders.Wrote(kept, staged.made_.device == entered.device ? entered.system : -1, 0);
}

FileStamp PlaceStaged(NewFileFolders& folders, StagedFile& staged, const fs::path& targetPath, bool replace,
                      const std::string& shown) {
  const fs::path target = ResolveTarget(targetPath);
  auto dropAndFail = [&](const std::string& reason) {
    staged.Drop();
    Fail(shown, reason);
  };
  struct stat old {};
  const bool exists = ::stat(target.c_str(), &old) == 0;
  if (!exists && errno != ENOENT) dropAndFail(FileReason(errno));
  std::error_code ec;
  const bool here = !staged.temp_.empty() && fs::equivalent(target.parent_path(), staged.folder_, ec);
  if (here && exists && !replace) dropAndFail("the file already exists");
  if (here && exists) {
    const std::string why = WhyNotReplaceable(old, target);
    if (!why.empty()) dropAndFail(why);
    if (staged.carries_ != VersionOf(old)) {  // not given what this file carries, or not since it changed
      const std::string lost = KeepMetadata(static_cast<int>(staged.lock_), old, target);
      if (!lost.empty()) dropAndFail(lost);
      // Late, and for this one file: synced now, on its own.
      if (::fsync(static_cast<int>(staged.lock_)) != 0) dropAndFail(FileReason(errno));
      staged.lastWrite_ = folders.Wrote(-1, -1, 0);
    }
  }
  if (here) {
    const std::string lost = folders.MakeDurable(staged);
    if (!lost.empty()) dropAndFail(lost);
    // link() fails when the target appeared meanwhile, where rename() would replace it.
    const bool placed = exists ? ::rename(staged.temp_.c_str(), target.c_str()) == 0
                               : ::link(staged.temp_.c_str(), target.c_str()) == 0;
    if (placed) {
      if (!exists) ::unlink(staged.temp_.c_str());
      staged.temp_.clear();  // in place: not to be removed
      const FileStamp made = staged.made_;
      staged.Drop();
      folders.unsynced_.insert(target.parent_path());
      return made;
    }
    const int error = errno;
    if (exists || error != EEXIST || !replace) dropAndFail(error == EEXIST ? "the file already exists" : FileReason(error));
  }
  // A target in another folder, or one that appeared since it was looked at: written as any file
  // is, from the staged bytes. Placed or not, the staged file is gone after.
  std::vector<std::uint8_t> bytes = std::move(staged.bytes_);
  if (!staged.temp_.empty() && !ReadBack(staged.temp_, bytes)) dropAndFail(FileReason(errno));
  staged.Drop();
  return WriteFileAtomically(targetPath, bytes, replace ? ExistingTarget::Replace : ExistingTarget::MustNotExist, shown);
}

FileStamp WriteFileAtomically(const fs::path& targetPath, std::span<const std::uint8_t> bytes, ExistingTarget mode,
                              const std::string& shown) {
  return Replace(targetPath, mode, shown, nullptr,
                 [&](int out, std::string&) { return WriteAllAt(out, bytes.data(), bytes.size(), 0); });
}

FileStamp WriteFileAtomically(const fs::path& targetPath, const FileChanges& changes, ExistingTarget mode,
                              const std::string& shown, const FileStamp* expected) {
  return Replace(targetPath, mode, shown, expected,
                 [&](int out, std::string& why) { return FillWithChanges(out, changes, why); });
}

}  // namespace sablewren
