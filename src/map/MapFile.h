// The one owner of an open map file: its path, the file held open for reading, the image read
// from it as it is needed, the stamp of the file as it was read or last saved and, for a command
// that saves, its lock.
//
// Calling sequence: Open (with a lock wait when the command will save, so that the lock is held
// from the first read to the save); read through image(); before the first write, RequireSavable
// (and RequireNewFile for a backup); change the image through an ImageEdit; Save once. After a
// save the image is the saved file's, read as it is needed.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "file/ByteImage.h"
#include "file/FileLock.h"
#include "file/FileStamp.h"
#include "map/ImageEdit.h"

namespace sablewren {

class MapFile {
 public:
  MapFile() = default;  // no map
  MapFile(MapFile&&) noexcept = default;
  MapFile& operator=(MapFile&&) noexcept = default;

  // Opens the map file (MapError when it cannot be read, see FileSource::Open). With `lockWait`,
  // its lock is taken first and held as long as this MapFile (see FileLock).
  [[nodiscard]] static MapFile Open(const std::string& path,
                                    std::optional<std::chrono::milliseconds> lockWait = std::nullopt);

  [[nodiscard]] const std::string& path() const { return path_; }
  [[nodiscard]] const FileStamp& stamp() const { return stamp_; }
  [[nodiscard]] ByteImage& image() { return image_; }
  [[nodiscard]] const ByteImage& image() const { return image_; }

  // Refuses (MapChangedOnDisk) a map file that is no longer the one read or last saved.
  void CheckUnchanged() const;

  // Every check a save makes before its first write, so that a refusal comes before any work:
  // the file unchanged, not protected against writing, and replaceable without losing what it
  // carries (see ProbeReplace).
  void RequireSavable() const;

  // Refuses (MapError) a backup path that names an existing file, or one in a folder where no new
  // file can be made.
  static void RequireNewFile(const std::string& backup);

  struct SaveOptions {
    std::int64_t newFileSize = 0;             // the image's size after the save
    std::optional<std::int64_t> signedEnd;    // signs the map to that offset in the same save,
    std::int64_t signatureAt = 0;             // writing the signature here
    std::string backup;                       // copies the untouched map to this new file first
  };
  // Saves the map (once, atomically) with only the changes `edit` made (and its insertion, in
  // front of the bytes it moves up); the rest is taken from the old file by the file system or
  // the kernel. The file must still be the one read (MapError otherwise); the lock is taken for
  // the save unless it is held. A refused save removes the backup it made. The edit is then
  // committed and the image is the saved file of `newFileSize` bytes; a saved map that cannot be
  // read again is a MapError after which no save is made until the map is opened again.
  void Save(ImageEdit& edit, const SaveOptions& options);

 private:
  std::string path_;
  FileStamp stamp_;
  ByteImage image_;
  std::unique_ptr<FileLock> lock_;
};

}  // namespace sablewren
