// A shared map opened once for reading ranges of raw data.
#include "map/SharedMapFile.h"

#include "file/FileReason.h"
#include "file/MapError.h"

namespace sablewren {

std::string SharedMapPath(const std::string& folder, const std::string& sharedName) {
  return PathToUtf8(PathFromUtf8(folder) / PathFromUtf8(sharedName));
}

std::string RawDataOutside(const std::string& what, std::int64_t position, std::int64_t size, const std::string& file,
                           std::int64_t length) {
  const std::string only = Quoted(file) + ", which is only " + std::to_string(length) + " bytes long";
  if (position >= length) {
    return "The raw data of " + what + " would start at byte " + HexOffset(position) + " of " + only +
           " (it starts past the end)";
  }
  return "The raw data of " + what + " would be bytes " + HexOffset(position) + " to " + HexOffset(position + size) +
         " of " + only;
}

ByteImage SharedMapFile::Read(std::int64_t position, std::int64_t size) {
  ByteImage bytes(static_cast<std::size_t>(size));
  file_.stream.seekg(position);
  file_.stream.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
  if (!file_.stream || file_.stream.gcount() != size) ThrowCannotRead(path_, "it could not be read to its end");
  return bytes;
}

}  // namespace sablewren
