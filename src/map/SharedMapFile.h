// A shared map opened once for reading ranges of raw data out of it, for batches that copy many
// chunks without holding the shared map whole.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "file/ByteImage.h"
#include "file/FileSource.h"

namespace sablewren {

// Where a shared map of this name is looked for in `folder`: folder/shared.map and so on.
[[nodiscard]] std::string SharedMapPath(const std::string& folder, const std::string& sharedName);

// Why a chunk's raw data does not fit in the file that should hold it: "The raw data of <what>
// would be bytes A to B of "<file>", which is only N bytes long", or, for data that would begin
// past the end (an empty chunk among them), "... would start at byte A of "<file>", which is only N
// bytes long (it starts past the end)".
[[nodiscard]] std::string RawDataOutside(const std::string& what, std::int64_t position, std::int64_t size,
                                         const std::string& file, std::int64_t length);

class SharedMapFile {
 public:
  explicit SharedMapFile(const std::string& path) : path_(path), source_(FileSource::Open(path)) {}

  [[nodiscard]] const std::string& path() const { return path_; }
  [[nodiscard]] std::int64_t length() const { return source_->length(); }
  // Bytes [position, position + size), which the caller has checked lie inside the file.
  [[nodiscard]] ByteImage Read(std::int64_t position, std::int64_t size);

 private:
  std::string path_;
  std::shared_ptr<const FileSource> source_;
};

}  // namespace sablewren
