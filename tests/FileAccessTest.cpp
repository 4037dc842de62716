// Whole-file reading, and the atomic save with its failure paths and its ways of copying on real
// file systems.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "file/AtomicFile.h"
#include "file/ByteImage.h"
#include "file/FileSource.h"
#include "file/ByteImage.h"
#include "file/FileSource.h"
#include "MapErrorOf.h"
#include "ScopedCopyWay.h"
#include "ScopedMount.h"
#include "TempFolder.h"

using namespace sablewren;

namespace fs = std::filesystem;

namespace {

std::string Utf8(const fs::path& p) { return p.string(); }

ByteImage Bytes(const std::string& text) {
  ByteImage image(text.size());
  std::copy(text.begin(), text.end(), image.begin());
  return image;
}

// Only the files a test made itself: no temporary file may be left over.
std::vector<std::string> Entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The bytes written over the file from its first byte, atomically, its bytes past them kept.
void SaveFileBytes(const fs::path& file, const ByteImage& bytes) {
  FileChanges changes{file, {}, {}, {}};
  changes.pieces.push_back({0, static_cast<std::int64_t>(bytes.size()), -1, bytes.data(), -1});
  (void)WriteFileAtomically(file, changes, ExistingTarget::Replace, file.string());
}

}  // namespace

TEST(FileSource, AnImageOfTheFileReadsItsBytesAtItsOwnOrAGivenLength) {
  TempFolder folder;
  WriteWholeFile(folder / "ten", "0123456789");
  const auto source = FileSource::Open(Utf8(folder / "ten"));
  EXPECT_EQ(ByteImage::OfFile(source, 10), Bytes("0123456789"));
  EXPECT_EQ(ByteImage::OfFile(source, 16), Bytes(std::string("0123456789") + std::string(6, '\0')));
  EXPECT_EQ(ByteImage::OfFile(source, 4), Bytes("0123"));
}

TEST(FileSource, ALargeFileReadAsItIsNeededIsWholeAndInOrder) {
  TempFolder folder;
  std::string content((std::size_t{100} << 20) + 12345, '\0');
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i % 251 + 1);
  WriteWholeFile(folder / "large.map", content);
  const auto source = FileSource::Open(Utf8(folder / "large.map"));
  // A few scattered bytes first, so that the whole is put together from runs of pages read and not.
  ByteImage image = ByteImage::OfFile(source, content.size() + (std::size_t{70} << 20));
  const ByteImage& lazy = image;
  for (std::size_t at : {std::size_t{5000}, std::size_t{3} << 20, content.size() - 1}) {
    EXPECT_EQ(lazy[at], static_cast<std::uint8_t>(content[at])) << at;
  }
  EXPECT_EQ(std::memcmp(content.data(), image.begin(), content.size()), 0);
  // Past the file's end the image holds zeros.
  EXPECT_TRUE(std::all_of(image.begin() + static_cast<std::ptrdiff_t>(content.size()), image.end(),
                          [](std::uint8_t b) { return b == 0; }));
}

TEST(FileSource, RefusesWhatCannotBeAMapNamingPathAndReason) {
  TempFolder folder;
  WriteWholeFile(folder / "empty.map", "");
  fs::create_directory(folder / "dir.map");
  const struct {
    std::string name;
    std::string reason;
  } cases[] = {
      {"missing.map", "it does not exist"},
      {"empty.map", "it is empty"},
      {"dir.map", "it is a directory"},
  };
  for (const auto& c : cases) {
    const std::string path = Utf8(folder / c.name);
    EXPECT_EQ(MapErrorOf([&] { (void)FileSource::Open(path); }), "Could not read \"" + path + "\": " + c.reason + ".");
  }
}

TEST(FileSource, UnreadableFileIsRefused) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads any file whatever its permission bits";
  TempFolder folder;
  WriteWholeFile(folder / "locked.map", "data");
  fs::permissions(folder / "locked.map", fs::perms::none);
  EXPECT_NE(MapErrorOf([&] { (void)FileSource::Open(Utf8(folder / "locked.map")); }).find("permission denied"),
            std::string::npos);
}

TEST(SaveFileBytes, WritesFromTheFirstByteAndNeverShortensTheFile) {
  TempFolder folder;
  const fs::path file = folder / "ten.map";
  WriteWholeFile(file, "0123456789");
  SaveFileBytes(file, Bytes("abcd"));
  EXPECT_EQ(ReadWholeFile(file), "abcd456789");
  SaveFileBytes(file, Bytes("ABCDEFGHIJKLMN"));
  EXPECT_EQ(ReadWholeFile(file), "ABCDEFGHIJKLMN");
  EXPECT_EQ(Entries(folder.path()), std::vector<std::string>{"ten.map"});
}

TEST(SaveFileBytes, ALargeImageIsWrittenWholeAndTheFileKeepsItsLongerTail) {
  TempFolder folder;
  const fs::path file = folder / "large.map";
  // Sizes around the block the disk can take directly, with and without a partial last block.
  for (const std::size_t size : {std::size_t{1} << 20, (std::size_t{5} << 20) + 123, (std::size_t{3} << 20) - 1}) {
    std::string old(size + 10000, '\0');
    for (std::size_t i = 0; i < old.size(); ++i) old[i] = static_cast<char>(i % 253);
    WriteWholeFile(file, old);
    std::string image(size, '\0');
    for (std::size_t i = 0; i < size; ++i) image[i] = static_cast<char>(i % 241 + 7);

    SaveFileBytes(file, Bytes(image));

    const std::string saved = ReadWholeFile(file);
    ASSERT_EQ(saved.size(), old.size()) << size;
    EXPECT_TRUE(saved.compare(0, size, image) == 0) << "image of " << size << " bytes";
    EXPECT_TRUE(saved.compare(size, std::string::npos, old, size) == 0) << "tail after " << size << " bytes";
  }
  EXPECT_EQ(Entries(folder.path()), std::vector<std::string>{"large.map"});
}

TEST(SaveFileBytes, KeepsPermissionsAndReplacesTheTargetOfASymbolicLink) {
  TempFolder folder;
  fs::create_directory(folder / "real");
  const fs::path target = folder / "real" / "a.map";
  WriteWholeFile(target, "old bytes");
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink(target, folder / "link.map");

  SaveFileBytes(folder / "link.map", Bytes("new"));

  EXPECT_TRUE(fs::is_symlink(folder / "link.map"));
  EXPECT_EQ(ReadWholeFile(target), "new bytes");
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(ScratchFile, IsMadeBesideTheRealFileWhereItsSaveIsMadeAndSweptAsThatIs) {
  TempFolder folder;
  fs::create_directory(folder / "real");
  fs::create_directory(folder / "links");
  const fs::path map = folder / "real" / "a.map";
  WriteWholeFile(map, "old bytes");
  fs::create_symlink(map, folder / "links" / "a.map");
  // What a killed import left beside the map's real file: swept when the next scratch file is made.
  WriteWholeFile(folder / "real" / ".scratch.sablewren-1-0.tmp", "left by a killed import");
  {
    ScratchFile scratch = ScratchFile::Make(folder / "links" / "a.map", "links/a.map");
    (void)scratch.Append(std::vector<std::uint8_t>(4096, 7));
    EXPECT_EQ(Entries(folder / "links"), std::vector<std::string>{"a.map"});
    const std::vector<std::string> real = Entries(folder / "real");
    ASSERT_EQ(real.size(), 2u);
    EXPECT_TRUE(real[0].starts_with(".scratch.sablewren-") && real[0].ends_with(".tmp")) << real[0];
    EXPECT_NE(real[0], ".scratch.sablewren-1-0.tmp");
    EXPECT_EQ(real[1], "a.map");
    // A save of the map sweeps only what nobody holds: the live scratch file stays.
    SaveFileBytes(folder / "links" / "a.map", Bytes("new"));
    EXPECT_EQ(Entries(folder / "real").size(), 2u);
  }
  EXPECT_EQ(Entries(folder / "real"), std::vector<std::string>{"a.map"});
}

TEST(SaveFileBytes, DirectoryTargetIsRefused) {
  TempFolder folder;
  fs::create_directory(folder / "dir.map");
  EXPECT_EQ(MapErrorOf([&] { SaveFileBytes(folder / "dir.map", Bytes("x")); }),
            "Could not save \"" + Utf8(folder / "dir.map") + "\": it is a directory.");
  EXPECT_EQ(Entries(folder.path()), std::vector<std::string>{"dir.map"});
}

TEST(SaveFileBytes, FullDiskLeavesTheFileAsItWasAndNoTemporaryFile) {
  TempFolder folder;
  ScopedMount disk(folder.path(), "64k");
  if (!disk.mounted()) GTEST_SKIP() << disk.whyNot();
  const fs::path file = folder / "full.map";
  const std::string old(40 * 1024, 'o');
  WriteWholeFile(file, old);

  // Small or large, the disk fills before the new file is whole.
  for (const std::size_t size : {std::size_t{41} * 1024, std::size_t{2} << 20}) {
    const std::string error = MapErrorOf([&] { SaveFileBytes(file, Bytes(std::string(size, 'n'))); });

    EXPECT_EQ(error, "Could not save \"" + Utf8(file) + "\": the disk is full.") << size;
    EXPECT_EQ(ReadWholeFile(file), old) << size;
    EXPECT_EQ(Entries(folder.path()), std::vector<std::string>{"full.map"}) << size;
  }
}

TEST(SaveFileBytes, ReadOnlyFileSystemLeavesTheFileAsItWas) {
  TempFolder folder;
  ScopedMount disk(folder.path(), "1m");
  if (!disk.mounted()) GTEST_SKIP() << disk.whyNot();
  const fs::path file = folder / "ro.map";
  WriteWholeFile(file, "old");
  ASSERT_TRUE(disk.RemountReadOnly());

  const std::string error = MapErrorOf([&] { SaveFileBytes(file, Bytes("new")); });

  EXPECT_NE(error.find("the file system is read-only"), std::string::npos) << error;
  EXPECT_EQ(ReadWholeFile(file), "old");
  EXPECT_EQ(Entries(folder.path()), std::vector<std::string>{"ro.map"});
}

TEST(SaveFileBytes, RemovesTemporaryFilesNobodyHoldsLockedWhateverTheirPid) {
  TempFolder folder;
  const fs::path file = folder / "a.map";
  WriteWholeFile(file, "old");
  const std::string self = std::to_string(::getpid());
  WriteWholeFile(folder / ".a.map.sablewren-99999999-0.tmp", "left by a killed run");
  WriteWholeFile(folder / (".a.map.sablewren-" + self + "-0.tmp"), "left by a run that had this pid too");
  WriteWholeFile(folder / ".a.bak3.map.sablewren-1-0.tmp", "left by a killed backup");
  WriteWholeFile(folder / ".a.map.sablewren-notes.tmp", "not one of ours");
  // A save being written holds its temporary file locked.
  const fs::path live = folder / ".b.map.sablewren-1-7.tmp";
  WriteWholeFile(live, "a live save's");
  const int held = ::open(live.c_str(), O_RDONLY);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  SaveFileBytes(file, Bytes("new"));
  ::close(held);

  EXPECT_EQ(Entries(folder.path()),
            (std::vector<std::string>{".a.map.sablewren-notes.tmp", ".b.map.sablewren-1-7.tmp", "a.map"}));
  EXPECT_EQ(ReadWholeFile(file), "new");
}

namespace {

// How many of a file's bytes share their blocks with another file, as the file system reports.
std::int64_t SharedBytes(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY);
  if (fd < 0) return -1;
  constexpr unsigned kExtents = 256;
  std::vector<std::uint8_t> buffer(sizeof(fiemap) + kExtents * sizeof(fiemap_extent));
  auto* map = reinterpret_cast<fiemap*>(buffer.data());
  std::int64_t shared = 0;
  std::uint64_t start = 0;
  for (bool last = false; !last;) {
    std::memset(buffer.data(), 0, buffer.size());
    map->fm_start = start;
    map->fm_length = FIEMAP_MAX_OFFSET - start;
    map->fm_flags = FIEMAP_FLAG_SYNC;
    map->fm_extent_count = kExtents;
    if (::ioctl(fd, FS_IOC_FIEMAP, map) != 0 || map->fm_mapped_extents == 0) break;
    for (unsigned i = 0; i < map->fm_mapped_extents; ++i) {
      const fiemap_extent& e = map->fm_extents[i];
      if (e.fe_flags & FIEMAP_EXTENT_SHARED) shared += static_cast<std::int64_t>(e.fe_length);
      last = (e.fe_flags & FIEMAP_EXTENT_LAST) != 0;
      start = e.fe_logical + e.fe_length;
    }
  }
  ::close(fd);
  return shared;
}

}  // namespace

TEST(SaveChanges, TheNewContentIsTheOldWithThePiecesOverItByEveryWayAndAClonePaysOnlyForThePieces) {
  TempFolder folder;
  fs::create_directory(folder / "xfs");
  const auto disk = ScopedMount::SharingBlocks(folder / "xfs");
  if (!disk->mounted()) GTEST_SKIP() << disk->whyNot();
  const fs::path old = folder / "xfs" / "old.map";
  std::string oldBytes(8 << 20, '\0');
  for (std::size_t i = 0; i < oldBytes.size(); ++i) oldBytes[i] = static_cast<char>(i * 7 / 4096);
  WriteWholeFile(old, oldBytes);
  const std::string written(4096, 'w');

  for (const char* way : kCopyWays) {
    SCOPED_TRACE(way);
    const ScopedCopyWay chosen(way);
    const fs::path target = folder / "xfs" / (std::string(way) + ".map");
    // A block written over, the first MiB moved to the end (as the tag index moves), and all but
    // the first 100 bytes moved up by whole blocks from an offset off the blocks (as the proper
    // method moves the index and the tag data by a multiple of the block size): its first bytes
    // up to a block boundary copied, the rest cloned.
    FileChanges changes{old, {}, {}, {}};
    changes.pieces.push_back({4096, 4096, -1, reinterpret_cast<const std::uint8_t*>(written.data()), -1});
    changes.pieces.push_back({8 << 20, 1 << 20, 0, nullptr, -1});
    changes.pieces.push_back({(9 << 20) + 100, (8 << 20) - 100, 100, nullptr, -1});
    (void)WriteFileAtomically(target, changes, ExistingTarget::MustNotExist, target.string());

    std::string expected = oldBytes;
    expected.replace(4096, 4096, written);
    expected += oldBytes.substr(0, 1 << 20);
    expected += std::string(100, '\0') + oldBytes.substr(100);
    EXPECT_TRUE(ReadWholeFile(target) == expected);
    const std::int64_t shared = SharedBytes(target);
    if (std::string(way) == "clone") {
      EXPECT_GE(shared, (17 << 20) - 3 * 4096);  // all but the block written and the moved bytes' first block
    } else if (std::string(way) == "user") {
      EXPECT_EQ(shared, 0);
    }
    fs::remove(target);
  }
}

TEST(SaveChanges, PiecesOfAnotherFileAreCopiedByEveryWayAndRefusedOnceThatFileChanged) {
  TempFolder folder;
  const fs::path old = folder / "old.map", other = folder / "shared.map";
  const std::string oldBytes(3 << 20, 'o');
  std::string otherBytes(5 << 20, '\0');
  for (std::size_t i = 0; i < otherBytes.size(); ++i) otherBytes[i] = static_cast<char>(i * 13 / 4096);
  WriteWholeFile(old, oldBytes);
  WriteWholeFile(other, otherBytes);
  const auto stamp = StampOf(other);
  ASSERT_TRUE(stamp);
  // 2 MiB and 100 bytes of the other file from offset 4196 appended (as a chunk from a shared map).
  FileChanges changes{old, {}, {}, {OtherFile{other, *stamp, "shared.map"}}};
  changes.pieces.push_back({3 << 20, (2 << 20) + 100, 4196, nullptr, 0});
  std::string expected = oldBytes + otherBytes.substr(4196, (2 << 20) + 100);
  for (const char* way : kCopyWays) {
    SCOPED_TRACE(way);
    const ScopedCopyWay chosen(way);
    const fs::path target = folder / (std::string(way) + ".map");
    (void)WriteFileAtomically(target, changes, ExistingTarget::MustNotExist, target.string());
    EXPECT_TRUE(ReadWholeFile(target) == expected);
  }
  // Another version of the other file than the one whose bytes were checked: nothing is saved.
  WriteWholeFile(other, otherBytes.substr(0, 4 << 20));
  const fs::path target = folder / "changed.map";
  const std::string error = MapErrorOf([&] { (void)WriteFileAtomically(target, changes, ExistingTarget::MustNotExist, "changed.map"); });
  EXPECT_EQ(error, "Could not save \"changed.map\": \"shared.map\" changed or was replaced while the map was being saved.");
  EXPECT_FALSE(fs::exists(target));
  // The other file gone: its reason is told as its own, not as the map's.
  fs::remove(other);
  const std::string gone = MapErrorOf([&] { (void)WriteFileAtomically(target, changes, ExistingTarget::MustNotExist, "changed.map"); });
  EXPECT_EQ(gone, "Could not save \"changed.map\": \"shared.map\" could not be opened while the map was being saved (it does not exist).");
  EXPECT_FALSE(fs::exists(target));
}

// Thousands of pieces of every kind in one save, as a batch of many small chunks makes them:
// bytes and copies of the old file and of another, small ones that follow one another (which the
// save gathers), others in between that are large or lie elsewhere, later ones written over
// earlier ones inside and outside what is gathered, copies that jump back in their file, gaps
// past the old end, and copies that run past their file's end (the new file keeps what it has
// there). The new content is the old one with every piece written over it in turn.
TEST(SaveChanges, ManySmallPiecesOfEveryKindGiveTheOldContentWithEachPieceOverItInTurn) {
  TempFolder folder;
  const fs::path old = folder / "old.map", other = folder / "shared.map";
  std::string oldBytes(1 << 20, '\0'), otherBytes(3 << 20, '\0');
  for (std::size_t i = 0; i < oldBytes.size(); ++i) oldBytes[i] = static_cast<char>(i * 7 / 3);
  for (std::size_t i = 0; i < otherBytes.size(); ++i) otherBytes[i] = static_cast<char>(i * 13 / 5 + 1);
  WriteWholeFile(old, oldBytes);
  WriteWholeFile(other, otherBytes);
  const auto stamp = StampOf(other);
  ASSERT_TRUE(stamp);
  std::string memory(1 << 20, '\0');
  for (std::size_t i = 0; i < memory.size(); ++i) memory[i] = static_cast<char>(i * 3 + 5);

  FileChanges changes{old, {}, {}, {OtherFile{other, *stamp, "shared.map"}}};
  std::string expected = oldBytes;
  auto put = [&](std::int64_t to, const std::string& bytes) {
    if (expected.size() < static_cast<std::size_t>(to) + bytes.size()) expected.resize(static_cast<std::size_t>(to) + bytes.size());
    expected.replace(static_cast<std::size_t>(to), bytes.size(), bytes);
  };
  std::uint32_t seed = 41;
  auto next = [&](std::uint32_t below) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<std::int64_t>((seed >> 8) % below);
  };
  std::int64_t end = static_cast<std::int64_t>(oldBytes.size());  // where the next appended piece goes
  std::int64_t otherAt = 4096;                                      // the next copy of the other file, mostly in order
  for (int n = 0; n < 4000; ++n) {
    const std::int64_t count = next(20) == 0 ? 65536 + next(200000) : 1 + next(3000);
    const std::int64_t kind = next(10);
    std::int64_t to = end;
    if (next(8) == 0) to = next(static_cast<std::uint32_t>(end));  // over what is written already
    if (next(8) == 0) to = end + next(5000);                       // a gap, which stays zero
    if (kind < 5) {  // the other file, in order with small steps, now and then from elsewhere
      if (next(10) == 0) otherAt = next(static_cast<std::uint32_t>(otherBytes.size()));
      const std::int64_t from = otherAt;
      changes.pieces.push_back({to, count, from, nullptr, 0});
      put(to, otherBytes.substr(static_cast<std::size_t>(std::min<std::int64_t>(from, otherBytes.size())),
                                static_cast<std::size_t>(count)));
      otherAt = from + count + next(200);
      if (otherAt >= static_cast<std::int64_t>(otherBytes.size())) otherAt = next(4096);
    } else if (kind < 7) {  // the old file
      const std::int64_t from = next(static_cast<std::uint32_t>(oldBytes.size()));
      changes.pieces.push_back({to, count, from, nullptr, -1});
      put(to, oldBytes.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(count)));
    } else {  // bytes from memory
      const std::int64_t from = next(static_cast<std::uint32_t>(memory.size()) - 300000);
      changes.pieces.push_back({to, count, -1, reinterpret_cast<const std::uint8_t*>(memory.data()) + from, -1});
      put(to, memory.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(count)));
    }
    end = std::max<std::int64_t>(end, static_cast<std::int64_t>(expected.size()));
  }
  for (const char* way : kCopyWays) {
    SCOPED_TRACE(way);
    const ScopedCopyWay chosen(way);
    const fs::path target = folder / (std::string(way) + ".map");
    (void)WriteFileAtomically(target, changes, ExistingTarget::MustNotExist, target.string());
    const std::string written = ReadWholeFile(target);
    ASSERT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected);
  }
}

TEST(StagedFile, IsPlacedUnderItsNameOrRemovedAndNeverReplacesAFileUnasked) {
  TempFolder folder;
  NewFileFolders folders;
  // What a killed batch left: swept when the folder is first staged in.
  WriteWholeFile(folder / ".x.png.sablewren-1-0.tmp", "left by a killed extract");
  {
    StagedFile dropped = StageNewFile(folders, folder.path(), {'a'}, "a.png");
    EXPECT_EQ(Entries(folder.path()).size(), 1u);  // the temporary file, not the leftover
  }
  EXPECT_TRUE(Entries(folder.path()).empty());
  StagedFile staged = StageNewFile(folders, folder.path(), {'n', 'e', 'w'}, "new.png");
  (void)PlaceStaged(folders, staged, folder / "new.png", false, "new.png");
  EXPECT_EQ(ReadWholeFile(folder / "new.png"), "new");
  EXPECT_EQ(Entries(folder.path()), std::vector<std::string>{"new.png"});
  // A file that is there already: kept, unless replacing was asked for.
  StagedFile other = StageNewFile(folders, folder.path(), {'t', 'w', 'o'}, "new.png");
  EXPECT_EQ(MapErrorOf([&] { (void)PlaceStaged(folders, other, folder / "new.png", false, "new.png"); }),
            "Could not save \"new.png\": the file already exists.");
  EXPECT_EQ(ReadWholeFile(folder / "new.png"), "new");
  StagedFile replacing = StageNewFile(folders, folder.path(), {'t', 'w', 'o'}, "new.png");
  (void)PlaceStaged(folders, replacing, folder / "new.png", true, "new.png");
  EXPECT_EQ(ReadWholeFile(folder / "new.png"), "two");
  EXPECT_EQ(Entries(folder.path()), std::vector<std::string>{"new.png"});
}
