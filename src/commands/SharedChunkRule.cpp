// What other maps read of a shared map is kept by an edit of it.
#include "commands/SharedChunkRule.h"

#include <algorithm>

#include "commands/MapFiles.h"
#include "file/FileReason.h"
#include "file/MapError.h"
#include "map/SharedMap.h"
#include "pictures/PictureFormat.h"

namespace sablewren {

std::optional<SharedChunkRule> SharedChunkRule::For(const MapState& state, const std::string& mapsFolder) {
  // With no rule returned, the map's chunks are not held to their layout by this class.
  if (!state.layout.shared()) return std::nullopt;
  return SharedChunkRule(SharedMapName(state.layout.self), SharedMapFolder(state.mapPath(), mapsFolder), state.layout.self,
                         state.layout.kind);
}

std::string SharedChunkRule::WhyKept(std::int64_t position, std::int64_t size) {
  // The folder is read once and the result kept in `readers_`, even when the listing failed and
  // left no maps; later calls only search it.
  if (!readers_) {
    std::vector<std::string> maps;
    try {
      maps = MapFilesIn(folder_);
    } catch (const MapError&) {
      // A folder that cannot be read names no reader; the layout is kept all the same.
    }
    // Maps of another kind than the shared map are not counted as readers; they end up in unread()
    // with the reason.
    readers_ = SharedReaders::Of(maps, kind_);
  }
  const std::vector<const ChunkRead*> readers = readers_->At(location_, position, size);
  std::string why = file_ + " is a shared map, and ";
  if (readers.empty()) {
    why += "every map that reads one of its chunks holds its own copy of the chunk's layout (no map in " + Quoted(folder_) +
           " points at this one's bytes)";
  } else {
    // The count is of chunks, not of maps: two chunks of one map take the plural wording too.
    why += NamesOf(readers) + (readers.size() == 1 ? " points at this chunk's bytes with its"
                                                   : " point at this chunk's bytes, each with its") +
           " own copy of the chunk's layout";
  }
  why += ", which another layout would break";
  // Unread maps might be readers as well, so the reason admits them: with three, it gives the
  // count 3, the first one's reason and an ellipsis.
  if (!readers_->unread().empty()) {
    why += " (of the maps of the folder, " + std::to_string(readers_->unread().size()) + " could not be read: " +
           readers_->unread().front() + (readers_->unread().size() > 1 ? ", ..." : "") + ")";
  }
  return why;
}

ImportOptions SharedChunkRule::Keeping(const ImportOptions& asked, const ChunkPicture& held, const std::string& why,
                                       const std::string& shown) {
  // Asking for the format the chunk already has is no conflict and passes.
  if (asked.format && *asked.format != held.format) {
    throw MapError(Quoted(shown) + " cannot be imported as " + FormatName(*asked.format) + ": the chunk's format " +
                   FormatName(held.format) + " is kept: " + why + ".");
  }
  if (asked.mipmaps) {
    // A count past what the chunk's size allows (all) asks for its whole chain.
    ChunkPicture whole = held;
    // A negative count is taken as 0.
    whole.mipmaps = static_cast<std::uint16_t>(std::max(*asked.mipmaps, 0));
    // The levels include the full-size picture, hence the 1 taken off. For a chunk holding 3
    // mipmaps, a request for 3 gives 4 levels and passes, while a request for 0 gives 1 level,
    // compares 0 with 3 and is refused.
    const int levels = LayoutOf(whole).levels - 1;
    if (levels != held.mipmaps) {
      throw MapError(Quoted(shown) + " cannot be imported with " + std::to_string(levels) + " mipmaps: the chunk's " +
                     std::to_string(held.mipmaps) + " are kept: " + why + ".");
    }
  }
  // The other options pass through as asked. Format and mipmaps are filled in even when nothing
  // was asked, so the import has no choice of its own left there, and `keepLayout` carries the
  // reason along.
  ImportOptions kept = asked;
  kept.format = held.format;
  kept.mipmaps = held.mipmaps;
  kept.keepLayout = why;
  return kept;
}

std::string SharedChunkRule::NotInPlace(const std::string& whyNot, const std::string& why) {
  return "its new data cannot go over its old data (" + whyNot + "), and it may be written nowhere else: " + why;
}

}  // namespace sablewren
