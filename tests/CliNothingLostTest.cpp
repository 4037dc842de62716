// Two runs on one map at once, and a map file that carries more than its bytes: each run that says
// "Done" has its change in the final map; owner, permission bits, extended attributes and access
// control lists survive a save, or the save is refused before any work; a dry run refuses what the
// real run would.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <cstring>
#include <optional>
#include <thread>

#include "MapBuilder.h"
#include "PictureMaker.h"
#include "RunProgram.h"
#include "pictures/PictureFiles.h"
#include "ScopedMount.h"
#include "TempFolder.h"

using namespace sablewren;

namespace fs = std::filesystem;

namespace {

// Puts a map into situations where a save could lose something, runs the command-line program
// there, and compares the file's bytes, inode, owner, bits and attributes with those noted before.
// Tests start from a Sample and often use InternalizeCrosshair as a small change that needs a
// save. A refusal means status 1, a message naming the cause, and the starting bytes still in
// place. Locks, mounts, owners and attributes are set up by the test process itself, before the
// program is started. Cases that need root, a mount or a file system feature skip themselves where
// it is absent, so what a passing run has covered depends on the machine and the user.
ProgramResult Cli(const std::vector<std::string>& args) { return RunProgram(SABLEWREN_CLI, args); }

// The members depend on each other in the order they are declared: the map is written from built
// into folder, and before is read from that file. Moving one of them would use a member not yet
// initialised. The folder, declared first, is also destroyed last.
struct Sample {
  TempFolder folder;
  BuiltMap built = BuildMap(SampleSpec());
  fs::path map = built.WriteTo(folder.path(), "sample.map");
  std::string before = ReadWholeFile(map);
};

// The word struct is needed in the return type and in the callers, because the function stat hides
// the type of the same name.
struct stat StatOf(const fs::path& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st;
}

// An access control list as the kernel keeps it in system.posix_acl_access: a version, then
// (tag, permissions, id) entries sorted by tag.
std::string Acl(std::initializer_list<std::array<std::uint32_t, 3>> entries) {
  std::string bytes;
  // Writes the low byte first whatever the machine's own byte order: put(2, 4) gives 02 00 00 00.
  // The version takes 4 bytes and each entry 2 + 2 + 4, so the five-entry lists below come to 44
  // bytes. Entries go out as given, so the caller must keep them sorted by tag.
  auto put = [&](std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>(value >> (8 * i)));
  };
  put(2, 4);
  for (const auto& [tag, perm, id] : entries) {
    put(tag, 2);
    put(perm, 2);
    put(id, 4);
  }
  return bytes;
}
// Entry tags in the ascending order the list needs: owner, named user, owning group, mask, others.
// The permissions beside them are the usual bits, 6 for read and write and 4 for read.
constexpr std::uint32_t kUserObj = 0x01, kUser = 0x02, kGroupObj = 0x04, kMask = 0x10, kOther = 0x20;
// Stands in the id field of entries that name no particular user. The kernel gives the same value
// back, which lets a list read from a file be compared byte for byte with the one set.
constexpr std::uint32_t kNoId = 0xFFFFFFFF;

// Returns an empty string when the attribute is missing, and also when it is longer than the
// 256-byte buffer, since getxattr fails then. The values used in these tests fit easily.
std::string GetAttribute(const fs::path& file, const char* name) {
  char value[256];
  const ssize_t size = ::getxattr(file.c_str(), name, value, sizeof value);
  return size < 0 ? std::string() : std::string(value, static_cast<std::size_t>(size));
}

// Returns the argument list rather than running it, so a test can append options or start it as
// another user. Chunk numbers on the command line count from 1.
std::vector<std::string> InternalizeCrosshair(const fs::path& map) {
  return {"internalize", map.string(), "--bitmap", "ui\\hud\\crosshair", "--chunk", "1"};
}

// The effective user is what the kernel's permission checks go by, so that is the one asked for.
bool IsRoot() { return ::geteuid() == 0; }

}  // namespace

TEST(CliTogether, RunsOnOneMapAtOnceEachKeepTheirChange) {
  Sample s;
  // Together these are the sample's chunks with data in shared maps, and each run takes in a
  // different one. A run that worked from a copy read before another's save would undo that save,
  // and the lost chunk would show up below.
  const std::vector<std::pair<std::string, std::string>> chunks{
      {"ui\\main_menu\\background", "1"}, {"ui\\main_menu\\background", "2"}, {"ui\\main_menu\\background", "3"},
      {"objects\\weapons\\rifle\\bitmaps\\rifle", "1"}, {"objects\\weapons\\rifle\\bitmaps\\rifle", "2"},
      {"objects\\weapons\\rifle\\bitmaps\\rifle", "3"}, {"scenarios\\bitmaps\\sky", "1"}, {"ui\\hud\\crosshair", "1"}};
  // Sized before the threads start and never resized, so each thread can write its own element
  // without a lock. They are read only after the joins.
  std::vector<ProgramResult> results(chunks.size());
  std::vector<std::thread> runs;
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    runs.emplace_back([&, i] {
      results[i] = Cli({"internalize", s.map.string(), "--bitmap", chunks[i].first, "--chunk", chunks[i].second,
                        "--resign"});
    });
  }
  for (auto& run : runs) run.join();

  const ProgramResult list = Cli({"list", s.map.string()});
  std::int64_t added = 0;
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    SCOPED_TRACE(chunks[i].first + " " + chunks[i].second);
    ASSERT_EQ(results[i].status, 0) << results[i].err;
    EXPECT_EQ(results[i].out.rfind("Done 0x", 0), 0u) << results[i].out;
    // "Done 0x" is seven characters long, so parsing starts at the first hexadecimal digit and
    // ends at the space: "Done 0x1A0 Bytes" adds 416.
    added += std::stoll(results[i].out.substr(7), nullptr, 16);
  }
  // The name is also the tail of single_player_shared.map, so this one search rules out both
  // files.
  EXPECT_EQ(list.out.find("shared.map"), std::string::npos) << list.out;  // every chunk internal
  EXPECT_EQ(list.out.find("mainmenu.map"), std::string::npos) << list.out;
  // The final size must be the original plus what each run said it added. Two runs that had both
  // appended to the same old map would leave the file short of that sum.
  EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(s.map)), s.built.fileSize + added);
  const ProgramResult check = Cli({"check", s.map.string()});
  EXPECT_EQ(check.status, 0) << check.out;
}

TEST(CliTogether, AMapAnotherProgramHoldsIsWaitedForThenRefused) {
  Sample s;
  // An flock belongs to the open file and its inode, not to the path, and a read-only descriptor
  // may hold an exclusive one. The program opens the map for itself, so this lock stands in its
  // way like that of any other program.
  const int held = ::open(s.map.c_str(), O_RDONLY);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  for (auto args : {InternalizeCrosshair(s.map), std::vector<std::string>{"resign", s.map.string()}}) {
    // The short wait keeps the test quick, and the number comes back in the message.
    args.insert(args.end(), {"--lock-wait", "0.2"});
    const ProgramResult r = Cli(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(": another program is saving this map (waited 0.2 seconds for it). The map was not changed."),
              std::string::npos)
        << r.err;
    EXPECT_EQ(ReadWholeFile(s.map), s.before);
  }
  // A lock on a file the path no longer names holds up nobody: a save has replaced it.
  WriteWholeFile(s.folder / "copy.map", s.before);
  // From here the path names a new inode, while the held descriptor still locks the old one. The
  // run must succeed within its wait although that lock is never released before it ends.
  fs::rename(s.folder / "copy.map", s.map);
  auto args = InternalizeCrosshair(s.map);
  args.insert(args.end(), {"--lock-wait", "0.2"});
  EXPECT_EQ(Cli(args).status, 0);
  ::close(held);
}

TEST(CliMetadata, ASaveKeepsOwnerBitsExtendedAttributesAndAccessControlLists) {
  Sample s;
  // The length 6 leaves out the terminating zero, so the attribute reads back as exactly "my map".
  if (::setxattr(s.map.c_str(), "user.comment", "my map", 6, 0) != 0) {
    GTEST_SKIP() << "this file system keeps no extended attributes: " << std::strerror(errno);
  }
  // The owning group may only read, while the mask allows read and write for the named user 1234.
  // A save that carried over nothing but the mode bits would turn the mask's 6 into write access
  // for the group.
  const std::string acl = Acl({{kUserObj, 6, kNoId}, {kUser, 6, 1234}, {kGroupObj, 4, kNoId}, {kMask, 6, kNoId},
                               {kOther, 4, kNoId}});
  const bool aclKept = ::setxattr(s.map.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;
  if (IsRoot()) {
    // The owner is set before the bits because changing the owner can clear setuid and setgid.
    ASSERT_EQ(::chown(s.map.c_str(), 1234, 4321), 0);
    // On a file with an access control list the group digit sets the mask, not the group's entry.
    // The digits 6, 6 and 4 equal the list's owner, mask and other entries, so this call leaves
    // the list as it was written.
    ASSERT_EQ(::chmod(s.map.c_str(), 06664), 0);  // setuid and setgid, with the list's mask as the group bits
  }
  // Taken after all the setting up, so the comparison covers just what the save does.
  const struct stat before = StatOf(s.map);

  const ProgramResult r = Cli(InternalizeCrosshair(s.map));

  ASSERT_EQ(r.status, 0) << r.err;
  const struct stat after = StatOf(s.map);
  EXPECT_NE(after.st_ino, before.st_ino);  // replaced, not written over
  // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file type.
  EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_EQ(GetAttribute(s.map, "user.comment"), "my map");
  if (aclKept) {
    // The list's own group entry (read only) stays: the group gains no write access.
    EXPECT_EQ(GetAttribute(s.map, "system.posix_acl_access"), acl);
  }
}

TEST(CliMetadata, WhatARenameWouldLoseIsRefusedBeforeAnyWork) {
  {  // Other hard links would be split from the map.
    Sample s;
    // A rename would give the map's name a new inode and leave also.map with the old data. The
    // link count of 2 below shows that the two names still share one file.
    fs::create_hard_link(s.map, s.folder / "also.map");
    const ProgramResult r = Cli(InternalizeCrosshair(s.map));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("it has 1 other hard link, which saving it by rename would split from it"), std::string::npos)
        << r.err;
    EXPECT_EQ(ReadWholeFile(s.folder / "also.map"), s.before);
    EXPECT_EQ(StatOf(s.map).st_nlink, 2u);
  }
  // Skipping returns from the whole test, so the hard link case stands in front of it and runs for
  // any user.
  if (!IsRoot()) GTEST_SKIP() << "saving as another user than the map's owner needs root to set up";
  // A user who may write the map (here through an access control list) but does not own it.
  for (bool throughAcl : {false, true}) {
    SCOPED_TRACE(throughAcl ? "write access through an access control list" : "write access by the bits");
    Sample s;
    // The other user can enter this folder and create files in it, so the refusal can come only
    // from the ownership of the map.
    fs::permissions(s.folder.path(), fs::perms::all);
    if (throughAcl) {
      const std::string acl = Acl({{kUserObj, 6, kNoId}, {kUser, 6, RunAs{}.uid}, {kGroupObj, 4, kNoId},
                                   {kMask, 6, kNoId}, {kOther, 4, kNoId}});
      // A file system without access control lists drops this round alone; the round with plain
      // permission bits has already run.
      if (::setxattr(s.map.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0) continue;
    } else {
      fs::permissions(s.map, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                 fs::perms::group_write | fs::perms::others_read | fs::perms::others_write);
    }
    RunOptions asAnotherUser;
    asAnotherUser.as = RunAs{};
    const ProgramResult r = RunProgram(SABLEWREN_CLI, InternalizeCrosshair(s.map), asAnotherUser);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("saving it by rename would change who owns it (it belongs to user 0 and group 0"),
              std::string::npos)
        << r.err;
    // This user may write the map, so blaming a read-only file would send the reader after the
    // wrong cause.
    EXPECT_EQ(r.err.find("read-only"), std::string::npos) << r.err;
    EXPECT_EQ(ReadWholeFile(s.map), s.before);
    EXPECT_EQ(StatOf(s.map).st_uid, 0u);
    EXPECT_EQ(fs::directory_iterator(s.folder.path())->path().filename().string().rfind(".sample.map.sablewren-", 0),
              std::string::npos);
  }
}

TEST(CliMetadata, ReadOnlyIsWhatThisProcessMayNotWrite) {
  if (!IsRoot()) GTEST_SKIP() << "the cases are root's";
  Sample s;
  ASSERT_EQ(::chown(s.map.c_str(), 1234, 1234), 0);  // 0644, another user's: root may write it
  EXPECT_EQ(Cli(InternalizeCrosshair(s.map)).status, 0);
  // The program ran as root, so a newly made file would belong to root unless the save handed it
  // back to user 1234.
  EXPECT_EQ(StatOf(s.map).st_uid, 1234u);
  // With no write bit left the map counts as read-only for this run too, although the kernel would
  // let root write past the bits.
  fs::permissions(s.map, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const ProgramResult r = Cli({"internalize", s.map.string(), "--all"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("is read-only"), std::string::npos) << r.err;
}

TEST(CliDryRun, RefusesWhatTheRealRunWouldRefuse) {
  {
    Sample s;
    WriteWholeFile(s.folder / "backup.map", "already here");
    // A real run would stop at the existing backup, so the plan must not promise success. The
    // file's text is checked to show that it was not touched either.
    const ProgramResult r = Cli({"internalize", s.map.string(), "--all", "--dry-run", "--backup",
                                 (s.folder / "backup.map").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("backup.map\" already exists"), std::string::npos) << r.err;
    EXPECT_EQ(ReadWholeFile(s.folder / "backup.map"), "already here");
  }
  {
    Sample s;
    fs::create_directory(s.folder / "disk");
    ScopedMount disk(s.folder / "disk", "1m");
    if (!disk.mounted()) GTEST_SKIP() << disk.whyNot();
    // The copy has to be made before the mount turns read-only. Only the map goes there, which is
    // why --shared-dir points back at the sample's folder.
    fs::copy_file(s.map, s.folder / "disk" / "sample.map");
    ASSERT_TRUE(disk.RemountReadOnly());
    const ProgramResult r = Cli({"internalize", (s.folder / "disk" / "sample.map").string(), "--all", "--dry-run",
                                 "--shared-dir", s.folder.path().string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no temporary file could be made in its folder (the file system is read-only)"),
              std::string::npos)
        << r.err;
    // Nothing was printed as a plan, so the refusal came before the first "Would add" line.
    EXPECT_EQ(r.out, "");
  }
}

TEST(CliDryRun, ABackupThatCannotBeMadeIsRefusedByTheDryRunAsByTheRealRun) {
  Sample s;
  fs::create_directory(s.folder / "disk");
  ScopedMount disk(s.folder / "disk", "1m");
  // False if the mount or the change to read-only failed. The test then drops that one case and
  // still runs the missing folder.
  const bool mounted = disk.mounted() && disk.RemountReadOnly();
  struct Case {
    const char* what;
    fs::path backup;
    const char* says;
  };
  std::vector<Case> cases{{"a missing folder", s.folder / "none" / "backup.map", "(it does not exist)"}};
  if (mounted) cases.push_back({"a read-only file system", s.folder / "disk" / "backup.map", "(the file system is read-only)"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The dry run and the real run differ in this argument alone and must give the same refusal,
    // with no output before it.
    for (const char* run : {"--dry-run", "--yes"}) {
      const ProgramResult r = Cli({"internalize", s.map.string(), "--all", run, "--backup", c.backup.string()});
      EXPECT_EQ(r.status, 1) << run;
      EXPECT_NE(r.err.find("backup.map\": no temporary file could be made in its folder " + std::string(c.says)),
                std::string::npos)
          << run << ": " << r.err;
      EXPECT_EQ(r.out, "");
    }
  }
  EXPECT_EQ(ReadWholeFile(s.map), s.before);
  if (!IsRoot()) GTEST_SKIP() << "a folder another user cannot write needs root to set up";
  fs::permissions(s.folder.path(), fs::perms::all);
  // The map is given to the user the program will run as. Otherwise the refusal to change the
  // owner could come first, and the unwritable backup folder would not be what is tested.
  ASSERT_EQ(::chown(s.map.c_str(), RunAs{}.uid, RunAs{}.gid), 0);
  fs::create_directory(s.folder / "root's");  // 0755, root's own
  RunOptions asAnotherUser;
  asAnotherUser.as = RunAs{};
  for (const char* run : {"--dry-run", "--yes"}) {
    const ProgramResult r = RunProgram(
        SABLEWREN_CLI, {"internalize", s.map.string(), "--all", run, "--backup", (s.folder / "root's" / "b.map").string()},
        asAnotherUser);
    EXPECT_EQ(r.status, 1) << run;
    EXPECT_NE(r.err.find("b.map\": no temporary file could be made in its folder (permission denied)"), std::string::npos)
        << run << ": " << r.err;
  }
  EXPECT_EQ(ReadWholeFile(s.map), s.before);
}

TEST(CliSideFiles, ARefusedSaveTakesItsBackupWithIt) {
  Sample s;
  fs::create_directory(s.folder / "disk");
  ScopedMount disk(s.folder / "disk", "16k");  // the map fits, the new map beside it does not
  if (!disk.mounted()) GTEST_SKIP() << disk.whyNot();
  const fs::path map = s.folder / "disk" / "sample.map";
  fs::copy_file(s.map, map);
  // The backup goes to the roomy outer folder, so it can be made, and it is the save on the small
  // disk that fails afterwards.
  const std::vector<std::string> args{"internalize", map.string(), "--all", "--shared-dir", s.folder.path().string(),
                                      "--backup", (s.folder / "sample.bak").string()};
  // A backup left by the first run would make the second one stop at the existing file instead of
  // at the full disk.
  for (int run = 0; run < 2; ++run) {  // the same refusal each time, never "the backup exists"
    const ProgramResult r = Cli(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("\": the disk is full. The map was not changed."), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(s.folder / "sample.bak"));
  }
  EXPECT_EQ(ReadWholeFile(map), s.before);
}

TEST(CliSideFiles, AnImportThroughALinkInAFolderItCannotWriteSavesAsResignDoes) {
  // Its new data waits beside the map's real file, where the save's temporary file is made, not
  // in the link's folder.
  Sample s;
  const fs::path links = s.folder / "links";
  fs::create_directory(links);
  const fs::path png = s.folder / "sparks.png";
  const auto picture = TestPicture(64, 32, 9);
  const auto bytes = EncodePng(picture.rgba, 64, 32);
  WriteWholeFile(png, std::string(bytes.begin(), bytes.end()));
  // Declared after the sample, so it is destroyed before the folder it is mounted in. It stays
  // empty for an ordinary user, for whom permission bits are enough.
  std::optional<ScopedMount> readOnly;
  if (IsRoot()) {  // root writes any folder its permissions forbid: a file system mounted read-only
    readOnly.emplace(links, "1m");
    if (!readOnly->mounted()) GTEST_SKIP() << readOnly->whyNot();
    // The link must be created while the mount can still be written.
    fs::create_symlink(s.map, links / "sample.map");
    if (!readOnly->RemountReadOnly()) GTEST_SKIP() << "the folder could not be made read-only";
  } else {
    fs::create_symlink(s.map, links / "sample.map");
    // Read and execute let the program list the folder and follow the link but not create a file
    // in it.
    fs::permissions(links, fs::perms::owner_read | fs::perms::owner_exec);
  }

  const ProgramResult imported = Cli({"import", (links / "sample.map").string(), "--bitmap", "effects\\bitmaps\\sparks", png.string()});
  // Both commands finish before anything is checked, and resign serves as the yardstick: it saves
  // through the same link, so the import has to manage it too.
  const ProgramResult resigned = Cli({"resign", (links / "sample.map").string()});

  // Gives the folder its write permission back before the checks, so that cleaning up works
  // whatever they find.
  if (!IsRoot()) fs::permissions(links, fs::perms::owner_all);
  EXPECT_EQ(imported.status, 0) << imported.err;
  EXPECT_NE(imported.out.find("Imported "), std::string::npos) << imported.out;
  EXPECT_EQ(resigned.status, 0) << resigned.err;
  EXPECT_TRUE(ReadWholeFile(s.map) != s.before);
  std::vector<std::string> left;
  for (const fs::path& folder : {links, s.folder.path()}) {
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.path().filename().string().find(".sablewren-") != std::string::npos) left.push_back(entry.path().string());
    }
  }
  // The list is dereferenced only when the check fails, and then it has a first element.
  EXPECT_TRUE(left.empty()) << left.front();
}

TEST(CliSideFiles, ALeftoverOfAKilledSaveNeverBlocksOneInAPidNamespace) {
  // In a PID namespace every run is PID 1, and the first temporary file it names is
  // .sample.map.sablewren-1-0.tmp: a leftover of that name, and a locked one of the next name.
  if (!IsRoot() || !fs::exists("/usr/bin/unshare")) GTEST_SKIP() << "a PID namespace needs root and unshare";
  Sample s;
  // No one holds a lock on this file, which marks it as abandoned. The next name is locked through
  // the descriptor below and so counts as in use.
  WriteWholeFile(s.folder / ".sample.map.sablewren-1-0.tmp", "left by a killed run that was PID 1");
  const fs::path held = s.folder / ".sample.map.sablewren-1-1.tmp";
  WriteWholeFile(held, "a save another program still writes");
  const int lock = ::open(held.c_str(), O_RDONLY);
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);
  // --pid affects only the children of unshare, so --fork is needed to make the program itself PID
  // 1 in the new namespace.
  const ProgramResult r = RunProgram("/usr/bin/unshare", {"--pid", "--fork", SABLEWREN_CLI, "internalize", s.map.string(),
                                                          "--bitmap", "ui\\hud\\crosshair", "--chunk", "1"});
  ::close(lock);
  // unshare may be forbidden even to root, for example in a container. That says nothing about the
  // program, so the test is skipped.
  if (r.status != 0 && r.err.find("unshare") != std::string::npos) GTEST_SKIP() << r.err;
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("Done 0x", 0), 0u) << r.out;
  // The abandoned file is gone and the locked one is still there, so the lock, not the name,
  // decides what a run may clear away.
  EXPECT_FALSE(fs::exists(s.folder / ".sample.map.sablewren-1-0.tmp"));
  EXPECT_TRUE(fs::exists(held));
}

TEST(CliDryRun, AMapWithTheLongestNameSavesAndEmptyPathsAreUsageErrors) {
  Sample s;
  // A temporary name of the form .sample.map.sablewren-1-0.tmp adds at least 19 bytes to the map's
  // name. With 255 bytes already used that would pass the limit, so the save needs a shorter name.
  const fs::path longName = s.folder / (std::string(251, 'n') + ".map");  // 255 bytes, as long as a name can be
  fs::copy_file(s.map, longName);
  const ProgramResult r = Cli(InternalizeCrosshair(longName));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Cli({"internalize", longName.string(), "--all", "--dry-run"}).status, 0);

  // Covers paths given as the map, the backup, the shared folder and a shared file. Status 2 sets
  // these usage errors apart from the 1 of a refused operation.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"internalize", s.map.string(), "--all", "--backup", ""},
           {"internalize", s.map.string(), "--all", "--shared-dir", ""},
           {"internalize", s.map.string(), "--bitmap", "ui\\hud\\crosshair", "--chunk", "1", "--shared", ""},
           {"internalize", "", "--all"},
           {"list", ""},
           {"check", s.map.string(), "--shared-dir", ""},
           {"resign", ""},
       }) {
    const ProgramResult usage = Cli(args);
    EXPECT_EQ(usage.status, 2) << usage.err;
    EXPECT_NE(usage.err.find("the path is empty"), std::string::npos) << usage.err;
  }
  EXPECT_EQ(ReadWholeFile(s.map), s.before);
}
