// Pictures written from a map's chunks.
#include "commands/ExtractPictures.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "commands/ChunkFileNames.h"
#include "file/AtomicFile.h"
#include "file/FileReason.h"
#include "file/FileStamp.h"
#include "file/MapError.h"
#include "map/BitmapChunks.h"
#include "map/SharedMap.h"
#include "map/TagTable.h"
#include "pictures/PictureData.h"

namespace sablewren {

namespace fs = std::filesystem;

namespace {

// A file the command reads, which no output may be.
struct Input {
  std::string role;  // "the map", "the shared map"
  std::string path;
};

// Refuses an output that is, or leads through links to, one of the inputs: --force replaces the
// file a link leads to, so a link to the map would otherwise write a picture over the map.
void RequireNoInput(const std::string& output, const std::vector<Input>& inputs) {
  const auto target = StampOf(PathFromUtf8(output));
  if (!target) return;  // a new file is none of them
  for (const Input& input : inputs) {
    const auto stamp = StampOf(PathFromUtf8(input.path));
    if (stamp && stamp->SameFile(*target)) {
      throw MapError(Quoted(output) + " is " + input.role + " " + Quoted(input.path) +
                     " (or a link to it): a picture is never written over a file it is read from.");
    }
  }
}

// A file that exists is replaced only with --force.
void RequireNewUnlessForced(const std::string& path, bool force) {
  std::error_code ec;
  if (!force && fs::exists(PathFromUtf8(path), ec)) {
    throw MapError(Quoted(path) + " already exists: give --force to replace it.", true);
  }
}

// Writes the file whole or not at all; an existing file is replaced only with --force (through a
// symbolic link, the file it leads to). Returns the stamp of the file written.
FileStamp WriteOutput(const std::string& path, const std::vector<std::uint8_t>& bytes, bool force) {
  RequireNewUnlessForced(path, force);
  return WriteFileAtomically(PathFromUtf8(path), bytes, force ? ExistingTarget::Replace : ExistingTarget::MustNotExist, path);
}

// The same for a file already staged in its folder: put in place under its name.
FileStamp PlaceOutput(NewFileFolders& folders, const std::string& path, StagedFile& staged, bool force) {
  RequireNewUnlessForced(path, force);
  return PlaceStaged(folders, staged, PathFromUtf8(path), force, path);
}

// The files written by this run, which no later picture of it may replace.
class WrittenFiles {
 public:
  void Add(const FileStamp& stamp, const std::string& path) { files_.insert({{stamp.device, stamp.file}, path}); }
  // The name this run wrote `file` under, if it did: by another name where the file system takes
  // two names for one file (one that folds letters as Windows does not, say). Null if it did not.
  [[nodiscard]] const std::string* Holding(const fs::path& file) const {
    const auto stamp = StampOf(file);
    if (!stamp) return nullptr;
    const auto found = files_.find({stamp->device, stamp->file});
    return found == files_.end() ? nullptr : &found->second;
  }

 private:
  std::map<std::pair<std::uint64_t, std::uint64_t>, std::string> files_;
};

struct ChunkToExtract {
  ChunkFields fields;
  ChunkPicture picture;
};

ChunkToExtract ChunkOf(const OpenedMap& map, std::size_t entry, std::int64_t number) {
  const auto chunks = ReadChunkTable(map.file.image(), map.view.tags.tagMetaOffsets[entry], map.view.layout.metaMagic);
  const ChunkFields& fields = chunks[static_cast<std::size_t>(number - 1)];
  return {fields, ReadChunkPicture(map.file.image(), fields.offset)};
}

// The map and every shared map a chunk of it may be read from.
std::vector<Input> InputsOf(const std::string& map, const std::string& sharedFolder) {
  std::vector<Input> inputs{{"the map", map}};
  for (const RawLocation location : {RawLocation::MainMenu, RawLocation::Shared, RawLocation::SinglePlayerShared}) {
    inputs.push_back({"the shared map", SharedMapPath(sharedFolder, SharedMapName(location))});
  }
  return inputs;
}

// One chunk of extract --all: found in the map's image on the calling thread, its raw data read
// and made into a PNG on a worker, written in order.
struct ChunkToWrite {
  std::string chunk;  // "Bitmap NAME, reflexive number N"
  std::filesystem::path file;  // the picture's file
  ChunkPicture picture;
  ChunkFields needed;      // the part of the raw data the picture takes
  std::string sharedPath;  // the shared map it may lie in
  StagedFile png;       // written in the file's folder, made durable and given its name in order
  std::string refused;  // why it is not written, if it is not
};

// What a batch writes and says of its chunks, in their order, a tenth of a second's at a time: the
// pictures staged meanwhile made durable together (one sync of their file system or each file's
// own, whichever waits less; what a replaced file carries given to its picture first), then given
// their names in order, each folder synced once for all the names placed in it, and only then
// their lines said: a picture said to be written is on the disk, and so is its name. That is
// done on a thread of its own while the next pictures are made, so that the syncs and the names
// wait beside the work rather than after it; only the last batch's are left at the end.
class BatchWriter {
 public:
  using Place = std::function<ExtractedChunk(ChunkToWrite&)>;
  using Told = std::function<void(const ExtractedChunk&)>;
  BatchWriter(NewFileFolders& folders, bool replacing, Place place, const Told& told, const ThreadStart& threads)
      : folders_(folders), replacing_(replacing), place_(std::move(place)), told_(told) {
    try {
      auto work = [this] { WriteHanded(); };
      writer_ = threads.start ? threads.start(work) : std::thread(work);
    } catch (const std::system_error&) {  // no thread to be had: each batch is written as it is handed
    }
  }
  BatchWriter(const BatchWriter&) = delete;
  BatchWriter& operator=(const BatchWriter&) = delete;
  ~BatchWriter() {  // also when the batch stops on an error of its own
    try {
      Finish();
    } catch (...) {  // the error that stopped it is the one to tell
    }
  }

  void Add(ChunkToWrite chunk) {
    held_ += chunk.png.BytesHeld();
    waiting_.push_back(std::move(chunk));
    const bool full = waiting_.size() >= kMostAtOnce || held_ >= kBytesHeldAtOnce;
    if (full || Clock::now() - handed_ >= kLinesEvery) Hand(full);
  }

  // Writes every chunk added, and reports the first failure of the writing's own.
  void Finish() {
    Hand(true);
    if (writer_.joinable()) {
      {
        const std::lock_guard lock(mutex_);
        stop_ = true;
      }
      work_.notify_one();
      writer_.join();
    }
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  }

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr auto kLinesEvery = std::chrono::milliseconds(100);
  // One batch is written while the next is gathered: each holds two descriptors a picture until
  // it is placed, and (on Windows) its pictures in memory.
  static constexpr std::size_t kMostAtOnce = 128;
  static constexpr std::size_t kBytesHeldAtOnce = std::size_t{32} << 20;

  // The chunks gathered handed to the writer: when it is idle, or, with `mustWait`, once it is.
  void Hand(bool mustWait) {
    if (waiting_.empty()) return;
    if (!writer_.joinable()) {
      Write(waiting_);
    } else {
      std::unique_lock lock(mutex_);
      if (busy_ && !mustWait) return;
      idle_.wait(lock, [&] { return !busy_; });
      handedChunks_ = std::move(waiting_);
      busy_ = true;
      lock.unlock();
      work_.notify_one();
    }
    waiting_.clear();
    held_ = 0;
    handed_ = Clock::now();
  }

  // The writer's thread: each batch handed written in turn, until told to stop.
  void WriteHanded() {
    for (;;) {
      std::vector<ChunkToWrite> batch;
      {
        std::unique_lock lock(mutex_);
        work_.wait(lock, [&] { return stop_ || busy_; });
        if (!busy_) return;
        batch = std::move(handedChunks_);
      }
      try {
        if (!failure_) Write(batch);
      } catch (...) {  // told by Finish; the pictures not placed are removed with their chunks
        failure_ = std::current_exception();
      }
      batch.clear();
      {
        const std::lock_guard lock(mutex_);
        busy_ = false;
      }
      idle_.notify_all();
    }
  }

  void Write(std::vector<ChunkToWrite>& chunks) {
    if (replacing_) {
      for (ChunkToWrite& chunk : chunks) {
        if (chunk.refused.empty()) PrepareToReplace(folders_, chunk.png, chunk.file);
      }
    }
    folders_.SyncStaged();
    std::vector<ExtractedChunk> lines;
    lines.reserve(chunks.size());
    for (ChunkToWrite& chunk : chunks) lines.push_back(place_(chunk));
    folders_.SyncPlacedNames();
    for (const ExtractedChunk& line : lines) told_(line);
  }

  NewFileFolders& folders_;
  bool replacing_;
  Place place_;
  const Told& told_;
  // The calling thread's.
  std::vector<ChunkToWrite> waiting_;
  std::size_t held_ = 0;
  Clock::time_point handed_ = Clock::now();
  // Shared with the writer, under `mutex_`.
  std::mutex mutex_;
  std::condition_variable work_, idle_;
  std::vector<ChunkToWrite> handedChunks_;
  bool busy_ = false;  // a batch handed and not yet written
  bool stop_ = false;
  std::exception_ptr failure_;  // the writer's, read once it has stopped
  std::thread writer_;
};

}  // namespace

void ExtractPicture(const OpenedMap& map, const std::string& mapPath, const ChunkRef& ref, const std::string& sharedFolder,
                    const std::string& output, std::optional<int> pngLevel, bool force) {
  const ChunkToExtract chunk = ChunkOf(map, ref.entry, ref.number);
  RequireNoInput(output, InputsOf(mapPath, sharedFolder));
  const ChunkFields needed = PictureDataOf(chunk.picture, chunk.fields, pngLevel);
  const ByteImage raw =
      ReadChunkRaw(map.file.image(), map.file.stamp(), needed, SharedMapPath(sharedFolder, SharedMapName(needed.rawOffset.location())));
  (void)WriteOutput(output, pngLevel ? ChunkPng(chunk.picture, raw.bytes(), *pngLevel) : ChunkDds(chunk.picture, raw.bytes()), force);
}

ExtractCount ExtractAll(const OpenedMap& map, const std::string& mapPath, const ExtractAllSettings& settings,
                        const std::function<void(const ExtractedChunk&)>& told) {
  const TagTable& tags = map.view.tags;
  const fs::path folder = PathFromUtf8(settings.folder);
  const std::string& sharedFolder = settings.sharedFolder;
  const std::vector<Input> inputs = InputsOf(mapPath, sharedFolder);
  const std::vector<ChunkFile> chunks = ChunkFilesOf(map.file.image(), map.view.layout, tags);
  WrittenFiles written;
  NewFileFolders folders;
  ExtractCount count;
  BatchWriter batch(
      folders, settings.force,
      [&](ChunkToWrite& c) -> ExtractedChunk {
        try {
          if (!c.refused.empty()) throw MapError(c.refused);
          const std::string file = PathToUtf8(c.file);
          if (const std::string* other = written.Holding(c.file)) {
            throw MapError("the file system takes its file " + Quoted(file) + " for " + Quoted(*other) +
                           ", which this run wrote, and no picture of a run is written over another.");
          }
          RequireNoInput(file, inputs);
          written.Add(PlaceOutput(folders, file, c.png, settings.force), file);
          ++count.written;
          return {true, "Wrote " + file};
        } catch (const MapError& e) {
          ++count.refused;
          return {false, c.chunk + " was not written: " + e.what()};
        }
      },
      told, settings.threads);
  RunInOrder<ChunkToWrite, ChunkToWrite>(
      chunks.size(), WorkersFor(settings.workers),
      [&](std::size_t i) {
        const ChunkFile& file = chunks[i];
        ChunkToWrite c;
        c.chunk = "Bitmap " + tags.NameOf(file.entry) + ", reflexive number " + std::to_string(file.number);
        try {
          if (file.name.stem.empty()) throw MapError("its name cannot be a file's: " + file.name.why + ".");
          c.file = WithEnding(folder / file.name.stem, ".png");
          const ChunkToExtract chunk = ChunkOf(map, file.entry, file.number);
          c.picture = chunk.picture;
          c.needed = PictureDataOf(chunk.picture, chunk.fields, 0);
          c.sharedPath = SharedMapPath(sharedFolder, SharedMapName(c.needed.rawOffset.location()));
        } catch (const MapError& e) {
          c.refused = e.what();
        }
        return c;
      },
      [&](ChunkToWrite c) {
        if (c.refused.empty()) {
          try {
            std::vector<std::uint8_t> png =
                ChunkPng(c.picture, ReadChunkRawFromFiles(map.file.image(), map.file.stamp(), c.needed, c.sharedPath).bytes(), 0);
            const fs::path into = c.file.parent_path();
            std::error_code ec;
            fs::create_directories(into, ec);
            if (ec) throw MapError("the folder " + Quoted(PathToUtf8(into)) + " could not be made (" + FileReason(ec.value()) + ").");
            c.png = StageNewFile(folders, into, std::move(png), PathToUtf8(c.file));
          } catch (const MapError& e) {
            c.refused = e.what();
          }
        }
        return c;
      },
      [&](std::size_t, ChunkToWrite& c) { batch.Add(std::move(c)); }, settings.threads);
  batch.Finish();
  return count;
}

}  // namespace sablewren
