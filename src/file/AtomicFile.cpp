// Replacing a file atomically: what both platforms share.
#include "file/AtomicFile.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "file/AtomicFileParts.h"
#include "file/FileReason.h"
#include "file/MapError.h"

namespace fs = std::filesystem;

namespace sablewren {

namespace atomic_file {

namespace {

// Bytes of the target's name kept in a temporary file's name, which must stay within the 255
// bytes a file system allows a name, whatever the map is called.
constexpr std::size_t kNameKept = 160;

std::atomic<unsigned> tempCounter{0};

}  // namespace

void Fail(const std::string& shown, const std::string& reason) {
  throw MapError("Could not save " + Quoted(shown) + ": " + reason + ".");
}

std::string HardLinksReason(unsigned long long others) {
  return "it has " + std::to_string(others) + " other hard link" + (others == 1 ? "" : "s") +
         ", which saving it by rename would split from it (each name would then hold another file)";
}

fs::path ResolveTarget(const fs::path& target) {
  std::error_code ec;
  const fs::path resolved = fs::canonical(target, ec);
  return ec ? fs::absolute(target) : resolved;
}

std::string TempPrefix(const fs::path& target) {
  std::string name = PathToUtf8(target.filename());
  if (name.size() > kNameKept) {
    std::size_t cut = kNameKept;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;  // never inside a character
    name.resize(cut);
  }
  std::string prefix = ".";  // appended piece by piece: GCC 12 warns falsely on "." + string
  prefix += name;
  prefix += kTempMarker;
  return prefix;
}

std::optional<unsigned long> TempFilePid(const std::string& name) {
  const std::size_t marker = name.rfind(kTempMarker);
  const std::string suffix = kTempSuffix;
  if (name.empty() || name.front() != '.' || marker == std::string::npos || name.size() < suffix.size() ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
    return std::nullopt;
  }
  const std::size_t from = marker + std::string(kTempMarker).size();
  if (from > name.size() - suffix.size()) return std::nullopt;
  const std::string id = name.substr(from, name.size() - suffix.size() - from);
  const std::size_t dash = id.find('-');
  auto digits = [](const std::string& t) { return !t.empty() && t.find_first_not_of("0123456789") == std::string::npos; };
  if (dash == std::string::npos || !digits(id.substr(0, dash)) || !digits(id.substr(dash + 1))) return std::nullopt;
  return std::strtoul(id.c_str(), nullptr, 10);
}

fs::path TempPath(const fs::path& folder, const std::string& prefix, unsigned long pid) {
  return folder / (prefix + std::to_string(pid) + "-" + std::to_string(tempCounter++) + kTempSuffix);
}

}  // namespace atomic_file

CopyWay AllowedCopyWay() {
  const char* way = std::getenv("SABLEWREN_COPY");
  if (way == nullptr) return CopyWay::Clone;
  const std::string text = way;
  return text == "user" ? CopyWay::User : text == "kernel" ? CopyWay::Kernel : CopyWay::Clone;
}

StagedFile::StagedFile(StagedFile&& other) noexcept { *this = std::move(other); }

StagedFile& StagedFile::operator=(StagedFile&& other) noexcept {
  if (this != &other) {
    Drop();
    folder_ = std::move(other.folder_);
    temp_ = std::exchange(other.temp_, {});
    lock_ = std::exchange(other.lock_, -1);
    made_ = other.made_;
    bytes_ = std::move(other.bytes_);
    firstWrite_ = other.firstWrite_;
    lastWrite_ = other.lastWrite_;
    carries_ = other.carries_;
  }
  return *this;
}

StagedFile::~StagedFile() { Drop(); }

std::uint64_t NewFileFolders::Wrote(std::intptr_t file, std::intptr_t system, std::int64_t bytes) {
  const std::lock_guard<std::mutex> hold(guard_);
  ++writes_;
  if (system >= 0) unsyncedSystems_.insert(system);
  if (file >= 0) unsyncedFiles_.push_back({writes_, file, system, bytes});
  return writes_;
}

bool NewFileFolders::AwaitsSync(std::uint64_t write) {
  const std::lock_guard<std::mutex> hold(guard_);
  return std::any_of(unsyncedFiles_.begin(), unsyncedFiles_.end(), [&](const Unsynced& u) { return u.write == write; });
}

std::string NewFileFolders::MakeDurable(const StagedFile& staged) {
  if (staged.lastWrite_ > synced_) SyncStaged();
  for (const Lost& lost : lost_) {
    for (const std::uint64_t write : {staged.firstWrite_, staged.lastWrite_}) {
      if (write > lost.after && write <= lost.upTo) return lost.why;
    }
  }
  return "";
}

void RequireStamp(const fs::path& target, const FileStamp& expected) {
  const auto now = StampOf(target);
  if (!now || !(*now == expected)) throw MapChangedOnDisk();
}

ScratchFile::ScratchFile(ScratchFile&& other) noexcept
    : path_(std::move(other.path_)), shown_(std::move(other.shown_)), file_(other.file_), lock_(other.lock_), size_(other.size_) {
  other.path_.clear();
  other.file_ = other.lock_ = -1;
}

ScratchFile& ScratchFile::operator=(ScratchFile&& other) noexcept {
  if (this != &other) {
    Drop();
    path_ = std::move(other.path_);
    shown_ = std::move(other.shown_);
    file_ = other.file_;
    lock_ = other.lock_;
    size_ = other.size_;
    other.path_.clear();
    other.file_ = other.lock_ = -1;
  }
  return *this;
}

ScratchFile::~ScratchFile() { Drop(); }

}  // namespace sablewren
