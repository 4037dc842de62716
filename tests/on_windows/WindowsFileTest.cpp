// The core's file handling with Windows' own means, run on Windows (or under Wine): each test
// makes its files with the wide Windows calls, as another Windows program would, and checks what
// the core does with them.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <filesystem>
#include <string>
#include <vector>

#include "file/AtomicFile.h"
#include "file/ByteImage.h"
#include "map/MapFile.h"
#include "file/FileReason.h"
#include "file/FileSource.h"
#include "file/FileStamp.h"
#include "file/MapError.h"
#include "file/FileLock.h"
#include "file/FolderListing.h"
#include "file/WindowsFileIo.h"

using namespace sablewren;

namespace fs = std::filesystem;

namespace {

// A fresh folder under the user's temporary folder, removed with what it holds.
class Folder {
 public:
  Folder() {
    // Wine reuses process ids, and a folder of an earlier run may be there still (a long path
    // that could not be removed): the clock tells this run's folders apart.
    path_ = fs::temp_directory_path() / ("sablewren-" + std::to_string(GetCurrentProcessId()) + "-" +
                                         std::to_string(GetTickCount64()) + "-" + std::to_string(counter_++));
    // The overloads taking an error code do not throw, so a folder that is not there, or cannot be
    // removed, does not stop the test here. The creation below does throw, since no test can run
    // without its folder.
    std::error_code error;
    fs::remove_all(path_, error);
    fs::create_directories(path_);
  }
  // A copy would remove the folder in its destructor while the other object still used it.
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  // Nothing thrown may leave a destructor, so the walk steps with increment(error) instead of a
  // range-for, whose ++ throws. An error ends the walk, and the removal is still tried.
  ~Folder() {
    std::error_code error;
    for (fs::recursive_directory_iterator it(path_, error), end; !error && it != end; it.increment(error)) {
      SetFileAttributesW(it->path().c_str(), FILE_ATTRIBUTE_NORMAL);  // read-only files too
    }
    fs::remove_all(path_, error);
  }
  [[nodiscard]] const fs::path& path() const { return path_; }

 private:
  // Shared by all Folder objects: two made within the same clock tick of one process still get
  // different names.
  static inline int counter_ = 0;
  fs::path path_;
};

// Makes the file, or empties an existing one first, so a second and shorter Write leaves no tail
// of the first. The ASSERT macros return from this function only; the calling test goes on with
// the failure recorded.
void Write(const fs::path& file, const std::string& bytes) {
  // Share mode 0 makes this open fail while another handle can read or write the file. A test that
  // writes a file again after a save thus also relies on the save having closed it.
  HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << GetLastError();
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
  CloseHandle(h);
}

// Gives the whole content, or a marker text that no test expects, so that a failed open shows up
// in the comparison. Sharing only reading, the open also fails while anyone holds the file open
// for writing.
std::string Read(const fs::path& file) {
  HANDLE h = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return "<cannot open>";
  std::string bytes(static_cast<std::size_t>(fs::file_size(file)), '\0');
  DWORD got = 0;
  ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
  CloseHandle(h);
  // Cut to what was really read: a failed or short read gives fewer bytes, not a tail of zeros.
  bytes.resize(got);
  return bytes;
}

std::string Text(const ByteImage& image) { return std::string(image.begin(), image.end()); }

// An empty result means that nothing was thrown, so the same helper serves to check success and
// refusal. Only MapError is caught; another exception leaves the helper and fails the test.
std::string ErrorOf(const std::function<void()>& run) {
  try {
    run();
  } catch (const MapError& e) {
    return e.what();
  }
  return "";
}

// The new content: the old file with `replacement` over its first bytes.
FileChanges Over(const fs::path& old, const std::string& replacement) {
  FileChanges changes{old, {}, {}, {}};
  // Covers the new file from 0 for the replacement's length: "new" over "old bytes" gives "new
  // bytes". The piece is handed the address of the characters, so the string must live until the
  // save is done; the callers build this inside the save's own call, where a temporary lasts long
  // enough.
  changes.pieces.push_back(
      {0, static_cast<std::int64_t>(replacement.size()), -1, reinterpret_cast<const std::uint8_t*>(replacement.data()), -1});
  return changes;
}

}  // namespace

TEST(WindowsPaths, AFileNamedInUtf8IsTheFileOfThatWideNameAndReadsAndSavesThere) {
  Folder folder;
  // "Zoë Mods\Лёд 地图.map", made with the wide call as Explorer would make it.
  const fs::path wideFolder = folder.path() / L"Zo\u00EB Mods";
  fs::create_directory(wideFolder);
  const fs::path wide = wideFolder / L"\u041B\u0451\u0434 \u5730\u56FE.map";
  Write(wide, "old bytes");
  // From here the core is given only the UTF-8 name, and must find its way back to the wide one.
  // The ë has to become the two bytes C3 AB; a conversion through an ANSI code page would give
  // something else.
  const std::string utf8 = PathToUtf8(wide);
  EXPECT_NE(utf8.find("Zo\xC3\xAB Mods"), std::string::npos) << utf8;

  const auto source = FileSource::Open(utf8);
  EXPECT_EQ(Text(ByteImage::OfFile(source, 9)), "old bytes");
  (void)WriteFileAtomically(PathFromUtf8(utf8), Over(PathFromUtf8(utf8), "new"), ExistingTarget::Replace, utf8);
  EXPECT_EQ(Read(wide), "new bytes");
}

TEST(WindowsPaths, APathLongerThanMaxPathIsReadAndSaved) {
  Folder folder;
  // Each round adds a separator and 40 characters, so the path ends between 300 and 340, past
  // MAX_PATH (260), while each single name stays well below the file system's own limit of 255.
  fs::path deep = folder.path();
  while (deep.native().size() < 300) deep /= std::wstring(40, L'd');
  fs::create_directories(deep);
  const fs::path file = deep / L"long.map";
  // Without this the test could pass on a short path and prove nothing.
  ASSERT_GT(file.native().size(), static_cast<std::size_t>(MAX_PATH));
  Write(file, "old bytes");

  EXPECT_EQ(Text(ByteImage::OfFile(FileSource::Open(PathToUtf8(file)), 9)), "old bytes");
  (void)WriteFileAtomically(file, Over(file, "new"), ExistingTarget::Replace, PathToUtf8(file));
  EXPECT_EQ(Read(file), "new bytes");
}

TEST(WindowsPaths, AFolderLongerThanMaxPathIsListedAndItsLeftoversAreSwept) {
  Folder folder;
  fs::path deep = folder.path();
  while (deep.native().size() < 300) deep /= std::wstring(40, L'd');
  fs::create_directories(deep / L"inside");
  ASSERT_GT(deep.native().size(), static_cast<std::size_t>(MAX_PATH));
  Write(deep / L"a.map", "old bytes");
  const fs::path leftover = deep / L".a.map.sablewren-4294967292-0.tmp";  // of a process that ended
  Write(leftover, "left");

  const FolderListing listing = ListFolder(deep);

  EXPECT_EQ(listing.failure, "");
  std::vector<std::string> listed;
  for (const FolderEntry& entry : listing.entries) {
    listed.push_back(PathToUtf8(entry.path.filename()) + (entry.folder ? " folder" : entry.file ? " file" : " other"));
    // Entries carry the full path in the form the caller gave, with no long-path prefix added to
    // it.
    EXPECT_EQ(entry.path.parent_path(), deep);
  }
  // Folders are listed in no promised order. Sorted by bytes, the name with the leading dot comes
  // first.
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string>{".a.map.sablewren-4294967292-0.tmp file", "a.map file", "inside folder"}));
  // A folder that is not there is told in the failure field, not thrown: an exception here would
  // fail the test.
  EXPECT_EQ(ListFolder(deep / L"none").failure, "it does not exist");
  // A save there sweeps it, as in any folder; so does an import's file of new data made there.
  (void)WriteFileAtomically(deep / L"a.map", Over(deep / L"a.map", "new"), ExistingTarget::Replace, "a.map");
  EXPECT_EQ(GetFileAttributesW(leftover.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(Read(deep / L"a.map"), "new bytes");
  // The save above has removed the leftover, so it is made again to show that ScratchFile::Make
  // sweeps by itself.
  Write(leftover, "left again");
  {
    const ScratchFile scratch = ScratchFile::Make(deep / L"a.map", "a.map");
    EXPECT_EQ(GetFileAttributesW(leftover.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(ListFolder(deep).entries.size(), 3u);  // the map, the folder inside, the scratch file
  }
  // The scratch file went with its object at the end of the block, leaving the map and the folder
  // inside.
  EXPECT_EQ(ListFolder(deep).entries.size(), 2u);
}

TEST(WindowsAttributes, TheReadOnlyAttributeMakesTheMapReadOnly) {
  Folder folder;
  const fs::path file = folder.path() / L"ro.map";
  Write(file, "map");
  EXPECT_FALSE(IsWriteProtected(file));
  ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_TRUE(IsWriteProtected(file));
  const std::string shown = PathToUtf8(file);
  // Open and RequireSavable run under one check, so the exact message counts and not which of the
  // two throws it.
  EXPECT_EQ(ErrorOf([&] { MapFile::Open(shown).RequireSavable(); }),
            "The map \"" + shown + "\" is read-only: make it writable to internalize into it.");
  EXPECT_EQ(Read(file), "map");
}

TEST(WindowsAttributes, AReplacedFileKeepsItsAttributesAndANewOneIsNeverReplaced) {
  Folder folder;
  const fs::path file = folder.path() / L"hidden.map";
  Write(file, "old bytes");
  ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));

  (void)WriteFileAtomically(file, Over(file, "new"), ExistingTarget::Replace, PathToUtf8(file));

  EXPECT_EQ(Read(file), "new bytes");
  // Only the hidden flag is tested: it can come from the old file alone, whereas Windows sets the
  // archive flag on newly made files anyway.
  const DWORD attributes = GetFileAttributesW(file.c_str());
  EXPECT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN) << attributes;
  // A backup must be new: an existing file of that name is kept.
  const fs::path backup = folder.path() / L"backup.map";
  Write(backup, "someone's");
  EXPECT_NE(ErrorOf([&] {
              (void)WriteFileAtomically(backup, FileChanges{file, {}, {}, {}}, ExistingTarget::MustNotExist,
                                        PathToUtf8(backup));
            }),
            "");
  EXPECT_EQ(Read(backup), "someone's");
  // Only the two files: no temporary file is left.
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder.path())) ++entries;
  EXPECT_EQ(entries, 2);
}

TEST(WindowsChanges, AMapWrittenByAnotherProgramIsRefusedAtTheSave) {
  Folder folder;
  const fs::path file = folder.path() / L"a.map";
  Write(file, "read by us");
  // Taken before the other program's write, as the state the map was read in. The save gets it as
  // its last argument and must find that the file no longer matches: both its time and its length
  // (10 bytes, then 14) differ.
  const auto stamp = StampOf(file);
  ASSERT_TRUE(stamp.has_value());
  Sleep(20);  // past the file system's time resolution
  Write(file, "theirs, longer");

  const std::string error = ErrorOf([&] {
    (void)WriteFileAtomically(file, Over(file, "ours"), ExistingTarget::Replace, PathToUtf8(file), &*stamp);
  });
  EXPECT_EQ(error, MapChangedOnDisk().what());
  EXPECT_EQ(Read(file), "theirs, longer");
}

TEST(WindowsChanges, PiecesOfASharedMapAreCopiedUnlessItChangedSinceItWasChecked) {
  Folder folder;
  const fs::path file = folder.path() / L"a.map", shared = folder.path() / L"shared.map";
  Write(file, "map:");
  Write(shared, "header, then the chunk's raw data");
  const auto stamp = StampOf(shared);
  ASSERT_TRUE(stamp.has_value());
  FileChanges changes{file, {}, {}, {OtherFile{shared, *stamp, "shared.map"}}};
  // At 4 of the new file, right after "map:", go 25 bytes taken from offset 8 of the other file
  // with index 0 in the list above. "header, " is 8 bytes long, so the copy starts at "then" and
  // runs to the end of the text.
  changes.pieces.push_back({4, 25, 8, nullptr, 0});
  (void)WriteFileAtomically(file, changes, ExistingTarget::Replace, PathToUtf8(file));
  EXPECT_EQ(Read(file), "map:then the chunk's raw data");

  Sleep(20);  // past the file system's time resolution
  Write(shared, "another shared map, of another size");
  // The same changes are used again, still holding the stamp of the first content. The map is
  // shown as "a.map" here so that the expected message has no temporary path in it.
  const std::string error = ErrorOf([&] { (void)WriteFileAtomically(file, changes, ExistingTarget::Replace, "a.map"); });
  EXPECT_EQ(error, "Could not save \"a.map\": \"shared.map\" changed or was replaced while the map was being saved.");
  EXPECT_EQ(Read(file), "map:then the chunk's raw data");
  // The other file gone: its reason is told as its own, not as the map's.
  fs::remove(shared);
  const std::string gone = ErrorOf([&] { (void)WriteFileAtomically(file, changes, ExistingTarget::Replace, "a.map"); });
  EXPECT_EQ(gone, "Could not save \"a.map\": \"shared.map\" could not be opened while the map was being saved (it does not exist).");
  EXPECT_EQ(Read(file), "map:then the chunk's raw data");
}

TEST(WindowsChanges, AMapCutShortWhileOpenIsRefusedAsItIsRead) {
  Folder folder;
  const fs::path file = folder.path() / L"cut.map";
  Write(file, std::string(64 << 10, 'm'));
  const ByteImage image = ByteImage::OfFile(FileSource::Open(PathToUtf8(file)), 64 << 10);
  EXPECT_EQ(image[10], 'm');  // the first page is read

  // Another program truncates the file while the map is open: allowed, since we share writing.
  HANDLE other = CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE) << GetLastError();
  LARGE_INTEGER at{};
  at.QuadPart = 4096;
  // SetEndOfFile cuts at the handle's current position, so the position has to be moved to 4096
  // first.
  ASSERT_TRUE(SetFilePointerEx(other, at, nullptr, FILE_BEGIN));
  ASSERT_TRUE(SetEndOfFile(other));
  CloseHandle(other);

  // 40000 lies within the 65536 bytes the image was opened with but past the cut at 4096. Bytes
  // not yet loaded must be fetched from the file, and finding them gone has to throw rather than
  // give made-up content.
  EXPECT_EQ(ErrorOf([&] { (void)image[40000]; }), MapChangedOnDisk().what());
}

TEST(WindowsChanges, AMapOpenForReadingIsReplacedAndTheOpenImageStillReadsTheOldOne) {
  Folder folder;
  const fs::path file = folder.path() / L"open.map";
  Write(file, std::string(8192, 'o'));
  const ByteImage image = ByteImage::OfFile(FileSource::Open(PathToUtf8(file)), 8192);
  // Held during the save below, which must work while its own process has the map locked. A wait
  // of 0 means that the lock is taken at once or refused.
  const FileLock lock(PathToUtf8(file), std::chrono::milliseconds(0));

  (void)WriteFileAtomically(file, Over(file, "new"), ExistingTarget::Replace, PathToUtf8(file));

  // Three new bytes, then the first one kept from the old content.
  EXPECT_EQ(Read(file).substr(0, 4), "newo");
  // The test has not touched this byte before the replacement, so it checks that the image can
  // still read through its open source afterwards.
  EXPECT_EQ(image[5000], 'o');
}

TEST(WindowsLock, ASecondLockWaitsThenGivesUpAndIsTakenOnceTheFirstIsLetGo) {
  Folder folder;
  const fs::path file = folder.path() / L"locked.map";
  Write(file, "map");
  const std::string shown = PathToUtf8(file);
  {
    // Both locks belong to this one process and thread, so a lock must also hold against its own
    // process. The block's end lets it go.
    const FileLock first(shown, std::chrono::milliseconds(0));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ErrorOf([&] { const FileLock second(shown, std::chrono::milliseconds(200)); }),
              "Could not lock \"" + shown + "\": another program is saving this map (waited 0.2 seconds for it).");
    // Only the lower bound is checked, as a busy machine may take any time longer. The clock
    // starts before the second lock is tried, so the full wait falls inside the measured span.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    // The lock keeps no one from reading the map.
    EXPECT_EQ(Read(file), "map");
  }
  EXPECT_EQ(ErrorOf([&] { const FileLock again(shown, std::chrono::milliseconds(0)); }), "");
}

TEST(WindowsReasons, AMissingFileReadsAsOnEveryPlatform) {
  Folder folder;
  const std::string missing = PathToUtf8(folder.path() / L"none.map");
  EXPECT_EQ(ErrorOf([&] { (void)FileSource::Open(missing); }), "Could not read \"" + missing + "\": it does not exist.");
  // The codes are passed in directly, since a full disk cannot easily be brought about in a test.
  EXPECT_EQ(WindowsFileReason(ERROR_DISK_FULL), "the disk is full");
  EXPECT_EQ(WindowsFileReason(ERROR_ACCESS_DENIED), "permission denied");
}

namespace {

std::vector<std::string> Entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(PathToUtf8(entry.path().filename()));
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

TEST(WindowsSideFiles, AMapHeldWithReadOnlySharingIsRefusedAndLeavesNoFileBehind) {
  Folder folder;
  const fs::path file = folder.path() / L"held.map";
  Write(file, "theirs to read");
  // Without FILE_SHARE_DELETE this handle keeps the file from being renamed over or deleted, so
  // the save can write its new content but not put it in place.
  HANDLE other = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE) << GetLastError();
  const std::string error = ErrorOf([&] {
    (void)WriteFileAtomically(file, Over(file, "ours"), ExistingTarget::Replace, PathToUtf8(file));
  });
  CloseHandle(other);
  // Only the start of the message is checked, as the reason after it depends on what Windows
  // reports.
  EXPECT_NE(error.find("Could not save"), std::string::npos) << error;
  EXPECT_EQ(Read(file), "theirs to read");
  EXPECT_EQ(Entries(folder.path()), std::vector<std::string>{"held.map"});
}

TEST(WindowsSideFiles, LeftoversOfEndedProcessesAreSweptAndATakenNameIsPassedOver) {
  Folder folder;
  const fs::path file = folder.path() / L"a.map";
  Write(file, "old");
  // A leftover of a process that ended (no process has id 4294967292), one of a backup, and a
  // file this process holds open, as a save being written holds its own.
  Write(folder.path() / L".a.map.sablewren-4294967292-0.tmp", "left");
  Write(folder.path() / L".a.bak.map.sablewren-4294967292-3.tmp", "left by a backup");
  const fs::path live = folder.path() / (".a.map.sablewren-" + std::to_string(GetCurrentProcessId()) + "-999999.tmp");
  Write(live, "being written");
  // Share mode 0 keeps others from opening or deleting the file, so the sweep meets a file in use
  // and must go on past it without failing the save.
  HANDLE held = CreateFileW(live.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);

  (void)WriteFileAtomically(file, Over(file, "new"), ExistingTarget::Replace, PathToUtf8(file));
  CloseHandle(held);

  EXPECT_EQ(Read(file), "new");
  // Both leftovers are gone, the backup's too, though the save was of a.map. The held file stays,
  // and the save's own temporary file has left no entry.
  EXPECT_EQ(Entries(folder.path()), (std::vector<std::string>{PathToUtf8(live.filename()), "a.map"}));
}
