// The one owner of an open map file.
#include "map/MapFile.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "file/AtomicFile.h"
#include "file/FileReason.h"
#include "file/FileSource.h"
#include "file/MapError.h"
#include "map/Signature.h"

namespace sablewren {

namespace {

// A page of the file systems a map lies on.
constexpr std::int64_t kPage = 4096;

// The changed ranges (merged, in order) gathered by page: ranges less than a page apart become
// one, the unchanged bytes between them read into the image first (they are the old file's), so
// that a batch's many 4-byte stores into the same pages cost a write a page, not one each.
std::vector<ByteRange> GatheredByPage(const ByteImage& image, const std::vector<ByteRange>& ranges) {
  std::vector<ByteRange> gathered;
  for (const ByteRange& r : ranges) {
    if (!gathered.empty() && r.begin - gathered.back().end < kPage) {
      const std::int64_t gap = gathered.back().end;
      image.Ensure(static_cast<std::size_t>(gap), static_cast<std::size_t>(r.begin - gap));
      gathered.back().end = r.end;
    } else {
      gathered.push_back(r);
    }
  }
  return gathered;
}

// What the new map takes from the old file and what from the image: with an insertion, the old
// bytes it moves up, then the inserted ones (only where no copy fills them); then every changed
// range of the image where it now lies (a range moved with the block lies higher by the
// insertion's size; bytes past the old file size that the moved block now covers are the moved
// block's); then the bytes other files give and the zero bytes, which the image never held.
std::vector<FilePiece> PiecesOf(const ByteImage& image, const ImageEdit& edit) {
  std::vector<FilePiece> pieces;
  const auto& insertion = edit.insertion();
  const std::int64_t inserted = insertion ? static_cast<std::int64_t>(insertion->bytes.size()) : 0;
  if (insertion) {
    pieces.push_back({insertion->at + inserted, insertion->movedEnd - insertion->at, insertion->at, nullptr, -1});
    std::vector<ByteRange> filled;
    for (const ImageEdit::FileCopy& c : edit.copies()) filled.push_back({c.at, c.at + c.count});
    std::sort(filled.begin(), filled.end(), [](const ByteRange& a, const ByteRange& b) { return a.begin < b.begin; });
    std::int64_t from = insertion->at;
    const std::int64_t end = insertion->at + inserted;
    auto gapBytes = [&](std::int64_t to) {
      if (to > from) pieces.push_back({from, to - from, -1, insertion->bytes.data() + (from - insertion->at), -1});
    };
    for (const ByteRange& f : filled) {
      if (f.end <= from || f.begin >= end) continue;
      gapBytes(std::min(f.begin, end));
      from = std::max(from, f.end);
    }
    gapBytes(end);
  }
  auto put = [&](std::int64_t from, std::int64_t to, std::int64_t shift) {
    if (to > from) pieces.push_back({from + shift, to - from, -1, image.data() + from, -1});
  };
  for (const ByteRange& r : GatheredByPage(image, edit.Changed())) {
    if (!insertion) {
      put(r.begin, r.end, 0);
      continue;
    }
    put(r.begin, std::min(r.end, insertion->at), 0);
    put(std::max(r.begin, insertion->at), std::min(r.end, insertion->movedEnd), inserted);
    put(std::max(r.begin, insertion->movedEnd + inserted), r.end, 0);
  }
  static constexpr std::array<std::uint8_t, 4096> kZeros{};
  for (const ImageEdit::FileCopy& c : edit.copies()) {
    if (c.file >= 0) {
      pieces.push_back({c.at, c.count, c.from, nullptr, c.file});
      continue;
    }
    for (std::int64_t done = 0; done < c.count; done += static_cast<std::int64_t>(kZeros.size())) {
      pieces.push_back({c.at + done, std::min<std::int64_t>(c.count - done, kZeros.size()), -1, kZeros.data(), -1});
    }
  }
  return pieces;
}

// Removes the file `path` if it is still the file `made` describes: a copy this run made and
// no longer wants, never a file another program put there meanwhile.
void RemoveIfUnchanged(const std::string& path, const FileStamp& made) {
  const auto file = PathFromUtf8(path);
  const auto now = StampOf(file);
  std::error_code ec;
  if (now && *now == made) std::filesystem::remove(file, ec);
}

}  // namespace

MapFile MapFile::Open(const std::string& path, std::optional<std::chrono::milliseconds> lockWait) {
  MapFile map;
  if (lockWait) map.lock_ = std::make_unique<FileLock>(path, *lockWait);
  std::shared_ptr<const FileSource> source = FileSource::Open(path);
  map.path_ = path;
  map.stamp_ = source->stamp();
  map.image_ = ByteImage::OfFile(std::move(source), static_cast<std::size_t>(map.stamp_.size));
  return map;
}

void MapFile::CheckUnchanged() const { RequireStamp(PathFromUtf8(path_), stamp_); }

void MapFile::RequireSavable() const {
  CheckUnchanged();
  const auto file = PathFromUtf8(path_);
  if (IsWriteProtected(file)) {
    throw MapError("The map " + Quoted(path_) + " is read-only: make it writable to internalize into it.");
  }
  ProbeReplace(file, path_);
}

void MapFile::RequireNewFile(const std::string& backup) {
  std::error_code ec;
  if (std::filesystem::exists(PathFromUtf8(backup), ec)) {
    throw MapError("The backup file " + Quoted(backup) + " already exists: name a new file for the backup.");
  }
  ProbeNewFile(PathFromUtf8(backup), backup);
}

void MapFile::Save(ImageEdit& edit, const SaveOptions& options) {
  CheckUnchanged();
  // A command that saves holds the lock from before it read the map; otherwise (the window) it
  // is taken to save, and the save checks the map once more under it.
  std::unique_ptr<FileLock> saving;
  if (!lock_) saving = std::make_unique<FileLock>(path_, kDefaultLockWait);
  const auto file = PathFromUtf8(path_);
  std::optional<FileStamp> backup;
  if (!options.backup.empty()) {
    backup = WriteFileAtomically(PathFromUtf8(options.backup), FileChanges{file, {}, {}, {}}, ExistingTarget::MustNotExist,
                                 options.backup);
  }
  try {
    const FileChanges changes{file, PiecesOf(image_, edit), options.signedEnd ? SignTempFile(*options.signedEnd, options.signatureAt) : FinishTemp{},
                              edit.files()};
    stamp_ = WriteFileAtomically(file, changes, ExistingTarget::Replace, path_, &stamp_);
  } catch (...) {
    // A refused save changes nothing: the backup it made goes with it.
    if (backup) RemoveIfUnchanged(options.backup, *backup);
    throw;
  }
  edit.Commit();
  // The image is the saved file now, read as it is needed; bytes past the new map stay in the
  // file, not in the image.
  std::shared_ptr<const FileSource> saved;
  std::string why;
  try {
    saved = FileSource::Open(path_);
    if (!(saved->stamp() == stamp_)) why = "another program changed it at once.";
  } catch (const MapError& e) {
    why = std::string("it could not be read again: ") + e.what();
  }
  if (!why.empty()) {
    // The image is still the old map's: no later save may build on it.
    stamp_ = FileStamp{};
    throw MapError("The map was saved, but " + why + " Open it again.", true);
  }
  image_ = ByteImage::OfFile(std::move(saved), static_cast<std::size_t>(options.newFileSize));
}

}  // namespace sablewren
