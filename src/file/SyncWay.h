// How a batch of new files is made durable: each file synced on its own, or one sync of the file
// system they lie on, whichever waits less, chosen at each sync from what the system holds
// unwritten and what the run's earlier syncs cost.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace sablewren {

enum class SyncWay {
  EachFile,    // the files' own syncs, side by side: they wait for the files' bytes and the disk's flushes
  FileSystem,  // one sync of the file system: it waits for every program's bytes on it as well
};

// The files' own syncs run on this many threads at once, so that their waits overlap.
inline constexpr int kSyncsAtOnce = 16;

// A batch to make durable: its files, their bytes (already on their way to the disk), and the
// bytes the system holds unwritten in all (none when it does not say).
struct SyncBatch {
  std::int64_t files = 0;
  std::int64_t bytes = 0;
  std::optional<std::int64_t> unwritten;
};

// What each way cost when this run last took it: seconds for a round of kSyncsAtOnce files' own
// syncs, and seconds a byte of what the system held unwritten for the file system's sync.
struct SyncCosts {
  std::optional<double> perRound;
  std::optional<double> perByte;
};

// The bytes the system holds that are not yet on their disks, from the text of Linux's
// /proc/meminfo ("Dirty:" and "Writeback:", in kB); none when it does not say.
[[nodiscard]] std::optional<std::int64_t> UnwrittenBytesIn(std::string_view meminfo);

// The way that waits less for `batch`, by what each way cost so far: a way not yet taken is
// tried once the other is slow, and before either, the file system's sync unless other programs'
// unwritten bytes are more than a disk writes in a blink.
[[nodiscard]] SyncWay WayThatWaitsLess(const SyncBatch& batch, const SyncCosts& costs);

// `costs` told that `way` made `batch` durable in `seconds`.
void Learn(SyncCosts& costs, SyncWay way, const SyncBatch& batch, double seconds);

// The batch of `files` files of `bytes` bytes with the system's figure of its unwritten bytes.
[[nodiscard]] SyncBatch BatchNow(std::int64_t files, std::int64_t bytes);

// The way for `batch` now: WayThatWaitsLess, unless SABLEWREN_SYNC (for the tests and the
// benchmark) sets it: "files" each file on its own, "system" the file system's sync.
[[nodiscard]] SyncWay SyncWayFor(const SyncBatch& batch, const SyncCosts& costs);

}  // namespace sablewren
