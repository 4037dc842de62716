// The way a batch of new files is made durable: what the system holds unwritten, read from its
// figures, and the way that waits less, first guessed and then learnt from the run's own syncs.
#include "file/SyncWay.h"

#include <gtest/gtest.h>

namespace sablewren {
namespace {

constexpr std::int64_t kMiB = std::int64_t{1} << 20;

TEST(SyncWay, UnwrittenBytesAreTheDirtyAndWritebackFigures) {
  EXPECT_EQ(UnwrittenBytesIn("MemTotal: 24000000 kB\nDirty:      1200 kB\nWriteback:     34 kB\nWritebackTmp: 9 kB\n"),
            (1200 + 34) * 1024);
  EXPECT_EQ(UnwrittenBytesIn("Dirty: 0 kB\nWriteback: 0 kB"), 0);
  // A figure missing or unreadable: the system did not say.
  for (const char* text : {"", "Dirty: 12 kB\n", "Dirty: x kB\nWriteback: 1 kB\n", "Dirty: -4 kB\nWriteback: 1 kB\n",
                           "DirtyPages: 5 kB\nWriteback: 1 kB\n"}) {
    EXPECT_EQ(UnwrittenBytesIn(text), std::nullopt) << text;
  }
}

TEST(SyncWay, TheRunStartsWithTheFileSystemsSyncAndTriesTheFilesOwnOnceThatWaitsLong) {
  const SyncBatch quiet{200, 4 * kMiB, 4 * kMiB};
  const SyncBatch busy{200, 4 * kMiB, 400 * kMiB};
  for (const SyncBatch& batch : {quiet, busy, SyncBatch{200, 4 * kMiB, std::nullopt}}) {
    EXPECT_EQ(WayThatWaitsLess(batch, {}), SyncWay::FileSystem);
  }
  // 2 ms for 5 MiB: quick, and at that rate 400 MiB of other programs' bytes are 0.16 s.
  SyncCosts costs;
  Learn(costs, SyncWay::FileSystem, quiet, 0.002);
  EXPECT_EQ(WayThatWaitsLess(quiet, costs), SyncWay::FileSystem);
  EXPECT_EQ(WayThatWaitsLess(busy, costs), SyncWay::EachFile);
}

TEST(SyncWay, OnceBothWereTakenTheOneExpectedToWaitLessIsTaken) {
  const SyncBatch quiet{200, 4 * kMiB, 4 * kMiB};
  const SyncBatch busy{200, 4 * kMiB, 400 * kMiB};
  // Files' own syncs at 5 ms a round of them (13 rounds for 200 files) against the file
  // system's at 0.2 s for 400 MiB.
  SyncCosts costs;
  Learn(costs, SyncWay::FileSystem, busy, 0.2);
  Learn(costs, SyncWay::EachFile, busy, 0.065);
  EXPECT_EQ(WayThatWaitsLess(busy, costs), SyncWay::EachFile);
  EXPECT_EQ(WayThatWaitsLess(quiet, costs), SyncWay::FileSystem);
  EXPECT_EQ(WayThatWaitsLess({5000, 4 * kMiB, 400 * kMiB}, costs), SyncWay::FileSystem);  // 313 rounds
  // Files' own syncs that were slow where the file system's was quick (a disk that flushes
  // slowly, a file system without a journal): the file system's, even with much unwritten.
  Learn(costs, SyncWay::EachFile, busy, 1.0);
  EXPECT_EQ(WayThatWaitsLess(busy, costs), SyncWay::FileSystem);
}

}  // namespace
}  // namespace sablewren
