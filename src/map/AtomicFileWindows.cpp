// Replacing a file atomically on Windows: ReplaceFileW (which keeps the target's attributes and
// security) or MoveFileExW with write-through, after the bytes are flushed.
#include "AtomicFile.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

#include <windows.h>

#include "AtomicFileParts.h"
#include "FileReason.h"
#include "MapError.h"

namespace fs = std::filesystem;

namespace sablewren {

using namespace atomic_file;

namespace {

// Takes a Win32 code from GetLastError, which is the numbering the system category translates on
// Windows.
std::string WindowsReason(DWORD error) { return std::system_category().message(static_cast<int>(error)); }

// Why the existing file cannot be replaced, or empty.
std::string WhyNotReplaceable(const fs::path& target, DWORD attributes) {
  // Both callers settle the INVALID_FILE_ATTRIBUTES case first: that value has every bit set and
  // would pass for a directory here.
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return "it is a directory";
  if (IsWriteProtected(target)) return "the file is read-only";
  // Asking only for attributes and sharing everything lets this open succeed beside programs that
  // are reading or writing the file.
  HANDLE file = CreateFileW(target.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "";
  BY_HANDLE_FILE_INFORMATION info{};
  const BOOL got = GetFileInformationByHandle(file, &info);
  CloseHandle(file);
  // The count includes the name being saved, so 1 passes, and 3 is reported as "2 other hard
  // links".
  if (got && info.nNumberOfLinks > 1) {
    const unsigned long others = info.nNumberOfLinks - 1;
    return "it has " + std::to_string(others) + " other hard link" + (others == 1 ? "" : "s") +
           ", which saving it by replacing it would split from it (each name would then hold another file)";
  }
  return "";
}

}  // namespace

// Looks at the read-only attribute alone. A path whose attributes cannot be read, such as a
// missing file, counts as not protected; without the first test its all-ones value would look
// read-only.
bool IsWriteProtected(const fs::path& file) {
  const DWORD attributes = GetFileAttributesW(file.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

void ProbeReplace(const fs::path& targetPath, const std::string& shown) {
  const fs::path target = ResolveTarget(targetPath);
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) Fail(shown, WindowsReason(GetLastError()));
  const std::string why = WhyNotReplaceable(target, attributes);
  if (!why.empty()) Fail(shown, why);
  // This is the same name WriteFileAtomically builds in this process, and both create it with
  // CREATE_NEW, so the probe has to be gone before a save starts. Delete-on-close removes it with
  // the handle.
  const fs::path temp = TempPath(target.parent_path(), TempPrefix(target), GetCurrentProcessId());
  HANDLE probe = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (probe == INVALID_HANDLE_VALUE) {
    Fail(shown, "no temporary file could be made in its folder (" + WindowsReason(GetLastError()) + ")");
  }
  CloseHandle(probe);
}

FileStamp WriteFileAtomically(const fs::path& targetPath, std::span<const std::uint8_t> bytes, ExistingTarget mode,
                              const std::string& shown, const fs::path& tailFrom, const FileStamp* expected) {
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

  const fs::path temp = TempPath(folder, prefix, GetCurrentProcessId());
  // Share mode 0 keeps other programs out of the half-written file, and CREATE_NEW refuses a name
  // that is already taken.
  HANDLE out = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) {
    Fail(shown, "no temporary file could be made in its folder (" + WindowsReason(GetLastError()) + ")");
  }
  // Usable only while `out` is open. The handle is closed first because, unshared, it would block
  // the deletion; the error comes in as an argument so that these two calls cannot overwrite it.
  auto failAndRemove = [&](DWORD error) {
    CloseHandle(out);
    DeleteFileW(temp.c_str());
    Fail(shown, WindowsReason(error));
  };
  auto writeAll = [&](const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
      DWORD written = 0;
      // WriteFile takes a 32-bit length, so larger sizes go in pieces: 2.5 GiB is written as 1, 1
      // and 0.5 GiB.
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
    // The tail starts where the new bytes end: with 100 new bytes and a 250-byte file, 150 bytes
    // are copied from offset 100; with an 80-byte file, `left` is -20 and the loop never runs.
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
    // tailFrom may be the target itself, and this handle does not share deletion, so it must be
    // closed before the replacement.
    CloseHandle(in);
  }
  // Flushed before the new name takes effect, so that a power loss cannot leave the target's name
  // on content that never reached the disk.
  if (!FlushFileBuffers(out)) failAndRemove(GetLastError());
  // The unshared handle would stop the move below from opening the temporary file. From here on,
  // failures delete that file themselves instead of calling failAndRemove.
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
  // fails when a target appeared meanwhile.
  const BOOL moved = exists ? ReplaceFileW(target.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                                           nullptr, nullptr)
                            : MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
  // `exists` dates from the start of the save, so a target that appeared or vanished since then
  // ends up here. The error is read before DeleteFileW can change it.
  if (!moved) {
    const DWORD error = GetLastError();
    DeleteFileW(temp.c_str());
    Fail(shown, WindowsReason(error));
  }
  // Read back through the final path, since ReplaceFileW carries metadata such as the creation
  // time over to the new file. If no stamp can be had, the save still counts as done and an empty
  // stamp is returned.
  const auto made = StampOf(target);
  return made ? *made : FileStamp{};
}

}  // namespace sablewren
