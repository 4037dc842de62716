// Replacing a file atomically on Windows: ReplaceFileW (which keeps the target's attributes and
// security) or MoveFileExW with write-through, after the bytes are flushed.
#include "file/AtomicFile.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <windows.h>

#include "file/AtomicFileParts.h"
#include "file/FileReason.h"
#include "file/FolderListing.h"
#include "file/MapError.h"
#include "file/WindowsFileIo.h"

namespace fs = std::filesystem;

namespace sablewren {

using namespace atomic_file;
using windows_io::ReadAt;
using windows_io::WriteAt;

namespace {

// Why the existing file cannot be replaced, or empty.
std::string WhyNotReplaceable(const fs::path& target, DWORD attributes) {
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return "it is a directory";
  if (IsWriteProtected(target)) return "the file is read-only";
  HANDLE file = CreateFileW(target.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "";
  BY_HANDLE_FILE_INFORMATION info{};
  const BOOL got = GetFileInformationByHandle(file, &info);
  CloseHandle(file);
  if (got && info.nNumberOfLinks > 1) return HardLinksReason(info.nNumberOfLinks - 1);
  return "";
}

// A temporary file made anew in `folder` (`access` and `flags` as CreateFileW takes them), open
// without sharing, so that no sweep can remove it while it is written; a name that is taken (a
// leftover) is passed over for the next. INVALID_HANDLE_VALUE with the last error set otherwise.
HANDLE MakeTemp(const fs::path& folder, const std::string& prefix, DWORD access, DWORD flags, fs::path* made = nullptr) {
  constexpr int kTries = 100;
  for (int i = 0; i < kTries; ++i) {
    const fs::path temp = TempPath(folder, prefix, GetCurrentProcessId());
    HANDLE file = CreateFileW(temp.c_str(), access, 0, nullptr, CREATE_NEW, flags, nullptr);
    if (file == INVALID_HANDLE_VALUE && (GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS)) {
      continue;
    }
    if (made != nullptr) *made = temp;
    return file;
  }
  SetLastError(ERROR_FILE_EXISTS);
  return INVALID_HANDLE_VALUE;
}

}  // namespace

// Temporary files of saves in `folder` (of any file: the target, a backup) whose process has
// ended: a live process's file is open without sharing, so removing it fails while it is
// written, and its process still runs between that and its rename.
void atomic_file::RemoveStaleTemps(const fs::path& folder) {
  for (const FolderEntry& entry : ListFolder(folder).entries) {
    const auto pid = TempFilePid(PathToUtf8(entry.path.filename()));
    if (!pid) continue;
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(*pid));
    // A process of another user that cannot be opened still runs.
    const bool running = process != nullptr ? WaitForSingleObject(process, 0) == WAIT_TIMEOUT
                                            : GetLastError() == ERROR_ACCESS_DENIED;
    if (process != nullptr) CloseHandle(process);
    if (!running) DeleteFileW(entry.path.c_str());
  }
}

namespace {


// The names of Wine's own temporary files of ReplaceFileW in `folder`: "rf", up to 8 hex digits,
// ".tmp".
std::vector<fs::path> ReplaceTemps(const fs::path& folder) {
  std::vector<fs::path> found;
  for (const FolderEntry& entry : ListFolder(folder).entries) {
    const std::wstring name = entry.path.filename().wstring();
    if (name.size() < 8 || name.size() > 14 || name.compare(0, 2, L"rf") != 0 ||
        name.compare(name.size() - 4, 4, L".tmp") != 0) {
      continue;
    }
    const std::wstring digits = name.substr(2, name.size() - 6);
    if (digits.find_first_not_of(L"0123456789abcdefABCDEF") == std::wstring::npos) found.push_back(entry.path);
  }
  return found;
}

}  // namespace

bool IsWriteProtected(const fs::path& file) {
  const DWORD attributes = GetFileAttributesW(file.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

void ProbeReplace(const fs::path& targetPath, const std::string& shown) {
  const fs::path target = ResolveTarget(targetPath);
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) Fail(shown, WindowsFileReason(GetLastError()));
  const std::string why = WhyNotReplaceable(target, attributes);
  if (!why.empty()) Fail(shown, why);
  HANDLE probe = MakeTemp(target.parent_path(), TempPrefix(target), GENERIC_WRITE, FILE_FLAG_DELETE_ON_CLOSE);
  if (probe == INVALID_HANDLE_VALUE) {
    Fail(shown, "no temporary file could be made in its folder (" + WindowsFileReason(GetLastError()) + ")");
  }
  CloseHandle(probe);
}

void ProbeNewFile(const fs::path& targetPath, const std::string& shown) {
  const fs::path target = ResolveTarget(targetPath);
  HANDLE probe = MakeTemp(target.parent_path(), TempPrefix(target), GENERIC_WRITE, FILE_FLAG_DELETE_ON_CLOSE);
  if (probe == INVALID_HANDLE_VALUE) {
    Fail(shown, "no temporary file could be made in its folder (" + WindowsFileReason(GetLastError()) + ")");
  }
  CloseHandle(probe);
}

namespace {

// Bytes [from, from + count) of `in` to `to` of `out`, read and written (block cloning, with
// FSCTL_DUPLICATE_EXTENTS_TO_FILE on ReFS and Dev Drive, would share them instead).
bool CopyRange(HANDLE out, std::int64_t to, HANDLE in, std::int64_t from, std::int64_t count) {
  std::vector<std::uint8_t> buffer(kBlock);
  while (count > 0) {
    const std::int64_t got = ReadAt(in, buffer.data(), static_cast<std::size_t>(std::min<std::int64_t>(count, kBlock)), from);
    if (got < 0) return false;
    if (got == 0) return true;  // the old file ends here
    if (!WriteAt(out, buffer.data(), static_cast<std::size_t>(got), to)) return false;
    from += got;
    to += got;
    count -= got;
  }
  return true;
}

using Fill = std::function<bool(HANDLE out, std::string& why)>;

// What a user or another tool may have set on a map and a save must not take away. (A read-only
// map is never saved over.)
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Whether a save sweeps its folder of leftovers first, or a batch has done it once already.
enum class Leftovers { Sweep, Swept };

// The steps every replacement shares: the checks, the temporary file, the content, the flush,
// the stamp checked as late as it can be, and ReplaceFileW (or MoveFileExW for a new file).
FileStamp Replace(const fs::path& targetPath, ExistingTarget mode, const std::string& shown, const FileStamp* expected,
                  const Fill& fill, Leftovers leftovers = Leftovers::Sweep) {
  const fs::path target = ResolveTarget(targetPath);
  const fs::path folder = target.parent_path();
  const std::string prefix = TempPrefix(target);
  const DWORD attributes = GetFileAttributesW(target.c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (exists && mode == ExistingTarget::MustNotExist) Fail(shown, "the file already exists");
  if (exists) {
    const std::string why = WhyNotReplaceable(target, attributes);
    if (!why.empty()) Fail(shown, why);
  }
  if (expected) RequireStamp(target, *expected);

  if (leftovers == Leftovers::Sweep) RemoveStaleTemps(folder);
  fs::path temp;
  HANDLE out = MakeTemp(folder, prefix, GENERIC_READ | GENERIC_WRITE, FILE_ATTRIBUTE_NORMAL, &temp);
  if (out == INVALID_HANDLE_VALUE) {
    Fail(shown, "no temporary file could be made in its folder (" + WindowsFileReason(GetLastError()) + ")");
  }
  auto removeAndFail = [&](const std::string& reason) {
    CloseHandle(out);
    DeleteFileW(temp.c_str());
    Fail(shown, reason);
  };
  std::string why;
  if (!fill(out, why)) removeAndFail(why.empty() ? WindowsFileReason(GetLastError()) : why);
  if (!FlushFileBuffers(out)) removeAndFail(WindowsFileReason(GetLastError()));
  CloseHandle(out);
  if (expected) {
    try {
      RequireStamp(target, *expected);
    } catch (const MapError&) {
      DeleteFileW(temp.c_str());
      throw;
    }
  }
  // ReplaceFileW keeps the target's attributes and security; MoveFileExW without REPLACE_EXISTING
  // fails when a target appeared meanwhile. The attributes are given to the new file first as
  // well: not every implementation of ReplaceFileW keeps them (Wine's does not).
  if (exists) (void)SetFileAttributesW(temp.c_str(), attributes & kKeptAttributes);
  const std::vector<fs::path> before = exists ? ReplaceTemps(folder) : std::vector<fs::path>{};
  const BOOL moved = exists ? ReplaceFileW(target.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                                           nullptr, nullptr)
                            : MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
  if (!moved) {
    const DWORD error = GetLastError();
    DeleteFileW(temp.c_str());
    // A ReplaceFileW that failed may leave its own temporary file (Wine's does, when another
    // program holds the map): the one that was not there before is removed.
    for (const fs::path& left : ReplaceTemps(folder)) {
      if (std::find(before.begin(), before.end(), left) == before.end()) DeleteFileW(left.c_str());
    }
    Fail(shown, WindowsFileReason(error));
  }
  const auto made = StampOf(target);
  return made ? *made : FileStamp{};
}

HANDLE OpenToRead(const fs::path& file) {
  return CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     OPEN_EXISTING, 0, nullptr);
}

}  // namespace

// Windows stages nothing: the bytes are kept, and written as any file is when placed.
void StagedFile::Drop() noexcept {}

// Windows writes each picture when it is placed, as any file is saved (flushed through), its
// folder swept once for the batch.
ScratchFile ScratchFile::Make(const fs::path& served, const std::string& shown) {
  const fs::path folder = ResolveTarget(served).parent_path();
  RemoveStaleTemps(folder);
  ScratchFile scratch;
  scratch.shown_ = shown;
  // Others may read it (the save copies from it) but not remove it; the system removes it when
  // its handle closes, also when the process is killed.
  HANDLE file = INVALID_HANDLE_VALUE;
  constexpr int kTries = 100;
  for (int i = 0; i < kTries && file == INVALID_HANDLE_VALUE; ++i) {
    scratch.path_ = TempPath(folder, TempPrefix(folder / "scratch"), GetCurrentProcessId());
    file = CreateFileW(scratch.path_.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                       CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  if (file == INVALID_HANDLE_VALUE) {
    Fail(shown, "no temporary file for its new data could be made in its folder (" + WindowsFileReason(GetLastError()) + ")");
  }
  scratch.file_ = reinterpret_cast<std::intptr_t>(file);
  return scratch;
}

void ScratchFile::Drop() noexcept {
  if (file_ != -1) CloseHandle(reinterpret_cast<HANDLE>(file_));  // removes it
  file_ = -1;
  path_.clear();
}

std::int64_t ScratchFile::Append(std::span<const std::uint8_t> bytes) {
  const std::int64_t at = size_;
  if (!WriteAt(reinterpret_cast<HANDLE>(file_), bytes.data(), bytes.size(), at)) Fail(shown_, WindowsFileReason(GetLastError()));
  size_ += static_cast<std::int64_t>(bytes.size());
  return at;
}

OtherFile ScratchFile::AsOtherFile() const { return {path_, StampOfHandle(reinterpret_cast<HANDLE>(file_)), PathToUtf8(path_)}; }

// Nothing is staged on the disk here: each file is written, flushed and named when it is placed.
NewFileFolders::Entered NewFileFolders::Enter(const fs::path& folder) {
  const std::lock_guard<std::mutex> hold(guard_);
  if (entered_.emplace(folder, Entered{}).second) RemoveStaleTemps(folder);
  return {};
}
void NewFileFolders::SyncStaged() {}
void NewFileFolders::SyncPlacedNames() {}
NewFileFolders::~NewFileFolders() = default;
void PrepareToReplace(NewFileFolders&, StagedFile&, const fs::path&) {}

StagedFile StageNewFile(NewFileFolders&, const fs::path& folder, std::vector<std::uint8_t> bytes, const std::string&) {
  StagedFile staged;
  staged.folder_ = folder;
  staged.bytes_ = std::move(bytes);
  return staged;
}

FileStamp PlaceStaged(NewFileFolders& folders, StagedFile& staged, const fs::path& targetPath, bool replace,
                      const std::string& shown) {
  (void)folders.Enter(ResolveTarget(targetPath).parent_path());
  const std::vector<std::uint8_t>& bytes = staged.bytes_;
  return Replace(targetPath, replace ? ExistingTarget::Replace : ExistingTarget::MustNotExist, shown, nullptr,
                 [&](HANDLE out, std::string&) { return WriteAt(out, bytes.data(), bytes.size(), 0); }, Leftovers::Swept);
}

FileStamp WriteFileAtomically(const fs::path& targetPath, std::span<const std::uint8_t> bytes, ExistingTarget mode,
                              const std::string& shown) {
  return Replace(targetPath, mode, shown, nullptr,
                 [&](HANDLE out, std::string&) { return WriteAt(out, bytes.data(), bytes.size(), 0); });
}

FileStamp WriteFileAtomically(const fs::path& targetPath, const FileChanges& changes, ExistingTarget mode,
                              const std::string& shown, const FileStamp* expected) {
  return Replace(targetPath, mode, shown, expected, [&](HANDLE out, std::string& why) {
    HANDLE in = OpenToRead(changes.source);
    if (in == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size{};
    GetFileSizeEx(in, &size);
    bool done = CopyRange(out, 0, in, 0, size.QuadPart);
    // The other files, each opened when a piece first needs it and checked to be the file whose
    // bytes were checked, then checked again once every piece is copied.
    std::vector<HANDLE> others(changes.others.size(), INVALID_HANDLE_VALUE);
    auto stillTheSame = [&](std::size_t k) {
      if (StampOfHandle(others[k]) == changes.others[k].stamp) return true;
      why = "\"" + changes.others[k].shown + "\" changed or was replaced while the map was being saved";
      return false;
    };
    for (const FilePiece& piece : changes.pieces) {
      if (!done) break;
      if (piece.other >= 0) {
        const auto k = static_cast<std::size_t>(piece.other);
        if (others[k] == INVALID_HANDLE_VALUE) {
          others[k] = OpenToRead(changes.others[k].path);
          // Its reason is the other file's, not the map's.
          if (others[k] == INVALID_HANDLE_VALUE) {
            why = "\"" + changes.others[k].shown + "\" could not be opened while the map was being saved (" +
                  WindowsFileReason(GetLastError()) + ")";
          }
          done = others[k] != INVALID_HANDLE_VALUE && stillTheSame(k);
        }
        done = done && CopyRange(out, piece.to, others[k], piece.from, piece.count);
      } else {
        done = piece.from >= 0 ? CopyRange(out, piece.to, in, piece.from, piece.count)
                               : WriteAt(out, piece.bytes, static_cast<std::size_t>(piece.count), piece.to);
      }
    }
    for (std::size_t k = 0; k < others.size(); ++k) {
      if (others[k] == INVALID_HANDLE_VALUE) continue;
      done = done && stillTheSame(k);
      CloseHandle(others[k]);
    }
    CloseHandle(in);
    if (!done || !changes.finish) return done;
    return changes.finish(
        [out](std::uint8_t* into, std::size_t count, std::int64_t at) { return ReadAt(out, into, count, at); },
        [out](const std::uint8_t* bytes, std::size_t count, std::int64_t at) { return WriteAt(out, bytes, count, at); },
        why);
  });
}

}  // namespace sablewren
