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

TEST(SyncWay, BeforeAnySyncTheFileSystemIsSyncedUnlessOthersLeftMuchUnwritten) {
  struct Case {
    std::optional<std::int64_t> unwritten;
    SyncWay way;
  } const cases[] = {
      {4 * kMiB, SyncWay::FileSystem},    // little more than the batch's own
      {100 * kMiB, SyncWay::FileSystem},  // a disk writes it in a blink
      {600 * kMiB, SyncWay::EachFile},    // another program's big write
      {std::nullopt, SyncWay::EachFile},  // unknown: the way that never waits for others
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WayThatWaitsLess({200, 4 * kMiB, c.unwritten}, {}), c.way) << c.unwritten.value_or(-1);
  }
}

TEST(SyncWay, TheRunLearnsWhatEachWayCostAndTakesTheOneThatWaitsLess) {
  const SyncBatch quiet{200, 4 * kMiB, 4 * kMiB};
  const SyncBatch busy{200, 4 * kMiB, 400 * kMiB};
  SyncCosts costs;
  // A file system's sync that was quick is taken again; a slow one has the files' own tried.
  Learn(costs, SyncWay::FileSystem, quiet, 0.002);
  EXPECT_EQ(WayThatWaitsLess(quiet, costs), SyncWay::FileSystem);
  EXPECT_EQ(WayThatWaitsLess(busy, costs), SyncWay::EachFile);  // a hundred times the bytes to wait for
  // Once both are known, the cheaper for the batch at hand: files' own syncs at 5 ms a round of
  // them (13 rounds for 200 files) against the file system's at 0.2 s for 400 MiB.
  Learn(costs, SyncWay::EachFile, busy, 0.065);
  Learn(costs, SyncWay::FileSystem, busy, 0.2);
  EXPECT_EQ(WayThatWaitsLess(busy, costs), SyncWay::EachFile);
  EXPECT_EQ(WayThatWaitsLess(quiet, costs), SyncWay::FileSystem);
  EXPECT_EQ(WayThatWaitsLess({5000, 4 * kMiB, 400 * kMiB}, costs), SyncWay::FileSystem);  // 313 rounds
  // Files' own syncs that were slow have the file system's tried.
  SyncCosts slowFiles;
  Learn(slowFiles, SyncWay::EachFile, quiet, 0.5);
  EXPECT_EQ(WayThatWaitsLess(quiet, slowFiles), SyncWay::FileSystem);
}

}  // namespace
}  // namespace sablewren
