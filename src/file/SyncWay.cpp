// How a batch of new files is made durable.
#include "file/SyncWay.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace sablewren {

namespace {

// What a file system's sync costs whatever it writes, counted as bytes written.
constexpr std::int64_t kSyncAsBytes = std::int64_t{1} << 20;
// Other programs' unwritten bytes a file system's sync is first risked with: a fraction of a
// second of a disk's writing.
constexpr std::int64_t kOthersRisked = std::int64_t{128} << 20;
// A wait short enough that the other way is not worth trying.
constexpr double kWaitNotWorthTrying = 0.020;

std::int64_t Rounds(const SyncBatch& batch) { return (batch.files + kSyncsAtOnce - 1) / kSyncsAtOnce; }

// The bytes a file system's sync of `batch` waits for: every program's unwritten ones.
std::int64_t Waited(const SyncBatch& batch) { return std::max(batch.unwritten.value_or(0), batch.bytes) + kSyncAsBytes; }

// The kB figure of the line "NAME:   1234 kB", if the text has it.
std::optional<std::int64_t> Kilobytes(std::string_view text, std::string_view name) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (!line.starts_with(name) || line.size() <= name.size() || line[name.size()] != ':') continue;
    const std::size_t digits = line.find_first_not_of(' ', name.size() + 1);
    if (digits == std::string_view::npos) return std::nullopt;
    std::int64_t value = 0;
    const auto [past, error] = std::from_chars(line.data() + digits, line.data() + line.size(), value);
    if (error != std::errc() || value < 0 || value > (std::int64_t{1} << 40)) return std::nullopt;
    return value;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::int64_t> UnwrittenBytesIn(std::string_view meminfo) {
  const auto dirty = Kilobytes(meminfo, "Dirty");
  const auto writeback = Kilobytes(meminfo, "Writeback");
  if (!dirty || !writeback) return std::nullopt;
  return (*dirty + *writeback) * 1024;
}

SyncWay WayThatWaitsLess(const SyncBatch& batch, const SyncCosts& costs) {
  if (costs.perRound && costs.perByte) {
    const double eachFile = *costs.perRound * static_cast<double>(Rounds(batch));
    const double fileSystem = *costs.perByte * static_cast<double>(Waited(batch));
    return eachFile < fileSystem ? SyncWay::EachFile : SyncWay::FileSystem;
  }
  if (costs.perByte) {
    return *costs.perByte * static_cast<double>(Waited(batch)) > kWaitNotWorthTrying ? SyncWay::EachFile : SyncWay::FileSystem;
  }
  if (costs.perRound) {
    return *costs.perRound * static_cast<double>(Rounds(batch)) > kWaitNotWorthTrying ? SyncWay::FileSystem : SyncWay::EachFile;
  }
  if (!batch.unwritten) return SyncWay::EachFile;
  return *batch.unwritten - batch.bytes > kOthersRisked ? SyncWay::EachFile : SyncWay::FileSystem;
}

void Learn(SyncCosts& costs, SyncWay way, const SyncBatch& batch, double seconds) {
  if (way == SyncWay::EachFile) {
    if (batch.files > 0) costs.perRound = seconds / static_cast<double>(Rounds(batch));
  } else {
    costs.perByte = seconds / static_cast<double>(Waited(batch));
  }
}

SyncBatch BatchNow(std::int64_t files, std::int64_t bytes) {
  SyncBatch batch{files, bytes, std::nullopt};
  std::ifstream in("/proc/meminfo");
  if (!in.is_open()) return batch;
  const std::string meminfo{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  batch.unwritten = UnwrittenBytesIn(meminfo);
  return batch;
}

SyncWay SyncWayFor(const SyncBatch& batch, const SyncCosts& costs) {
  if (const char* way = std::getenv("SABLEWREN_SYNC")) {
    const std::string text = way;
    if (text == "files") return SyncWay::EachFile;
    if (text == "system") return SyncWay::FileSystem;
  }
  return WayThatWaitsLess(batch, costs);
}

}  // namespace sablewren
