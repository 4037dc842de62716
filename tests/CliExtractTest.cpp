// `sablewren-cli extract` end to end: PNG files with the known pictures, the same picture before
// and after the chunk is internalized, DDS files an independent reader takes, --all with names
// that would leave the output folder, existing files, refusals, and the map never changed.
#include <gtest/gtest.h>

#include <stb/stb_image.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>

#include "MapBuilder.h"
#include "RunProgram.h"
#include "TempFolder.h"

using namespace sablewren;

namespace fs = std::filesystem;

namespace {

ProgramResult Cli(const std::vector<std::string>& args) { return RunProgram(SABLEWREN_CLI, args); }

constexpr const char* kRifle = "objects\\weapons\\rifle\\bitmaps\\rifle";
constexpr std::uint16_t kA8R8G8B8 = 11, kP8 = 18;

struct Sample {
  TempFolder folder;
  MapSpec spec = SampleSpec();
  fs::path map = BuildMap(spec).WriteTo(folder.path(), "sample.map");
  std::string before = ReadWholeFile(map);
};

struct Png {
  int width = 0, height = 0, channels = 0;
  std::vector<std::uint8_t> rgba;
  std::uint8_t bitDepth = 0, colourType = 0;
};

Png ReadPng(const fs::path& file) {
  const std::string bytes = ReadWholeFile(file);
  Png png;
  if (bytes.size() < 33 || bytes.compare(1, 3, "PNG") != 0) return png;
  png.bitDepth = static_cast<std::uint8_t>(bytes[24]);
  png.colourType = static_cast<std::uint8_t>(bytes[25]);
  unsigned char* pixels = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(bytes.data()),
                                                static_cast<int>(bytes.size()), &png.width, &png.height, &png.channels, 4);
  if (pixels != nullptr) png.rgba.assign(pixels, pixels + static_cast<std::size_t>(png.width) * png.height * 4);
  stbi_image_free(pixels);
  return png;
}

std::vector<std::string> Extract(const fs::path& map, const std::string& bitmap, const std::string& chunk,
                                 const fs::path& output) {
  return {"extract", map.string(), "--bitmap", bitmap, "--chunk", chunk, "--output", output.string()};
}


const char* const kStrace = "/usr/bin/strace";

// One system call of a traced run: its name, its arguments as strace prints them (a descriptor
// with the file behind it, "5</out/ui/.a_1.png.sablewren-9-0.tmp>"), and the lines of the trace
// it began and ended on.
struct Call {
  std::string name;
  std::string args;
  std::size_t began = 0, ended = 0;
};

// The file-writing system calls of a run of the command line, in the order the system saw them,
// its standard output written a line at a time (as on a terminal), so that each line shows when
// it was said. `sync` is SABLEWREN_SYNC's value; `result` is strace's. Empty when strace cannot
// trace here.
std::vector<Call> TracedCli(const std::vector<std::string>& args, const fs::path& log, const std::string& sync,
                            ProgramResult& result) {
  // A sanitized build's runtime must come first (stdbuf preloads its own), and its leak check
  // cannot run under a tracer.
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  const std::string asan = std::string(sanitizer ? sanitizer : "") + ":verify_asan_link_order=0:detect_leaks=0";
  std::vector<std::string> all{"-f", "-qq", "-y", "-s", "4096", "-o", log.string(),
                               "-e", "trace=pwrite64,write,fsync,fdatasync,syncfs,link,linkat,rename,renameat,renameat2",
                               "env", "SABLEWREN_SYNC=" + sync, "ASAN_OPTIONS=" + asan, "stdbuf", "-oL", SABLEWREN_CLI};
  all.insert(all.end(), args.begin(), args.end());
  result = RunProgram(kStrace, all);
  if (result.status != 0 || !fs::exists(log)) return {};
  std::vector<Call> calls;
  std::map<std::string, std::size_t> open;  // a thread's call left unfinished, by its id
  std::istringstream lines(ReadWholeFile(log));
  std::size_t n = 1;  // from 1: 0 is no line
  for (std::string line; std::getline(lines, line); ++n) {
    // strace pads the thread id to five columns: "8599  syncfs(...", "18599 syncfs(...".
    const std::size_t space = line.find(' ');
    const std::size_t call = line.find_first_not_of(' ', space);
    if (space == std::string::npos || call == std::string::npos) continue;
    const std::string thread = line.substr(0, space), rest = line.substr(call);
    if (rest.starts_with("<... ")) {
      const auto started = open.find(thread);
      if (started != open.end()) calls[started->second].ended = n;
      if (started != open.end()) calls[started->second].args += rest.substr(rest.find('>') + 1);
      if (started != open.end()) open.erase(started);
      continue;
    }
    const std::size_t paren = rest.find('(');
    if (paren == std::string::npos || rest.starts_with("+++") || rest.starts_with("---")) continue;
    calls.push_back({rest.substr(0, paren), rest.substr(paren + 1), n, n});
    if (rest.ends_with("<unfinished ...>")) open[thread] = calls.size() - 1;
  }
  return calls;
}

// The quoted strings among a call's arguments (a link's or a rename's two paths), as strace
// prints them: a quote inside one is escaped (\"), as written data's bytes 0x22 are, and a string
// cut short by its length limit or the end of the line ends there.
std::vector<std::string> QuotedArgs(const std::string& args) {
  std::vector<std::string> out;
  bool inside = false;
  for (std::size_t at = 0; at < args.size(); ++at) {
    if (!inside) {
      inside = args[at] == '"';
      if (inside) out.emplace_back();
    } else if (args[at] == '\\' && at + 1 < args.size()) {
      out.back() += args.substr(at, 2);
      ++at;
    } else if (args[at] == '"') {
      inside = false;
    } else {
      out.back() += args[at];
    }
  }
  return out;
}

// The "Wrote FILE" lines of a traced run, each with its FILE.
std::vector<std::pair<const Call*, std::string>> WroteLines(const std::vector<Call>& calls) {
  std::vector<std::pair<const Call*, std::string>> lines;
  for (const Call& line : calls) {
    const std::size_t wrote = line.args.find("\"Wrote ");
    if (line.name != "write" || !line.args.starts_with("1<") || wrote == std::string::npos) continue;
    lines.emplace_back(&line, line.args.substr(wrote + 7, line.args.find("\\n", wrote) - wrote - 7));
  }
  return lines;
}

// Checks that the line was said only once its file was on the disk: the picture's bytes written
// under a temporary name, then synced (its own fsync, or a syncfs after them), then named FILE (a
// link or a rename), then its folder synced.
void ExpectOnTheDiskBeforeItsLine(const std::vector<Call>& calls, const Call& line, const std::string& file) {
  SCOPED_TRACE(file);
  const auto named = std::find_if(calls.begin(), calls.end(), [&](const Call& c) {
    if (!c.name.starts_with("link") && !c.name.starts_with("rename")) return false;
    const auto paths = QuotedArgs(c.args);
    return paths.size() == 2 && paths[1] == file;
  });
  ASSERT_NE(named, calls.end());
  ASSERT_LT(named->ended, line.began);
  const std::string temp = "<" + QuotedArgs(named->args)[0] + ">";
  std::size_t lastWrite = 0;
  for (const Call& c : calls) {
    if (c.name == "pwrite64" && c.args.find(temp) != std::string::npos && c.began < named->began) lastWrite = c.ended;
  }
  ASSERT_GT(lastWrite, 0u) << "no bytes were written under " << temp;
  EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [&](const Call& c) {
    const bool covers = c.name == "syncfs" || (c.name == "fsync" && c.args.find(temp) != std::string::npos);
    return covers && c.began > lastWrite && c.ended < named->began;
  })) << "its bytes were not synced between their writing and its naming";
  const std::string folder = "<" + fs::path(file).parent_path().string() + ">";
  EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [&](const Call& c) {
    return c.name == "fsync" && c.args.find(folder) != std::string::npos && c.began > named->ended && c.ended < line.began;
  })) << "its folder was not synced between its naming and its line";
}

// Checks that the run synced its pictures once each, batch by batch (the syncs before a run of its
// lines): with `bySystem`, no picture file on its own but one sync of their file system in each
// batch, else each picture by its own sync and no sync of the file system; either way each
// folder once in each batch.
void ExpectEachBatchSyncedOnce(const std::vector<Call>& calls, bool bySystem) {
  std::map<std::string, int> inBatch;  // "syncfs", or a file as strace names its descriptor
  bool synced = false;
  for (const Call& c : calls) {
    if (c.name == "write" && c.args.starts_with("1<")) {
      inBatch.clear();  // a line: the batch's syncs are behind it
      continue;
    }
    if (c.name == "fsync" || c.name == "fdatasync") {
      const std::size_t path = c.args.find('<');  // the file's path, whatever its descriptor
      const std::string file = c.args.substr(path, c.args.find('>') + 1 - path);
      const bool picture = file.find(".sablewren-") != std::string::npos;
      EXPECT_TRUE(!picture || !bySystem) << "a picture synced on its own: " << c.name << "(" << c.args;
      synced = synced || picture;
      EXPECT_EQ(++inBatch[file], 1) << "synced twice in one batch: " << c.name << "(" << c.args;
    } else if (c.name == "syncfs") {
      EXPECT_TRUE(bySystem) << "the file system synced where each picture is";
      synced = true;
      EXPECT_EQ(++inBatch["syncfs"], 1) << "the file system synced twice in one batch";
    }
  }
  EXPECT_TRUE(synced) << "the pictures were never synced";
}

}  // namespace

TEST(CliExtract, APngHoldsTheKnownPictureAsEightBitRgba) {
  Sample s;
  const ProgramResult r = Cli(Extract(s.map, kRifle, "1", s.folder / "rifle.png"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Wrote " + (s.folder / "rifle.png").string() + "\n");
  const Png png = ReadPng(s.folder / "rifle.png");
  EXPECT_EQ(png.bitDepth, 8);
  EXPECT_EQ(png.colourType, 6);  // RGBA
  EXPECT_EQ(png.width, 128);
  EXPECT_EQ(png.height, 128);
  EXPECT_EQ(png.rgba, PictureOf(*s.spec.tags[2].chunks[0].picture, 0, 0).rgba);  // colour kept under any alpha
  // A mipmap level, and a swizzled chunk.
  ASSERT_EQ(Cli({"extract", s.map.string(), "--bitmap", "ui\\main_menu\\background", "--mip", "3", "--output",
                 (s.folder / "mip.png").string()}).status, 0);
  EXPECT_EQ(ReadPng(s.folder / "mip.png").width, 16);
  ASSERT_EQ(Cli(Extract(s.map, kRifle, "3", s.folder / "swizzled.png")).status, 0);
  EXPECT_EQ(ReadPng(s.folder / "swizzled.png").rgba, PictureOf(*s.spec.tags[2].chunks[2].picture, 0, 0).rgba);
  EXPECT_EQ(ReadWholeFile(s.map), s.before);
}

TEST(CliExtract, TheSamePictureBeforeAndAfterItsChunkIsInternalized) {
  Sample s;
  ASSERT_EQ(Cli(Extract(s.map, kRifle, "2", s.folder / "before.png")).status, 0);
  ASSERT_EQ(Cli({"internalize", s.map.string(), "--bitmap", kRifle, "--chunk", "2", "--method", "proper", "--yes"}).status, 0);
  fs::remove(s.folder / "shared.map");  // the data now lies in the map itself
  ASSERT_EQ(Cli(Extract(s.map, kRifle, "2", s.folder / "after.png")).status, 0);
  EXPECT_EQ(ReadWholeFile(s.folder / "after.png"), ReadWholeFile(s.folder / "before.png"));
}

TEST(CliExtract, ADdsFileIsReadByAnIndependentReader) {
  if (std::system("identify -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick's identify is missing";
  Sample s;
  const struct {
    const char* bitmap;
    const char* chunk;
    const char* identified;  // width, height, compression
  } cases[] = {
      {"ui\\main_menu\\background", "1", "128 128 DXT1"},
      {kRifle, "2", "128 128 DXT5"},
      {"effects\\bitmaps\\sparks", "1", "64 32 DXT3"},
      {kRifle, "3", "32 32 None"},
      {"scenarios\\bitmaps\\sky", "2", "4 4 None"},  // a cube map: the reader shows its first face
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.bitmap) + " " + c.chunk);
    const fs::path dds = s.folder / "picture.dds";
    fs::remove(dds);
    ASSERT_EQ(Cli(Extract(s.map, c.bitmap, c.chunk, dds)).status, 0);
    const ProgramResult id = RunProgram("/usr/bin/identify", {"-format", "%w %h %C\n", dds.string() + "[0]"});
    EXPECT_EQ(id.out, std::string(c.identified) + "\n") << id.err;
  }
}

TEST(CliExtract, AllWritesEveryChunkAndRefusesNamesThatWouldLeaveTheFolder) {
  TempFolder folder;
  MapSpec spec;
  spec.tags = {Bitmap("ui\\good", {Chunk(RawHome::Shared, MakePicture(kA8R8G8B8, 4, 4)),
                                   Chunk(RawHome::Internal, MakePicture(kA8R8G8B8, 2, 2))}),
               Bitmap("..\\..\\escape", {Chunk(RawHome::Shared, MakePicture(kA8R8G8B8, 4, 4))}),
               Bitmap("ui\\..\\..\\escape", {Chunk(RawHome::Shared, MakePicture(kA8R8G8B8, 4, 4))}),
               Bitmap("\\root", {Chunk(RawHome::Shared, MakePicture(kA8R8G8B8, 4, 4))}),
               Bitmap("ui\\c:stream", {Chunk(RawHome::Shared, MakePicture(kA8R8G8B8, 4, 4))}),
               Bitmap("ui\\a/../../b", {Chunk(RawHome::Shared, MakePicture(kA8R8G8B8, 4, 4))}),
               Bitmap("ui\\caf\xE9", {Chunk(RawHome::Shared, MakePicture(kA8R8G8B8, 4, 4))}),
               Bitmap("con\\x", {Chunk(RawHome::Shared, MakePicture(kA8R8G8B8, 4, 4))})};
  const fs::path map = BuildMap(spec).WriteTo(folder.path());
  const std::string before = ReadWholeFile(map);
  const fs::path out = folder / "out" / "pictures";
  const ProgramResult r = Cli({"extract", map.string(), "--all", "--output-dir", out.string()});

  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(fs::exists(out / "ui" / "good_1.png"));
  EXPECT_TRUE(fs::exists(out / "ui" / "good_2.png"));
  EXPECT_TRUE(fs::exists(out / "ui" / "caf\xC3\xA9_1.png"));  // UTF-8 from the name's Latin-1
  for (const char* refused : {"Bitmap ..\\..\\escape, reflexive number 1 was not written",
                              "Bitmap ui\\..\\..\\escape, reflexive number 1 was not written",
                              "Bitmap \\root, reflexive number 1 was not written: its name cannot be a file's: it is an absolute path",
                              "Bitmap ui\\c:stream, reflexive number 1 was not written",
                              "Bitmap ui\\a/../../b, reflexive number 1 was not written",
                              "Bitmap con\\x, reflexive number 1 was not written: its name cannot be a file's: its part "
                              "\"con\" is the name of a device on Windows, which no file or folder may bear.",
                              "6 chunks were not written; the others were.\n"}) {
    EXPECT_NE(r.err.find(refused), std::string::npos) << refused << "\n" << r.err;
  }
  EXPECT_EQ(r.err.find("The map"), std::string::npos) << r.err;  // extract never changes it
  std::size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder / "out")) files += entry.is_regular_file();
  EXPECT_EQ(files, 3u);  // nothing written outside the folder, nothing else inside it
  EXPECT_FALSE(fs::exists(folder / "escape_1.png"));
  EXPECT_EQ(ReadWholeFile(map), before);

  // Files that exist are kept, unless --force.
  WriteWholeFile(out / "ui" / "good_1.png", "mine");
  const ProgramResult again = Cli({"extract", map.string(), "--all", "--output-dir", out.string()});
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("good_1.png\" already exists: give --force to replace it."), std::string::npos) << again.err;
  EXPECT_EQ(ReadWholeFile(out / "ui" / "good_1.png"), "mine");
  ASSERT_EQ(Cli({"extract", map.string(), "--bitmap", "ui\\good", "--output", (out / "ui" / "good_1.png").string(),
                 "--force"}).status, 0);
  EXPECT_EQ(ReadPng(out / "ui" / "good_1.png").width, 4);
}

TEST(CliExtract, AllOnOneThreadOrManyWritesTheSameFilesAndMessages) {
  Sample s;
  std::vector<ProgramResult> runs;
  std::vector<std::vector<std::pair<std::string, std::string>>> files;
  for (const char* jobs : {"1", "8"}) {
    const fs::path out = s.folder / (std::string("jobs") + jobs);
    runs.push_back(Cli({"extract", s.map.string(), "--all", "--output-dir", out.string(), "--jobs", jobs}));
    ASSERT_EQ(runs.back().status, 0) << runs.back().err;
    files.emplace_back();
    for (const auto& entry : fs::recursive_directory_iterator(out)) {
      if (entry.is_regular_file()) files.back().emplace_back(fs::relative(entry.path(), out).string(), ReadWholeFile(entry.path()));
    }
    std::sort(files.back().begin(), files.back().end());
    // The messages name the folder: the same text in both, but for the folder's name.
    const std::string folder = out.string();
    for (std::size_t at; (at = runs.back().out.find(folder)) != std::string::npos;) runs.back().out.replace(at, folder.size(), "OUT");
  }
  EXPECT_EQ(files[0].size(), 10u);
  EXPECT_EQ(files[1], files[0]);
  EXPECT_EQ(runs[1].out, runs[0].out);
  EXPECT_EQ(Cli({"extract", s.map.string(), "--bitmap", kRifle, "--output", (s.folder / "x.png").string(), "--jobs", "2"}).status, 2);
}

TEST(CliExtract, AllSaysSoWhenNoneOfItsChunksWasWritten) {
  Sample s;
  TempFolder one;
  MapSpec spec;
  spec.tags = {Bitmap("ui\\alone", {Chunk(RawHome::Internal, MakePicture(kA8R8G8B8, 4, 4))})};
  const fs::path oneChunk = BuildMap(spec).WriteTo(one.path());
  WriteWholeFile(s.folder / "a file", "");  // no folder can be made inside it
  for (const auto& [map, says] : {std::pair{s.map, "\nNone of the 10 chunks was written.\n"},
                                  std::pair{oneChunk, "\nThe chunk was not written.\n"}}) {
    const ProgramResult r = Cli({"extract", map.string(), "--all", "--output-dir", (s.folder / "a file").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.ends_with(says)) << r.err;
    EXPECT_EQ(r.err.find("the others were"), std::string::npos) << r.err;
  }
}

TEST(CliExtract, RefusalsWriteNoFileAndMalformedArgumentsAreUsageErrors) {
  Sample s;
  TempFolder odd;
  MapSpec spec;
  PictureSpec palettized{kP8, 4, 4, 1, 0, 0, false, std::vector<std::uint8_t>(16, 7), {}};
  spec.tags = {Bitmap("palette", {Chunk(RawHome::Internal, palettized)}),
               Bitmap("short", {Chunk(RawHome::Internal, MakePicture(kA8R8G8B8, 8, 8))})};
  spec.tags[1].chunks[0].rawSizeStored = 100;
  const fs::path oddMap = BuildMap(spec).WriteTo(odd.path());
  fs::remove(s.folder / "mainmenu.map");
  const fs::path png = s.folder / "out.png";
  const struct {
    std::vector<std::string> args;
    int status;
    const char* message;
  } cases[] = {
      {Extract(oddMap, "palette", "1", png), 1, "A PNG cannot show its format, P8: extract it to a .dds file."},
      {Extract(oddMap, "palette", "1", s.folder / "out.dds"), 1, "without the palette the chunk does not hold"},
      {Extract(oddMap, "short", "1", png), 1, "its raw data is 100 bytes, and its 8x8 A8R8G8B8 0 mips picture takes 256"},
      {Extract(s.map, "ui\\main_menu\\background", "1", png), 1, "mainmenu.map\": it does not exist."},
      {Extract(s.map, "no\\such", "1", png), 1, "has no bitmap named \"no\\such\""},
      {Extract(s.map, kRifle, "4", png), 1, "has reflexive numbers 1 to 3: there is no 4."},
      {{"extract", s.map.string(), "--bitmap", kRifle, "--mip", "1", "--output", png.string()}, 1,
       "The chunk has no mip level 1: its levels are 0 to 0."},
      {{"extract", s.map.string(), "--bitmap", kRifle, "--output", (s.folder / "out.jpg").string()}, 2,
       "is neither a .png nor a .dds file"},
      {{"extract", s.map.string(), "--bitmap", kRifle}, 2, "give --bitmap NAME and --output FILE"},
      {{"extract", s.map.string(), "--all"}, 2, "--all writes into --output-dir DIR"},
      {{"extract", s.map.string(), "--bitmap", kRifle, "--mip", "1", "--output", (s.folder / "out.dds").string()}, 2,
       "a DDS file holds every level"},
      {{"extract", s.map.string(), "--bitmap", kRifle, "--chunk", "0x1", "--output", png.string()}, 2,
       "\"0x1\" is not a reflexive number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const ProgramResult r = Cli(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    const std::string last = c.status == 1 ? ". No picture was written.\n" : "\nRun 'sablewren-cli extract --help' for help.\n";
    EXPECT_TRUE(r.err.ends_with(last)) << r.err;
    EXPECT_EQ(r.err.find("The map"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(png));
    EXPECT_FALSE(fs::exists(s.folder / "out.dds"));
  }
  EXPECT_EQ(ReadWholeFile(s.map), s.before);
}

TEST(CliExtract, NoOutputIsEverAFileTheCommandReads) {
  Sample s;
  const fs::path other = s.folder / "other.png";
  WriteWholeFile(other, "not a picture yet");
  const fs::path level = s.folder / "level.dds";
  fs::copy_file(s.map, level);
  const std::string shared = ReadWholeFile(s.folder / "shared.map");
  const std::string mainmenu = ReadWholeFile(s.folder / "mainmenu.map");
  const std::string rifleFile = "objects/weapons/rifle/bitmaps/rifle_1.png";
  const struct {
    const char* what;
    std::function<void(const fs::path& out)> make;  // makes `out` lead to an input
    bool all;
    const char* says;
  } cases[] = {
      {"a link to the shared map", [&](const fs::path& out) { fs::create_symlink(s.folder / "shared.map", out); }, false,
       "\" is the shared map \""},
      {"a link to the map", [&](const fs::path& out) { fs::create_symlink(s.map, out); }, false, "\" is the map \""},
      {"a link to a link to the map", [&](const fs::path& out) {
         fs::create_symlink(s.map, s.folder / "hop");
         fs::create_symlink(s.folder / "hop", out);
       }, false, "\" is the map \""},
      {"a hard link to a shared map", [&](const fs::path& out) { fs::create_hard_link(s.folder / "mainmenu.map", out); },
       false, "\" is the shared map \""},
      {"a picture of --all that leads to the map", [&](const fs::path& out) {
         fs::create_directories((out / rifleFile).parent_path());
         fs::create_symlink(s.map, out / rifleFile);
       }, true, "rifle_1.png\" is the map \""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path out = s.folder / (std::string("out-") + std::to_string(&c - cases) + (c.all ? "" : ".png"));
    c.make(out);
    const ProgramResult r =
        Cli(c.all ? std::vector<std::string>{"extract", s.map.string(), "--all", "--output-dir", out.string(), "--force"}
                  : std::vector<std::string>{"extract", s.map.string(), "--bitmap", kRifle, "--output", out.string(),
                                             "--force"});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("a picture is never written over a file it is read from"), std::string::npos) << r.err;
    EXPECT_EQ(ReadWholeFile(s.map), s.before);
    EXPECT_EQ(ReadWholeFile(s.folder / "shared.map"), shared);
    EXPECT_EQ(ReadWholeFile(s.folder / "mainmenu.map"), mainmenu);
  }
  // A map named .dds extracted onto itself.
  const std::string levelBefore = ReadWholeFile(level);
  const ProgramResult self = Cli({"extract", level.string(), "--bitmap", kRifle, "--output", level.string(), "--force"});
  EXPECT_EQ(self.status, 1);
  EXPECT_NE(self.err.find("level.dds\" is the map \""), std::string::npos) << self.err;
  EXPECT_EQ(ReadWholeFile(level), levelBefore);
  // A link to a file that is no input is written through: the link stays, its file holds the PNG.
  fs::create_symlink(other, s.folder / "through.png");
  ASSERT_EQ(Cli({"extract", s.map.string(), "--bitmap", kRifle, "--output", (s.folder / "through.png").string(),
                 "--force"}).status, 0);
  EXPECT_TRUE(fs::is_symlink(s.folder / "through.png"));
  EXPECT_EQ(ReadPng(other).width, 128);
}

TEST(CliExtract, APictureLargerThanCanBeDecodedSafelyIsRefusedBeforeItsDataIsRead) {
  constexpr std::uint16_t kDXT1 = 14;
  const struct {
    std::uint16_t width, height, type;
    std::uint32_t rawSize;
    const char* says;  // empty: written
  } cases[] = {
      {65535, 8200, 0, 0x7FFFFFFF, "Its picture is 65535x8200: Sablewren takes pictures of at most 16384 texels a side."},
      {16385, 4, 0, 1u << 20, "Its picture is 16385x4:"},
      {16384, 16384, 2, 0x7FFFFFFF, "picture would take 6442450944 bytes decoded (98304x16384 RGBA texels at level 0), "
                                    "more than the 536870912 one picture may take: extract it to a .dds file."},
      {16384, 16384, 0, 16384u * 16384 / 2, "would take 1073741824 bytes decoded"},
      {4096, 4096, 0, 4096u * 4096 / 2, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    TempFolder folder;
    MapSpec spec;
    spec.tags = {Bitmap("crafted", {Chunk(RawHome::Shared, MakePicture(kDXT1, 4, 4))})};
    spec.tags[0].chunks[0].rawSizeStored = c.rawSize;
    BuiltMap built = BuildMap(spec);
    const BuiltChunk& chunk = built.Chunk(0, 1);
    Write16(built.map, chunk.offset + 4, c.width);
    Write16(built.map, chunk.offset + 6, c.height);
    Write16(built.map, chunk.offset + 10, c.type);
    const fs::path map = built.WriteTo(folder.path());
    // The data it claims, in a sparse shared map.
    fs::resize_file(folder / "shared.map", static_cast<std::uintmax_t>(chunk.position) + c.rawSize);
    for (const char* output : {"out.png", "out.dds"}) {
      if (std::string(output) == "out.dds" && *c.says != 'I') continue;  // only the side limit holds for a DDS
      RunOptions options;
#if !defined(__SANITIZE_ADDRESS__)
      options.addressSpace = std::uint64_t{768} << 20;  // far less than the claimed data or its decoding
#endif
      const ProgramResult r = RunProgram(
          SABLEWREN_CLI, {"extract", map.string(), "--bitmap", "crafted", "--output", (folder / output).string()}, options);
      if (*c.says == '\0') {
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(ReadPng(folder / output).width, 4096);
        continue;
      }
      EXPECT_EQ(r.status, 1) << r.err;
      EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
      EXPECT_FALSE(fs::exists(folder / output));
    }
  }
}

// Each "Wrote" line is said once its picture and its name are on the disk, and a batch pays for
// that once, afresh or replacing the files of an earlier run with --force: one sync of the
// pictures' file system for all their bytes (what a replaced file carries with them), or each
// picture's own sync, the batch's side by side, whichever waits less (here each way is set), and
// one sync of each folder for all the names placed in it, before the batch's lines. How many
// batches a run takes (the pictures of a quarter of a second each) depends on the machine's load,
// and is not counted.
TEST(CliExtract, AllMakesItsPicturesDurableOnceForTheBatchBeforeItSaysSo) {
  if (!fs::exists(kStrace) || RunProgram(kStrace, {"-qq", "-o", "/dev/null", "/bin/true"}).status != 0) {
    GTEST_SKIP() << "strace cannot trace here";
  }
  TempFolder folder;
  MapSpec spec;
  for (const char* name : {"ui\\a", "ui\\b", "fx\\c", "fx\\d"}) {
    spec.tags.push_back(Bitmap(name, {Chunk(RawHome::Shared, MakePicture(kA8R8G8B8, 8, 4)),
                                      Chunk(RawHome::Internal, MakePicture(kA8R8G8B8, 4, 4))}));
  }
  const fs::path map = BuildMap(spec).WriteTo(folder.path());
  const std::size_t pictures = 8;
  for (const std::string sync : {"system", "files"}) {
    const fs::path out = folder / ("out" + sync);
    for (const bool force : {false, true}) {
      SCOPED_TRACE(sync + (force ? " --force over an earlier output" : " afresh"));
      std::vector<std::string> args{"extract", map.string(), "--all", "--output-dir", out.string(), "--jobs", "4"};
      if (force) args.push_back("--force");
      ProgramResult run;
      const std::vector<Call> calls = TracedCli(args, folder / "trace", sync, run);
      ASSERT_FALSE(calls.empty()) << run.status << "\n" << run.err;
      const auto lines = WroteLines(calls);
      EXPECT_EQ(lines.size(), pictures) << run.out << run.err << ReadWholeFile(folder / "trace").substr(0, 4000);
      for (const auto& [line, file] : lines) ExpectOnTheDiskBeforeItsLine(calls, *line, file);
      ExpectEachBatchSyncedOnce(calls, sync == "system");
      fs::remove(folder / "trace");
    }
  }
}

TEST(CliExtract, AllNeverWritesOnePictureOverAnotherOfTheSameRun) {
  TempFolder folder;
  MapSpec spec;
  spec.tags = {Bitmap("ok\\plain", {Chunk(RawHome::Shared, MakePicture(kA8R8G8B8, 4, 4))}),
               Bitmap("ok\\plain", {Chunk(RawHome::Internal, MakePicture(kA8R8G8B8, 2, 2))}),
               Bitmap("ok\\plain", {Chunk(RawHome::Internal, MakePicture(kA8R8G8B8, 8, 2))})};
  const fs::path map = BuildMap(spec).WriteTo(folder.path());
  for (const bool force : {false, true}) {
    SCOPED_TRACE(force);
    const fs::path out = folder / (force ? "forced" : "plain");
    std::vector<std::string> args{"extract", map.string(), "--all", "--output-dir", out.string()};
    if (force) args.push_back("--force");
    const ProgramResult r = Cli(args);
    EXPECT_EQ(r.status, 0) << r.err;
    const fs::path dir = out / "ok";
    EXPECT_EQ(r.out, "Wrote " + (dir / "plain_1.png").string() + "\nWrote " + (dir / "plain_1-2.png").string() +
                         "\nWrote " + (dir / "plain_1-3.png").string() + "\n");
    EXPECT_EQ(ReadPng(dir / "plain_1.png").width, 4);
    EXPECT_EQ(ReadPng(dir / "plain_1-2.png").width, 2);
    EXPECT_EQ(ReadPng(dir / "plain_1-3.png").width, 8);
  }
  // Where the file system still takes two of the names for one file (here through a link the
  // folder held), the later picture is refused rather than written over the earlier.
  const fs::path dir = folder / "linked" / "ok";
  fs::create_directories(dir);
  fs::create_symlink("plain_1.png", dir / "plain_1-2.png");
  const ProgramResult r = Cli({"extract", map.string(), "--all", "--output-dir", (folder / "linked").string(), "--force"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Bitmap ok\\plain, reflexive number 1 was not written: the file system takes its file \"" +
                       (dir / "plain_1-2.png").string() + "\" for \"" + (dir / "plain_1.png").string() +
                       "\", which this run wrote, and no picture of a run is written over another.\n"
                       "1 chunk was not written; the others were.\n");
  EXPECT_EQ(ReadPng(dir / "plain_1.png").width, 4);
  EXPECT_EQ(ReadPng(dir / "plain_1-3.png").width, 8);
}

TEST(CliExtract, AllChoosesTheSameNamesEveryRunTellingApartWhatWindowsTakesForOneFile) {
  TempFolder folder;
  MapSpec spec;
  spec.tags = {Bitmap("fx\\glow", {Chunk(RawHome::Shared, MakePicture(kA8R8G8B8, 4, 4))}),
               Bitmap("FX\\GLOW", {Chunk(RawHome::Internal, MakePicture(kA8R8G8B8, 2, 2))}),
               Bitmap("fx.\\glow", {Chunk(RawHome::Internal, MakePicture(kA8R8G8B8, 8, 2))}),
               Bitmap("ui\\caf\xE9", {Chunk(RawHome::Shared, MakePicture(kA8R8G8B8, 4, 8))}),
               Bitmap("UI\\CAF\xC9", {Chunk(RawHome::Internal, MakePicture(kA8R8G8B8, 2, 4))})};
  const fs::path map = BuildMap(spec).WriteTo(folder.path());
  // Each file, and the width of the picture it must hold.
  const std::vector<std::pair<std::string, int>> expected = {
      {"fx/glow_1.png", 4}, {"fx/GLOW_1-2.png", 2}, {"fx/glow_1-3.png", 8}, {"ui/caf\xC3\xA9_1.png", 4}, {"ui/CAF\xC3\x89_1-2.png", 2}};
  std::string firstOut;
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(run);
    const fs::path out = folder / ("run" + std::to_string(run));
    ProgramResult r = Cli({"extract", map.string(), "--all", "--output-dir", out.string(), "--jobs", "8"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::pair<std::string, int>> files;
    for (const auto& entry : fs::recursive_directory_iterator(out)) {
      if (entry.is_regular_file()) files.emplace_back(fs::relative(entry.path(), out).string(), ReadPng(entry.path()).width);
    }
    std::sort(files.begin(), files.end());
    std::vector<std::pair<std::string, int>> sorted = expected;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(files, sorted);
    for (std::size_t at; (at = r.out.find(out.string())) != std::string::npos;) r.out.replace(at, out.string().size(), "OUT");
    if (run == 0) firstOut = r.out;
    EXPECT_EQ(r.out, firstOut);
  }
  std::string inOrder;  // the messages in the map's order
  for (const auto& [file, width] : expected) inOrder += "Wrote OUT/" + file + "\n";
  EXPECT_EQ(firstOut, inOrder);
}
