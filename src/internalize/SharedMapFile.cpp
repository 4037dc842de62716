// A shared map opened once for reading ranges of raw data.
#include "SharedMapFile.h"

#include "FileReason.h"

namespace sablewren {

std::string SharedMapPath(const std::string& folder, const std::string& sharedName) {
  return PathToUtf8(PathFromUtf8(folder) / PathFromUtf8(sharedName));
}

ByteImage SharedMapFile::Read(std::int64_t position, std::int64_t size) {
  ByteImage bytes(static_cast<std::size_t>(size));
  file_.stream.seekg(position);
  file_.stream.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
  if (!file_.stream || file_.stream.gcount() != size) ThrowCannotRead(path_, "it could not be read to its end");
  return bytes;
}

}  // namespace sablewren
