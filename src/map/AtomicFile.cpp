// Replacing a file atomically: POSIX (rename over the target, fsync of file and folder) and
// Windows (ReplaceFileW / MoveFileExW with write-through).
#include "AtomicFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

#include "FileReason.h"
#include "MapError.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kBlock = std::size_t{1} << 20;
constexpr std::size_t kPiece = std::size_t{8} << 20;  // written, then handed to the disk, at a time
constexpr const char* kTempMarker = ".sablewren-";
constexpr const char* kTempSuffix = ".tmp";

std::atomic<unsigned> tempCounter{0};

[[noreturn]] void Fail(const std::string& shown, const std::string& reason) {
  throw MapError("Could not save " + Quoted(shown) + ": " + reason + ".");
}

// The file a symbolic link leads to; the path itself when it names nothing yet.
fs::path ResolveTarget(const fs::path& target) {
  std::error_code ec;
  const fs::path resolved = fs::canonical(target, ec);
  return ec ? fs::absolute(target) : resolved;
}

std::string TempPrefix(const fs::path& target) {
  std::string prefix = ".";  // appended piece by piece: GCC 12 warns falsely on "." + string
  prefix += PathToUtf8(target.filename());
  prefix += kTempMarker;
  return prefix;
}

#ifndef _WIN32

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

#endif

}  // namespace

#ifndef _WIN32
bool IsWriteProtected(const fs::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return false;
  if (st.st_uid == ::geteuid()) return (st.st_mode & S_IWUSR) == 0;
  bool member = st.st_gid == ::getegid();
  gid_t groups[256];
  const int count = ::getgroups(256, groups);
  for (int i = 0; i < count && !member; ++i) member = groups[i] == st.st_gid;
  return (st.st_mode & (member ? S_IWGRP : S_IWOTH)) == 0;
}
#else
bool IsWriteProtected(const fs::path& file) {
  const DWORD attributes = GetFileAttributesW(file.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}
#endif

void WriteFileAtomically(const fs::path& targetPath, std::span<const std::uint8_t> bytes, ExistingTarget mode,
                         const std::string& shown, const fs::path& tailFrom) {
  const fs::path target = ResolveTarget(targetPath);
  const fs::path folder = target.parent_path();
  const std::string prefix = TempPrefix(target);

#ifndef _WIN32
  struct stat old {};
  const bool exists = ::stat(target.c_str(), &old) == 0;
  if (!exists && errno != ENOENT) Fail(shown, FileReason(errno));
  if (exists && mode == ExistingTarget::MustNotExist) Fail(shown, "the file already exists");
  if (exists && S_ISDIR(old.st_mode)) Fail(shown, "it is a directory");
  if (exists && !S_ISREG(old.st_mode)) Fail(shown, "it is not a regular file");
  if (exists && IsWriteProtected(target)) Fail(shown, "the file is read-only");

  RemoveStaleTemps(folder, prefix);
  const fs::path temp =
      folder / (prefix + std::to_string(::getpid()) + "-" + std::to_string(tempCounter++) + kTempSuffix);
  Descriptor out(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : 0666));
  if (out.get() < 0) Fail(shown, "no temporary file could be made in its folder (" + FileReason(errno) + ")");

  auto failAndRemove = [&](int errnum) {
    ::unlink(temp.c_str());
    Fail(shown, FileReason(errnum));
  };
  if (!WriteImage(out.get(), bytes.data(), bytes.size())) failAndRemove(errno);
  struct stat source {};
  if (::stat(tailFrom.c_str(), &source) == 0 && source.st_size > static_cast<off_t>(bytes.size()) &&
      !CopyTail(out.get(), tailFrom, static_cast<off_t>(bytes.size()), source.st_size)) {
    failAndRemove(errno);
  }
  if (exists) {
    if (::fchmod(out.get(), old.st_mode & 07777) != 0) failAndRemove(errno);
    (void)::fchown(out.get(), old.st_uid, old.st_gid);  // only where the process may
  }
  if (::fsync(out.get()) != 0) failAndRemove(errno);
  if (out.Close() != 0) failAndRemove(errno);

  if (mode == ExistingTarget::MustNotExist) {
    // link() fails when the target appeared meanwhile, where rename() would replace it.
    if (::link(temp.c_str(), target.c_str()) != 0) failAndRemove(errno);
    ::unlink(temp.c_str());
  } else if (::rename(temp.c_str(), target.c_str()) != 0) {
    failAndRemove(errno);
  }
  SyncFolder(folder);
#else
  const DWORD attributes = GetFileAttributesW(target.c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (exists && mode == ExistingTarget::MustNotExist) Fail(shown, "the file already exists");
  if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY)) Fail(shown, "it is a directory");
  if (exists && IsWriteProtected(target)) Fail(shown, "the file is read-only");

  const fs::path temp =
      folder / (prefix + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(tempCounter++) + kTempSuffix);
  auto reason = [](DWORD error) { return std::system_category().message(static_cast<int>(error)); };
  HANDLE out = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) Fail(shown, "no temporary file could be made in its folder");
  auto failAndRemove = [&](DWORD error) {
    CloseHandle(out);
    DeleteFileW(temp.c_str());
    Fail(shown, reason(error));
  };
  auto writeAll = [&](const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
      DWORD written = 0;
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, std::size_t{1} << 30));
      if (!WriteFile(out, data, chunk, &written, nullptr)) return false;
      data += written;
      size -= written;
    }
    return true;
  };
  if (!writeAll(bytes.data(), bytes.size())) failAndRemove(GetLastError());
  if (GetFileAttributesW(tailFrom.c_str()) != INVALID_FILE_ATTRIBUTES) {
    HANDLE in = CreateFileW(tailFrom.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (in == INVALID_HANDLE_VALUE) failAndRemove(GetLastError());
    LARGE_INTEGER size{};
    LARGE_INTEGER from{};
    from.QuadPart = static_cast<LONGLONG>(bytes.size());
    GetFileSizeEx(in, &size);
    SetFilePointerEx(in, from, nullptr, FILE_BEGIN);
    std::vector<std::uint8_t> buffer(kBlock);
    for (LONGLONG left = size.QuadPart - from.QuadPart; left > 0;) {  // nothing when it is not longer
      DWORD got = 0;
      if (!ReadFile(in, buffer.data(), static_cast<DWORD>(std::min<LONGLONG>(left, kBlock)), &got, nullptr) ||
          got == 0 || !writeAll(buffer.data(), got)) {
        const DWORD error = GetLastError();
        CloseHandle(in);
        failAndRemove(error);
      }
      left -= got;
    }
    CloseHandle(in);
  }
  if (!FlushFileBuffers(out)) failAndRemove(GetLastError());
  CloseHandle(out);
  // ReplaceFileW keeps the target's attributes and security; MoveFileExW without REPLACE_EXISTING
  // fails when a target appeared meanwhile.
  const BOOL moved = exists ? ReplaceFileW(target.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                                           nullptr, nullptr)
                            : MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
  if (!moved) {
    const DWORD error = GetLastError();
    DeleteFileW(temp.c_str());
    Fail(shown, reason(error));
  }
#endif
}
