// Replacing a file so that at every instant it holds its old bytes or its new ones, whole: a
// temporary file in the same folder, synced, renamed over the target, the folder synced. The
// replacement keeps what the file carried: its owner and group, permission bits (setuid and
// setgid included), extended attributes and access control lists.
#pragma once

#include <cstdint>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "file/FileStamp.h"
#include "file/SyncWay.h"

namespace sablewren {

enum class ExistingTarget {
  Replace,      // the target may exist and is replaced
  MustNotExist  // refuse to replace an existing target
};

// Writes `bytes` as the whole new content of `target` (a file made anew, as an extracted picture).
// A symbolic link is followed and its target replaced. On any failure the temporary file is
// removed, the target is untouched and a MapError says why; `shown` is the path as the user knows
// it. Returns the stamp of the new file.
FileStamp WriteFileAtomically(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                              ExistingTarget mode, const std::string& shown);

class NewFileFolders;

// A new file's bytes written whole under a temporary name in `folder`, before the file's own name
// is chosen, so that the slow part of writing it can run beside other work: NewFileFolders'
// SyncStaged then makes many staged files durable at once, and PlaceStaged gives each its name.
// Dropped unplaced, or once placing it failed, the temporary file is removed. Where a platform
// cannot stage (Windows), the bytes are kept and written when placed.
class StagedFile {
 public:
  StagedFile() = default;
  StagedFile(StagedFile&& other) noexcept;
  StagedFile& operator=(StagedFile&& other) noexcept;
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  ~StagedFile();

  // The bytes it holds in memory until it is placed (none where it is staged on the disk).
  [[nodiscard]] std::size_t BytesHeld() const { return bytes_.size(); }

  // A file as it was when a staged file was given what it carries: the file, and the time of its
  // last change of any kind (contents, owner, mode, attributes).
  struct Version {
    std::uint64_t device = 0;
    std::uint64_t file = 0;
    std::int64_t changed = -1;
    friend bool operator==(const Version&, const Version&) = default;
  };

 private:
  friend class NewFileFolders;
  friend StagedFile StageNewFile(NewFileFolders&, const std::filesystem::path&, std::vector<std::uint8_t>,
                                 const std::string&);
  friend FileStamp PlaceStaged(NewFileFolders&, StagedFile&, const std::filesystem::path&, bool, const std::string&);
  friend void PrepareToReplace(NewFileFolders&, StagedFile&, const std::filesystem::path&);
  void Drop() noexcept;

  std::filesystem::path folder_;
  std::filesystem::path temp_;  // empty: not staged, `bytes_` written when placed
  std::intptr_t lock_ = -1;     // held until the file is placed or dropped
  FileStamp made_;
  std::vector<std::uint8_t> bytes_;
  std::uint64_t firstWrite_ = 0;  // the folders' count of writes when its bytes were written
  std::uint64_t lastWrite_ = 0;   // and when what it was given was
  std::optional<Version> carries_;  // the file it was given the owner, attributes and mode of
};

// The folders a batch of new files goes into. Each is swept of leftover temporary files once,
// before its first file is staged, not before every file (which grows with the folder); the files
// staged are made durable together by SyncStaged, and the names placed by SyncPlacedNames, one
// sync of each folder for many names. Stage from any thread; prepare, sync and place from one.
// Each staged file keeps a descriptor of its own until the next SyncStaged.
class NewFileFolders {
 public:
  NewFileFolders() = default;
  NewFileFolders(const NewFileFolders&) = delete;
  NewFileFolders& operator=(const NewFileFolders&) = delete;
  ~NewFileFolders();  // syncs the names placed and not yet synced

  // Makes every file staged or prepared so far durable, with what it was given, whichever way
  // waits less (SyncWay): each file synced on its own, many side by side, or, where the system
  // reports a failed write to a file system's sync (Linux's syncfs, since 5.8), one sync of each
  // file system they lie on, which waits for other programs' unwritten bytes too. When a sync
  // fails, the files it stood for are never placed: PlaceStaged refuses each, saying why.
  void SyncStaged();

  // Syncs every folder a name was placed in since the last call.
  void SyncPlacedNames();

 private:
  friend StagedFile StageNewFile(NewFileFolders&, const std::filesystem::path&, std::vector<std::uint8_t>,
                                 const std::string&);
  friend FileStamp PlaceStaged(NewFileFolders&, StagedFile&, const std::filesystem::path&, bool, const std::string&);
  friend void PrepareToReplace(NewFileFolders&, StagedFile&, const std::filesystem::path&);
  // A folder files are staged in: its device, and the descriptor its file system is synced
  // through (-1 where each file is synced on its own).
  struct Entered {
    std::uint64_t device = 0;
    std::intptr_t system = -1;
  };
  // Sweeps `folder` the first time it is entered. The descriptor of a file system is opened
  // before the first file is written there, so that its sync reports a failed write of any.
  Entered Enter(const std::filesystem::path& folder);
  // Counts a write done to a staged file (its bytes, or what it was given) and returns the count:
  // `file`, a descriptor of the file that is the folders' own from here on, to sync it through
  // (-1: it is synced already, or is to be through the descriptor of an earlier write),
  // `system` the file system's descriptor whose sync may stand for it (-1: none), `bytes` what
  // it wrote.
  std::uint64_t Wrote(std::intptr_t file, std::intptr_t system, std::int64_t bytes);
  // Whether the file of `write` is still to be synced through a descriptor of the folders'.
  bool AwaitsSync(std::uint64_t write);
  // Syncs what `staged` was given, if no SyncStaged has; the reason it never can be, or empty.
  std::string MakeDurable(const StagedFile& staged);

  std::mutex guard_;  // of what the staging threads count and enter
  std::map<std::filesystem::path, Entered> entered_;
  std::map<std::uint64_t, std::intptr_t> systems_;  // each file system's descriptor, by device
  std::set<std::intptr_t> unsyncedSystems_;
  struct Unsynced {  // a write not yet made durable
    std::uint64_t write = 0;
    std::intptr_t file = -1;
    std::intptr_t system = -1;
    std::int64_t bytes = 0;
  };
  std::vector<Unsynced> unsyncedFiles_;
  SyncCosts costs_;  // what this run's syncs cost, to choose the next one's way
  std::uint64_t writes_ = 0;
  std::uint64_t synced_ = 0;  // every write counted up to this one is durable, but for `lost_`
  struct Lost {
    std::uint64_t after = 0, upTo = 0;  // the writes (after, upTo] of a sync that failed
    std::string why;
  };
  std::vector<Lost> lost_;
  std::set<std::filesystem::path> unsynced_;
};

// Stages `bytes` in `folder` (MapError naming `shown` when no temporary file can be written).
[[nodiscard]] StagedFile StageNewFile(NewFileFolders& folders, const std::filesystem::path& folder,
                                      std::vector<std::uint8_t> bytes, const std::string& shown);

// Where `target` exists in the folder `staged` lies in and may be replaced: `staged` given its
// owner and group, extended attributes and mode now, so that the next SyncStaged makes them
// durable with its bytes and PlaceStaged has only to rename it. Nothing otherwise (PlaceStaged
// then says what stands in the way, or gives them itself).
void PrepareToReplace(NewFileFolders& folders, StagedFile& staged, const std::filesystem::path& target);

// The staged file put in place as `target`, in the folder it was staged in, as WriteFileAtomically
// puts a file in place except that the folder is synced by the next `folders.SyncPlacedNames()`:
// a new file linked under its name, a file that exists (replaced only with `replace`) renamed
// over. Its bytes are made durable first if no SyncStaged has done it. A target that lies
// elsewhere (a link to another folder) is written by WriteFileAtomically from the bytes.
FileStamp PlaceStaged(NewFileFolders& folders, StagedFile& staged, const std::filesystem::path& target, bool replace,
                      const std::string& shown);

// A part of a file's new content: `count` bytes at `to`, taken from the old file at `from` (or
// from another file, FileChanges::others[other], at `from`), or from `bytes` when `from` is -1.
struct FilePiece {
  std::int64_t to = 0;
  std::int64_t count = 0;
  std::int64_t from = -1;
  const std::uint8_t* bytes = nullptr;
  int other = -1;
};

// Another file a new content takes pieces from (a shared map), with the stamp it had when its
// bytes were checked: the new content is refused if the file is not that one any more, before or
// after its pieces are copied.
struct OtherFile {
  std::filesystem::path path;
  FileStamp stamp;
  std::string shown;  // the file as the user knows it
};

// A file of this process's own beside the file it serves (the map), which a batch writes its new
// data into as each piece is made, so that memory holds a piece at a time and the save copies each
// range from it. Made where a save of that file makes its temporary file (in the folder of its
// real file, symbolic links followed), named and held as that is, so that one a killed process
// left is swept as those are (by the next save there, or the next scratch file made there);
// removed when dropped.
class ScratchFile {
 public:
  // MapError naming `shown` (the file it serves) when none can be made beside `served`.
  [[nodiscard]] static ScratchFile Make(const std::filesystem::path& served, const std::string& shown);
  ScratchFile(ScratchFile&& other) noexcept;
  ScratchFile& operator=(ScratchFile&& other) noexcept;
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  ~ScratchFile();

  // The bytes written at its end; returns where they begin. MapError when they cannot be written.
  std::int64_t Append(std::span<const std::uint8_t> bytes);
  // The file as a save takes pieces from it, as it is now.
  [[nodiscard]] OtherFile AsOtherFile() const;

 private:
  ScratchFile() = default;
  void Drop() noexcept;

  std::filesystem::path path_;
  std::string shown_;
  std::intptr_t file_ = -1;  // the descriptor (a handle on Windows) it is written through
  std::intptr_t lock_ = -1;  // held as long as it lives (POSIX)
  std::int64_t size_ = 0;
};

// The temporary file as a finishing step sees it: a read of up to `count` bytes at `at` (the bytes
// it got; 0 or less when it could not), and a write of all `count` bytes at `at`.
using ReadTemp = std::function<std::int64_t(std::uint8_t* into, std::size_t count, std::int64_t at)>;
using WriteTemp = std::function<bool(const std::uint8_t* bytes, std::size_t count, std::int64_t at)>;
// A last step over the new content, before it is flushed: false when it fails, with `why` set.
using FinishTemp = std::function<bool(const ReadTemp& read, const WriteTemp& write, std::string& why)>;

// A new content described by what it shares with an old file: it starts as a copy of `source`
// (the target itself, or the file a backup copies), then each piece is written over it in turn;
// the file only ever grows. The copy and the pieces from the old file are taken by the file
// system where it shares blocks between files (a clone costs no writing), else copied inside the
// kernel, else read and written; only the rest passes through this process. `finish`, when
// given, then reads and writes the new content as it likes (the map's signature pass).
struct FileChanges {
  std::filesystem::path source;
  std::vector<FilePiece> pieces;
  FinishTemp finish;
  std::vector<OtherFile> others;  // the files pieces name by `other`, copied as the old file's are
};

// How far the copying of a file's old bytes may go, for the tests and the benchmark; set by the
// environment variable SABLEWREN_COPY ("clone", the default; "kernel": no clone; "user": neither a
// clone nor a kernel copy, every byte read and written).
enum class CopyWay { Clone, Kernel, User };
[[nodiscard]] CopyWay AllowedCopyWay();

// The target replaced by the new content `changes` describes, as the other WriteFileAtomically
// replaces it. With `expected`, the target must still be the file that stamp describes, checked
// before any work and again just before the rename (MapChangedOnDisk otherwise). Returns the
// stamp of the new file.
FileStamp WriteFileAtomically(const std::filesystem::path& target, const FileChanges& changes, ExistingTarget mode,
                              const std::string& shown, const FileStamp* expected = nullptr);

// Refuses (MapChangedOnDisk) a target that is no longer the file `expected` describes: another
// program changed, replaced or moved it.
void RequireStamp(const std::filesystem::path& target, const FileStamp& expected);

// Every check the replacement of an existing target makes before its first write, so that a
// refusal can come before any other work: a regular file the process may write, without other
// hard links (a rename would split them), whose owner and group a replacement made by this
// process can keep, in a folder where a temporary file can be made (one is made and removed).
// A MapError says what stands in the way.
void ProbeReplace(const std::filesystem::path& target, const std::string& shown);

// The check the writing of the new file `target` makes before its first write: a temporary file
// can be made in its folder (one is made and removed). A MapError says what stands in the way.
void ProbeNewFile(const std::filesystem::path& target, const std::string& shown);

// Whether this process may not write the file: the system's own access test with the effective
// ids (which honours access control lists), and for root, which passes that test whatever the
// bits say, a file without any write bit. Replacing a file by rename would go past that
// protection, so a protected file is never saved over.
[[nodiscard]] bool IsWriteProtected(const std::filesystem::path& file);

}  // namespace sablewren
