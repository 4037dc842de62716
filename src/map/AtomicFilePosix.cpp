// Replacing a file atomically on POSIX systems: rename over the target, fsync of the file and of
// its folder; owner, extended attributes and mode carried over.
#include "AtomicFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/xattr.h>
#endif

#include "AtomicFileParts.h"
#include "FileReason.h"
#include "MapError.h"

namespace fs = std::filesystem;

namespace sablewren {

using namespace atomic_file;

namespace {

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  [[nodiscard]] int get() const { return fd_; }
  // Close and report: a deferred write error can surface only here.
  [[nodiscard]] int Close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

// Temporary files left by a process that was killed before it could remove them.
void RemoveStaleTemps(const fs::path& folder, const std::string& prefix) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.rfind(prefix, 0) != 0 || name.size() <= prefix.size() + 4 ||
        name.compare(name.size() - 4, 4, kTempSuffix) != 0) {
      continue;
    }
    const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
    if (pid > 0 && pid != ::getpid() && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
      ::unlink((folder / name).c_str());
    }
  }
  ::closedir(dir);
}

// Asks the kernel to start putting the bytes just written on disk, so that the disk works while
// the rest is copied; the fsync before the rename still waits for every byte. Errors surface there.
void StartWriteback([[maybe_unused]] int fd, [[maybe_unused]] ssize_t count) {
#if defined(__linux__)
  const off_t end = ::lseek(fd, 0, SEEK_CUR);
  if (end >= count) (void)::sync_file_range(fd, end - count, count, SYNC_FILE_RANGE_WRITE);
#endif
}

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, std::min(size, kPiece));
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (written == 0) {
      errno = EIO;
      return false;
    }
    StartWriteback(fd, written);
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

#if defined(__linux__) && defined(O_DIRECT)
bool SetDirect(int fd, bool direct) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, direct ? flags | O_DIRECT : flags & ~O_DIRECT) == 0;
}
#endif

// A large image goes to the disk directly (O_DIRECT) where the file system allows it: it then
// needs no page cache of its own, which would cost a copy of every byte and as much fresh memory
// again as the image. What the disk cannot take directly (the last partial block, a file system
// without direct writes, a device with larger blocks) goes through the page cache as usual.
bool WriteImage(int fd, const std::uint8_t* data, std::size_t size) {
  std::size_t done = 0;
#if defined(__linux__) && defined(O_DIRECT)
  constexpr std::size_t kDirectBlock = 4096;
  constexpr std::size_t kDirectMinimum = std::size_t{1} << 20;
  constexpr std::size_t kDirectPiece = std::size_t{64} << 20;
  const std::size_t direct = size / kDirectBlock * kDirectBlock;
  if (direct >= kDirectMinimum && reinterpret_cast<std::uintptr_t>(data) % kDirectBlock == 0 && SetDirect(fd, true)) {
    while (done < direct) {
      const ssize_t written = ::write(fd, data + done, std::min(direct - done, kDirectPiece));
      if (written < 0 && errno == EINTR) continue;
      if (written < 0 && errno == EINVAL) break;
      if (written < 0) return false;
      if (written == 0) {
        errno = EIO;
        return false;
      }
      done += static_cast<std::size_t>(written);
    }
    if (!SetDirect(fd, false)) return false;
  }
#endif
  return WriteAll(fd, data + done, size - done);
}

// Appends the target's bytes from `from` to its end.
bool CopyTail(int out, const fs::path& target, off_t from, off_t to) {
  Descriptor in(::open(target.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) return false;
  std::vector<std::uint8_t> buffer(kBlock);
  while (from < to) {
    const ssize_t got = ::pread(in.get(), buffer.data(), std::min<off_t>(to - from, kBlock), from);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) break;  // the target shrank meanwhile: keep what is there
    if (!WriteAll(out, buffer.data(), static_cast<std::size_t>(got))) return false;
    from += got;
  }
  return true;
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
  if (old.st_nlink > 1) {
    const auto others = static_cast<unsigned long long>(old.st_nlink - 1);
    return "it has " + std::to_string(others) + " other hard link" + (others == 1 ? "" : "s") +
           ", which saving it by rename would split from it (each name would then hold another file)";
  }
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
  const fs::path temp = TempPath(target.parent_path(), TempPrefix(target), static_cast<unsigned long>(::getpid()));
  Descriptor probe(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (probe.get() < 0) Fail(shown, "no temporary file could be made in its folder (" + FileReason(errno) + ")");
  const bool ownerKept = ::fchown(probe.get(), old.st_uid, old.st_gid) == 0;
  ::unlink(temp.c_str());
  if (!ownerKept) Fail(shown, OwnerReason(old));
}

FileStamp WriteFileAtomically(const fs::path& targetPath, std::span<const std::uint8_t> bytes, ExistingTarget mode,
                              const std::string& shown, const fs::path& tailFrom, const FileStamp* expected) {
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

  RemoveStaleTemps(folder, prefix);
  const fs::path temp = TempPath(folder, prefix, static_cast<unsigned long>(::getpid()));
  Descriptor out(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : 0666));
  if (out.get() < 0) Fail(shown, "no temporary file could be made in its folder (" + FileReason(errno) + ")");

  auto removeAndFail = [&](const std::string& reason) {
    ::unlink(temp.c_str());
    Fail(shown, reason);
  };
  auto failAndRemove = [&](int errnum) { removeAndFail(FileReason(errnum)); };
  if (!WriteImage(out.get(), bytes.data(), bytes.size())) failAndRemove(errno);
  struct stat source {};
  if (::stat(tailFrom.c_str(), &source) == 0 && source.st_size > static_cast<off_t>(bytes.size()) &&
      !CopyTail(out.get(), tailFrom, static_cast<off_t>(bytes.size()), source.st_size)) {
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

}  // namespace sablewren
