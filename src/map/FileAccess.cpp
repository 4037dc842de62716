// Opening the map and shared map files for reading, and saving the map.
#include "map/FileAccess.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>

#include "file/AtomicFile.h"
#include "file/FileReason.h"
#include "file/FileSource.h"
#include "file/MapError.h"
#include "map/Signature.h"

namespace sablewren {

namespace fs = std::filesystem;

OpenedFile OpenForReading(const std::string& path) {
  RequireRegularFile(path);
  const fs::path file = PathFromUtf8(path);
  std::error_code ec;
  OpenedFile opened;
  opened.length = static_cast<std::int64_t>(fs::file_size(file, ec));
  if (ec) ThrowCannotRead(path, FileReason(ec.value()));
  if (opened.length == 0) ThrowCannotRead(path, "it is empty");
  opened.stream.open(file, std::ios::binary);
  if (!opened.stream) ThrowCannotRead(path, FileReason(errno));
  return opened;
}

void RequireUnchangedOnDisk(const std::string& path, const FileStamp& read) { RequireStamp(PathFromUtf8(path), read); }

namespace {

// What the new map takes from the old file and what from the image: with an insertion, the old
// bytes it moves up, then the inserted ones; then every changed range of the image where it now
// lies (a range moved with the block lies higher by the insertion's size; bytes past the old
// file size that the moved block now covers are the moved block's).
std::vector<FilePiece> PiecesOf(const ByteImage& image, const ImageEdit& edit) {
  std::vector<FilePiece> pieces;
  const auto& insertion = edit.insertion();
  const std::int64_t inserted = insertion ? static_cast<std::int64_t>(insertion->bytes.size()) : 0;
  if (insertion) {
    pieces.push_back({insertion->at + inserted, insertion->movedEnd - insertion->at, insertion->at, nullptr});
    pieces.push_back({insertion->at, inserted, -1, insertion->bytes.data()});
  }
  auto put = [&](std::int64_t from, std::int64_t to, std::int64_t shift) {
    if (to > from) pieces.push_back({from + shift, to - from, -1, image.data() + from});
  };
  for (const ByteRange& r : edit.Changed()) {
    if (!insertion) {
      put(r.begin, r.end, 0);
      continue;
    }
    put(r.begin, std::min(r.end, insertion->at), 0);
    put(std::max(r.begin, insertion->at), std::min(r.end, insertion->movedEnd), inserted);
    put(std::max(r.begin, insertion->movedEnd + inserted), r.end, 0);
  }
  return pieces;
}

}  // namespace

FileStamp SaveMapChanges(const std::string& path, const ByteImage& image, const ImageEdit& edit, const FileStamp& read,
                         std::optional<std::int64_t> signedEnd) {
  const auto file = PathFromUtf8(path);
  return WriteFileAtomically(file, FileChanges{file, PiecesOf(image, edit), signedEnd ? SignTempFile(*signedEnd) : FinishTemp{}},
                             ExistingTarget::Replace, path,
                             &read);
}

void RequireSavable(const std::string& path) {
  const auto file = PathFromUtf8(path);
  if (IsWriteProtected(file)) {
    throw MapError("The map " + Quoted(path) + " is read-only: make it writable to internalize into it.");
  }
  ProbeReplace(file, path);
}

FileStamp CopyToNewFile(const std::string& from, const std::string& to) {
  return WriteFileAtomically(PathFromUtf8(to), FileChanges{PathFromUtf8(from), {}, {}},
                             ExistingTarget::MustNotExist, to);
}

void RequireNewFile(const std::string& path) {
  std::error_code ec;
  if (std::filesystem::exists(PathFromUtf8(path), ec)) {
    throw MapError("The backup file " + Quoted(path) + " already exists: name a new file for the backup.");
  }
  ProbeNewFile(PathFromUtf8(path), path);
}

void RemoveIfUnchanged(const std::string& path, const FileStamp& made) {
  const auto file = PathFromUtf8(path);
  const auto now = StampOf(file);
  std::error_code ec;
  if (now && *now == made) std::filesystem::remove(file, ec);
}

}  // namespace sablewren
