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
  try {
    source_->Read(position, bytes.data(), size);
  } catch (const MapError&) {
    // Not the map: a shared map that changed while it was read says so in its own words.
    if (!source_->Unchanged()) ThrowCannotRead(path_, "it changed while it was read");
    throw;
  }
  return bytes;
}

}  // namespace sablewren
