// The pictures of a folder matched to the map's chunks.
#include "commands/PicturesInFolder.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <utility>

#include "commands/ChunkFileNames.h"
#include "file/FileReason.h"
#include "file/FolderListing.h"
#include "file/MapError.h"

namespace sablewren {

namespace fs = std::filesystem;

namespace {

// A folder of pictures with its names matched as Windows matches them, whatever the platform:
// letters of either case, those of ISO-8859-1 too. Each folder inside is listed once.
class PictureFolder {
 public:
  explicit PictureFolder(fs::path root) : root_(std::move(root)) {}

  // The files of the folder that `stem` names with any picture ending, in name order.
  std::vector<fs::path> Candidates(const fs::path& stem) {
    std::vector<fs::path> folders{root_};
    for (const fs::path& part : stem.parent_path()) {
      std::vector<fs::path> inside;
      for (const fs::path& folder : folders) {
        const auto [from, to] = Listed(folder).folders.equal_range(FoldedName(PathToUtf8(part)));
        for (auto it = from; it != to; ++it) inside.push_back(it->second);
      }
      folders = std::move(inside);
    }
    std::vector<fs::path> found;
    for (const fs::path& folder : folders) {
      const auto [from, to] = Listed(folder).pictures.equal_range(FoldedName(PathToUtf8(stem.filename())));
      for (auto it = from; it != to; ++it) found.push_back(it->second);
    }
    std::sort(found.begin(), found.end());
    claimed_.insert(found.begin(), found.end());
    return found;
  }

  // Every picture file in the folder and the folders inside it (not through links) that no chunk
  // named, in name order.
  [[nodiscard]] std::vector<fs::path> Unclaimed() {
    std::vector<fs::path> unclaimed;
    for (std::vector<fs::path> walk{root_}; !walk.empty();) {
      const fs::path folder = std::move(walk.back());
      walk.pop_back();
      const Listing& listing = Listed(folder);
      walk.insert(walk.end(), listing.inside.begin(), listing.inside.end());
      for (const auto& [stem, file] : listing.pictures) {
        if (!listing.isFolder.count(file) && claimed_.count(file) == 0) unclaimed.push_back(file);
      }
    }
    std::sort(unclaimed.begin(), unclaimed.end());
    return unclaimed;
  }

 private:
  // A folder's entries by their folded names: the folders by their whole names, the pictures by
  // their names without the ending; and the folders in it that are no links, to walk.
  struct Listing {
    std::multimap<std::string, fs::path> folders, pictures;
    std::set<fs::path> isFolder;    // of the entries of a picture's name
    std::vector<fs::path> inside;
  };

  // A picture's name without its ending (.png, .dds or .tga, in either case), folded; empty for
  // any other file.
  static std::string PictureStem(const fs::path& file) {
    const std::string name = FoldedName(PathToUtf8(file.filename()));
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return "";
    const std::string ending = name.substr(dot);
    return ending == ".PNG" || ending == ".DDS" || ending == ".TGA" ? name.substr(0, dot) : "";
  }

  static MapError CannotRead(const fs::path& folder, const std::string& why) {
    return MapError("The folder " + Quoted(PathToUtf8(folder)) + " could not be read (" + why + ").");
  }

  const Listing& Listed(const fs::path& folder) {
    const auto [at, added] = listed_.try_emplace(folder);
    if (!added) return at->second;
    FolderListing listing = ListFolder(folder);
    if (!listing.failure.empty()) {
      listed_.erase(at);
      throw CannotRead(folder, listing.failure);
    }
    Listing& into = at->second;
    for (const FolderEntry& entry : listing.entries) {
      if (entry.folder) into.folders.emplace(FoldedName(PathToUtf8(entry.path.filename())), entry.path);
      if (entry.folder && !entry.link) into.inside.push_back(entry.path);
      // Any entry of a picture's name: one that is no file is refused when it is read, naming it.
      if (const std::string stem = PictureStem(entry.path); !stem.empty()) {
        into.pictures.emplace(stem, entry.path);
        if (entry.folder) into.isFolder.insert(entry.path);
      }
    }
    return into;
  }

  fs::path root_;
  std::map<fs::path, Listing> listed_;
  std::set<fs::path> claimed_;
};

}  // namespace

FolderPictures PicturesInFolder(const MapState& state, const std::string& folderText) {
  const fs::path folder = PathFromUtf8(folderText);
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) throw MapError(Quoted(folderText) + " is no folder.");
  PictureFolder pictures(folder);
  FolderPictures found;
  for (const ChunkFile& chunk : ChunkFilesOf(state.mapBytes(), state.layout, state.tags)) {
    ImportItem& item = found.items.emplace_back(ImportItem{{chunk.entry, chunk.number}, {}, {}});
    if (chunk.name.stem.empty()) {
      item.missing = "its name cannot be a file's (" + chunk.name.why + ")";
      continue;
    }
    const fs::path png = WithEnding(folder / chunk.name.stem, ".png");
    const std::vector<fs::path> files = pictures.Candidates(chunk.name.stem);
    item.file = PathToUtf8(files.empty() ? png : files.front());
    if (files.size() > 1) {
      std::string listed;
      for (const fs::path& file : files) listed += (listed.empty() ? "" : file == files.back() ? " and " : ", ") + Quoted(PathToUtf8(file));
      throw MapError("Bitmap " + state.tags.NameOf(chunk.entry) + ", reflexive number " + std::to_string(chunk.number) +
                     " has " + (files.size() == 2 ? std::string("two") : std::to_string(files.size())) + " pictures, " +
                     listed + ": keep only the one to import.");
    }
    if (files.empty()) item.missing = "there is no " + PathToUtf8(png) + ", .dds nor .tga";
  }
  for (const fs::path& file : pictures.Unclaimed()) {
    found.unused.push_back(Quoted(PathToUtf8(file)) + " was not used: its name is no chunk's (NAME_N.png, .dds or .tga, as "
                           "extract --all names them).");
  }
  return found;
}


}  // namespace sablewren
