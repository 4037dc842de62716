// The Windows sablewren-cli.exe, run under Wine, against the Linux build, case by case on the same
// maps in two folders: the same exit status, the same output and messages, and the same bytes in
// every file afterwards. Windows ends its lines with CRLF; a path reads the same on both sides,
// since Wine sees the Linux folders as drive Z:, except where a case gives it in Windows' own
// form (Z:\...), which its messages then show, and where the program joins a name to a folder,
// which Windows does with "\".
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>

#include "MapBuilder.h"
#include "PictureMaker.h"
#include "RunProgram.h"
#include "TempFolder.h"
#include "pictures/PictureFiles.h"

using namespace sablewren;

namespace fs = std::filesystem;

namespace {

const char* kCrosshair = "ui\\hud\\crosshair";
const char* kRifle = "objects\\weapons\\rifle\\bitmaps\\rifle";

// A path as a Windows user types it: the Linux root is drive Z:.
std::string WindowsForm(const std::string& linuxPath) {
  std::string text = "Z:" + linuxPath;
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  return text;
}

std::string WithoutCarriageReturns(std::string text) {
  std::erase(text, '\r');
  return text;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  if (from.empty()) return;
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// Every file under the folder, by its path inside it, with its bytes.
std::map<std::string, std::string> Contents(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    if (e.is_regular_file()) files[fs::relative(e.path(), folder).string()] = ReadWholeFile(e.path());
  }
  return files;
}

ProgramResult RunWindows(const std::vector<std::string>& args) {
  std::vector<std::string> all{SABLEWREN_WINDOWS_CLI};
  all.insert(all.end(), args.begin(), args.end());
  // Wine's own client may lose its server when the server times out as the run connects (on a
  // loaded machine): the program never ran, so it runs again.
  ProgramResult result;
  for (int attempt = 0; attempt < 3; ++attempt) {
    result = RunProgram(WINE_PROGRAM, all);
    if (result.err.rfind("wine client error:", 0) != 0) break;
  }
  return result;
}

const char* const kStrace = "/usr/bin/strace";

// A command line run through cmd, as a Windows user types it, under strace: what the program
// wrote into NUL, which Wine writes to /dev/null, is seen among its system calls.
struct CmdRun {
  ProgramResult result;
  std::string intoNul;  // what was written into NUL, one write after another, as strace quotes it
};

CmdRun RunThroughCmd(const std::string& line, const fs::path& trace) {
  CmdRun run;
  for (int attempt = 0; attempt < 3; ++attempt) {  // as RunWindows, for Wine's lost server
    run.result = RunProgram(kStrace, {"-f", "-qq", "-y", "-s", "256", "-e", "trace=write,writev,pwrite64", "-o", trace.string(),
                                       WINE_PROGRAM, "cmd", "/c", line});
    if (run.result.err.rfind("wine client error:", 0) != 0) break;
  }
  std::istringstream lines(ReadWholeFile(trace));
  for (std::string call; std::getline(lines, call);) {
    const std::size_t from = call.find("</dev/null>, \""), to = call.rfind("\", ");
    if (from != std::string::npos && to != std::string::npos && to > from) run.intoNul += call.substr(from + 14, to - from - 14);
  }
  return run;
}

// The sample map and its shared maps, in `folder` (made if missing).
fs::path Sample(const fs::path& folder) {
  fs::create_directories(folder);
  return BuildMap(SampleSpec()).WriteTo(folder, "sample.map");
}

// The sample with raw data of every class, and its shared maps, in `folder`.
fs::path RawSample(const fs::path& folder) { return BuildMap(RawSampleSpec()).WriteTo(folder, "rawsample.map"); }

// The PC sample and its PC shared maps, in `folder`.
fs::path PcSample(const fs::path& folder) { return BuildMap(PcSampleSpec()).WriteTo(folder, "pcsample.map"); }

// The raw sample as a PC map, and its PC shared maps, in `folder`.
fs::path PcRawSample(const fs::path& folder) { return BuildMap(PcRawSampleSpec()).WriteTo(folder, "pcrawsample.map"); }

// The sample with `bytes` written over it at `offset`.
fs::path PatchedSample(const fs::path& folder, std::size_t offset, const std::string& bytes) {
  const fs::path map = Sample(folder);
  std::string content = ReadWholeFile(map);
  content.replace(offset, bytes.size(), bytes);
  WriteWholeFile(map, content);
  return map;
}

// A map of bitmaps whose files Windows would take for one another, and one named for a device.
fs::path FoldedNamesMap(const fs::path& folder) {
  constexpr std::uint16_t kA8R8G8B8 = 11;
  fs::create_directories(folder);
  MapSpec spec;
  spec.tags = {Bitmap("fx\\glow", {Chunk(RawHome::Internal, MakePicture(kA8R8G8B8, 4, 4))}),
               Bitmap("FX\\GLOW", {Chunk(RawHome::Internal, MakePicture(kA8R8G8B8, 2, 2))}),
               Bitmap("fx.\\glow", {Chunk(RawHome::Internal, MakePicture(kA8R8G8B8, 8, 2))}),
               Bitmap("ui\\caf\xE9", {Chunk(RawHome::Internal, MakePicture(kA8R8G8B8, 4, 8))}),
               Bitmap("UI\\CAF\xC9", {Chunk(RawHome::Internal, MakePicture(kA8R8G8B8, 2, 4))}),
               Bitmap("con\\x", {Chunk(RawHome::Internal, MakePicture(kA8R8G8B8, 2, 2))})};
  return BuildMap(spec).WriteTo(folder);
}

struct Case {
  const char* what;
  // Prepares the folder (the sample and its shared maps are there) and returns the arguments.
  std::function<std::vector<std::string>(const fs::path& folder)> prepare;
  int status = 0;
  bool windowsPaths = false;  // the Windows run is given its paths as Z:\...
  // The output names files made in a folder of the arguments, which Windows joins with "\": every
  // backslash of either output is read as a slash.
  bool joinsNames = false;
};

}  // namespace

TEST(WindowsCli, UnderWineEveryCaseGivesWhatTheLinuxBuildGives) {
  ASSERT_TRUE(fs::exists(SABLEWREN_WINDOWS_CLI))
      << SABLEWREN_WINDOWS_CLI << " is missing: build it with cmake --preset windows && cmake --build --preset windows";
  const std::vector<Case> cases = {
      {"list", [](const fs::path& f) { return std::vector<std::string>{"list", Sample(f).string()}; }},
      {"list --json", [](const fs::path& f) { return std::vector<std::string>{"list", Sample(f).string(), "--json"}; }},
      {"internalize, non-proper", [](const fs::path& f) {
         return std::vector<std::string>{"internalize", Sample(f).string(), "--bitmap", kCrosshair, "--chunk", "1"};
       }},
      {"internalize, proper", [](const fs::path& f) {
         return std::vector<std::string>{"internalize", Sample(f).string(), "--bitmap", kRifle, "--chunk", "2",
                                         "--method", "proper", "--yes"};
       }},
      {"internalize --all --resign", [](const fs::path& f) {
         return std::vector<std::string>{"internalize", Sample(f).string(), "--all", "--resign"};
       }},
      {"internalize --all --method proper", [](const fs::path& f) {
         return std::vector<std::string>{"internalize", Sample(f).string(), "--all", "--method", "proper", "--yes"};
       }},
      {"internalize --dry-run", [](const fs::path& f) {
         return std::vector<std::string>{"internalize", Sample(f).string(), "--all", "--dry-run"};
       }},
      {"internalize --backup", [](const fs::path& f) {
         return std::vector<std::string>{"internalize", Sample(f).string(), "--bitmap", kRifle, "--chunk", "1",
                                         "--backup", (f / "sample.map.bak").string()};
       }},
      {"resign of a map whose signature is wrong", [](const fs::path& f) {
         return std::vector<std::string>{"resign", PatchedSample(f, 720, "SIGN").string()};
       }},
      {"resign --check of a map whose signature is wrong", [](const fs::path& f) {
         return std::vector<std::string>{"resign", PatchedSample(f, 720, "SIGN").string(), "--check"};
       }, 1},
      {"check", [](const fs::path& f) { return std::vector<std::string>{"check", Sample(f).string(), "--json"}; }},
      {"list --raw", [](const fs::path& f) { return std::vector<std::string>{"list", RawSample(f).string(), "--raw"}; }},
      {"list --raw --json", [](const fs::path& f) { return std::vector<std::string>{"list", RawSample(f).string(), "--raw", "--json"}; }},
      {"internalize --class all",
       [](const fs::path& f) {
         return std::vector<std::string>{"internalize", RawSample(f).string(), "--class", "all", "--all", "--resign"};
       }},
      {"internalize --class, proper",
       [](const fs::path& f) {
         return std::vector<std::string>{"internalize", RawSample(f).string(), "--class", "model,bsp,lightmap", "--all",
                                         "--method", "proper", "--yes"};
       }},
      {"list --raw of a PC map", [](const fs::path& f) {
         return std::vector<std::string>{"list", PcRawSample(f).string(), "--raw"};
       }},
      {"list --raw --json of a PC map", [](const fs::path& f) {
         return std::vector<std::string>{"list", PcRawSample(f).string(), "--raw", "--json"};
       }},
      {"internalize --class all of a PC map", [](const fs::path& f) {
         return std::vector<std::string>{"internalize", PcRawSample(f).string(), "--class", "all", "--all", "--resign"};
       }},
      {"internalize --class of a PC map, proper", [](const fs::path& f) {
         return std::vector<std::string>{"internalize", PcRawSample(f).string(), "--class", "bsp,lightmap,decorator", "--all",
                                         "--method", "proper", "--yes"};
       }},
      {"list of a PC map", [](const fs::path& f) { return std::vector<std::string>{"list", PcSample(f).string(), "--json"}; }},
      {"internalize --all of a PC map", [](const fs::path& f) {
         return std::vector<std::string>{"internalize", PcSample(f).string(), "--all", "--resign"};
       }},
      {"extract --all of a PC map", [](const fs::path& f) {
         return std::vector<std::string>{"extract", PcSample(f).string(), "--all", "--output-dir", (f / "pictures").string()};
       }, 0, false, true},
      {"import into a PC map of a picture as the Linux build extracted it", [](const fs::path& f) {
         const fs::path map = PcSample(f);
         (void)RunProgram(SABLEWREN_CLI, {"extract", map.string(), "--bitmap", kRifle, "--chunk", "2", "--output",
                                          (f / "rifle.png").string()});
         return std::vector<std::string>{"import", map.string(), "--bitmap", kRifle, "--chunk", "1", (f / "rifle.png").string()};
       }},
      {"resign --to a value of the user's", [](const fs::path& f) {
         return std::vector<std::string>{"resign", Sample(f).string(), "--to", "0x12345678"};
       }},
      {"extract to PNG", [](const fs::path& f) {
         return std::vector<std::string>{"extract", Sample(f).string(), "--bitmap", kRifle, "--chunk", "2", "--output",
                                         (f / "rifle.png").string()};
       }},
      {"extract --all", [](const fs::path& f) {
         return std::vector<std::string>{"extract", Sample(f).string(), "--all", "--output-dir", (f / "pictures").string()};
       }, 0, false, true},
      {"extract --all of names Windows takes for one file", [](const fs::path& f) {
         return std::vector<std::string>{"extract", FoldedNamesMap(f).string(), "--all", "--output-dir",
                                         (f / "pictures").string(), "--jobs", "8"};
       }, 1, false, true},
      {"import --all of those pictures as the Linux build extracted them, edited", [](const fs::path& f) {
         const fs::path map = FoldedNamesMap(f);
         const fs::path pictures = f / "pictures";
         (void)RunProgram(SABLEWREN_CLI, {"extract", map.string(), "--all", "--output-dir", pictures.string()});
         // The second bitmap gets the last one's 2x4 picture, saved with its ending in capitals; a
         // picture no chunk takes lies beside it.
         fs::remove(pictures / "fx" / "GLOW_1-2.png");
         fs::copy_file(pictures / "ui" / "CAF\xC3\x89_1-2.png", pictures / "fx" / "GLOW_1-2.PNG");
         fs::copy_file(pictures / "fx" / "glow_1.png", pictures / "fx" / "old_1.png");
         return std::vector<std::string>{"import", map.string(), "--all", "--input-dir", pictures.string()};
       }, 0, false, true},
      {"a missing map", [](const fs::path& f) {
         (void)Sample(f);
         return std::vector<std::string>{"internalize", (f / "none.map").string(), "--all"};
       }, 1},
      {"a damaged map", [](const fs::path& f) {
         return std::vector<std::string>{"internalize", PatchedSample(f, 0, "nope").string(), "--all"};
       }, 1},
      {"a read-only map", [](const fs::path& f) {
         const fs::path map = Sample(f);
         fs::permissions(map, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         return std::vector<std::string>{"internalize", map.string(), "--all"};
       }, 1},
      {"a shared map shorter than the raw data needs", [](const fs::path& f) {
         const fs::path map = Sample(f);
         fs::resize_file(f / "shared.map", 3000);
         return std::vector<std::string>{"internalize", map.string(), "--bitmap", kRifle, "--chunk", "1"};
       }, 1},
      {"a folder with spaces and accents, given in Windows' form", [](const fs::path& f) {
         const fs::path map = Sample(f / "Zo\xC3\xAB Mods" / "\xD0\x9B\xD1\x91\xD0\xB4 map");
         return std::vector<std::string>{"internalize", map.string(), "--all"};
       }, 0, true},
      {"a map whose path is longer than 260 characters, given in Windows' form", [](const fs::path& f) {
         fs::path deep = f;
         while (deep.string().size() < 300) deep /= std::string(40, 'd');
         return std::vector<std::string>{"internalize", Sample(deep).string(), "--all", "--method", "proper", "--yes"};
       }, 0, true},
      {"import --all from a folder whose path is longer than 260 characters, given in Windows' form", [](const fs::path& f) {
         fs::path deep = f;
         while (deep.string().size() < 300) deep /= std::string(40, 'd');
         const fs::path map = Sample(deep);
         const fs::path pictures = deep / "bilder";
         (void)RunProgram(SABLEWREN_CLI, {"extract", map.string(), "--all", "--output-dir", pictures.string()});
         const KnownPicture edit = TestPicture(64, 32, 5);
         const std::vector<std::uint8_t> png = EncodePng(edit.rgba, 64, 32);
         WriteWholeFile(pictures / "effects" / "bitmaps" / "sparks_1.png", std::string(png.begin(), png.end()));
         // What a killed save left there: swept by this one's save, as in any folder.
         WriteWholeFile(deep / ".sample.map.sablewren-4294967292-0.tmp", "left by a killed run");
         return std::vector<std::string>{"import", map.string(), "--all", "--input-dir", pictures.string()};
       }, 0, true, true},
      {"a missing map in a folder with accents, given in Windows' form", [](const fs::path& f) {
         (void)Sample(f / "Zo\xC3\xAB Mods");
         return std::vector<std::string>{"internalize", (f / "Zo\xC3\xAB Mods" / "none.map").string(), "--all"};
       }, 1, true},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    const fs::path linuxFolder = folder / "linux";
    const fs::path windowsFolder = folder / "win64";  // as long, so that the two outputs align
    const std::vector<std::string> linuxArgs = c.prepare(linuxFolder);
    std::vector<std::string> windowsArgs = c.prepare(windowsFolder);

    // What the Windows run shows in place of what the Linux run shows.
    std::vector<std::pair<std::string, std::string>> shown;
    for (std::size_t i = 0; i < windowsArgs.size(); ++i) {
      if (windowsArgs[i].find(windowsFolder.string()) != 0) continue;
      if (c.windowsPaths) windowsArgs[i] = WindowsForm(windowsArgs[i]);
      shown.emplace_back(windowsArgs[i], linuxArgs[i]);
    }
    // A path the program makes itself (a shared map found beside the map) joins with "\\".
    shown.emplace_back(windowsFolder.string() + "\\", linuxFolder.string() + "/");
    shown.emplace_back(windowsFolder.string(), linuxFolder.string());

    const ProgramResult linux = RunProgram(SABLEWREN_CLI, linuxArgs);
    const ProgramResult windows = RunWindows(windowsArgs);
    std::string out = WithoutCarriageReturns(windows.out);
    std::string err = WithoutCarriageReturns(windows.err);
    for (const auto& [from, to] : shown) {
      ReplaceAll(out, from, to);
      ReplaceAll(err, from, to);
    }
    std::string linuxOut = linux.out, linuxErr = linux.err;
    if (c.joinsNames) {
      for (std::string* text : {&out, &err, &linuxOut, &linuxErr}) std::replace(text->begin(), text->end(), '\\', '/');
    }
    EXPECT_EQ(linux.status, c.status) << linux.err;
    EXPECT_EQ(windows.status, linux.status);
    EXPECT_EQ(out, linuxOut);
    EXPECT_EQ(err, linuxErr);
    EXPECT_TRUE(Contents(windowsFolder) == Contents(linuxFolder)) << "the files differ after the run";
  }
}

TEST(WindowsCli, UnderWineExtractAllChoosesTheLinuxBuildsNamesRunAfterRun) {
  ASSERT_TRUE(fs::exists(SABLEWREN_WINDOWS_CLI)) << SABLEWREN_WINDOWS_CLI << " is missing";
  TempFolder folder;
  const fs::path map = FoldedNamesMap(folder.path());
  const fs::path linuxPictures = folder / "linux";
  ASSERT_EQ(RunProgram(SABLEWREN_CLI, {"extract", map.string(), "--all", "--output-dir", linuxPictures.string()}).status, 1);
  const auto linuxFiles = Contents(linuxPictures);
  ASSERT_EQ(linuxFiles.size(), 5u);
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(run);
    const fs::path pictures = folder / ("win64-" + std::to_string(run));
    const ProgramResult r = RunWindows({"extract", map.string(), "--all", "--output-dir", pictures.string(), "--jobs", "8"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(Contents(pictures) == linuxFiles) << "other files than the Linux build's";
  }
}

TEST(WindowsCli, UnderWineASavedMapKeepsItsAttributes) {
  ASSERT_TRUE(fs::exists(SABLEWREN_WINDOWS_CLI)) << SABLEWREN_WINDOWS_CLI << " is missing";
  TempFolder folder;
  const fs::path map = Sample(folder.path());
  const std::string windowsMap = WindowsForm(map.string());
  ASSERT_EQ(RunProgram(WINE_PROGRAM, {"cmd", "/c", "attrib", "+h", windowsMap}).status, 0);
  const auto attributes = [&] { return WithoutCarriageReturns(RunProgram(WINE_PROGRAM, {"cmd", "/c", "attrib", windowsMap}).out); };
  const std::string before = attributes();
  ASSERT_NE(before.find('H'), std::string::npos) << before;
  const std::string old = ReadWholeFile(map);

  const ProgramResult run = RunWindows({"internalize", windowsMap, "--bitmap", kRifle, "--chunk", "1"});

  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(ReadWholeFile(map), old);  // saved: the Windows save ran
  EXPECT_EQ(attributes(), before);
}

// NUL and a pipe are no console: a placement draws no bar into either, and the proper method's
// question is never asked of NUL (it is declined, as with no one to answer).
TEST(WindowsCli, UnderWineNulAndAPipeAreNoConsole) {
  ASSERT_TRUE(fs::exists(SABLEWREN_WINDOWS_CLI)) << SABLEWREN_WINDOWS_CLI << " is missing";
  if (!fs::exists(kStrace) || RunProgram(kStrace, {"-qq", "-o", "/dev/null", "/bin/true"}).status != 0) {
    GTEST_SKIP() << "strace cannot trace here";
  }
  TempFolder folder;
  const std::string exe = WindowsForm(SABLEWREN_WINDOWS_CLI);
  const CmdRun intoNul =
      RunThroughCmd(exe + " internalize " + WindowsForm(Sample(folder / "quiet").string()) + " --all 2>NUL", folder / "trace");
  EXPECT_EQ(intoNul.result.status, 0) << intoNul.result.err;
  ASSERT_TRUE(fs::exists(folder / "trace"));
  EXPECT_EQ(intoNul.intoNul.find("\\r["), std::string::npos) << intoNul.intoNul;
  EXPECT_EQ(intoNul.intoNul.find("\\33["), std::string::npos) << intoNul.intoNul;

  const ProgramResult intoPipe = RunWindows({"internalize", Sample(folder / "pipe").string(), "--all"});
  EXPECT_EQ(intoPipe.status, 0) << intoPipe.err;
  EXPECT_EQ(intoPipe.err.find("\r["), std::string::npos) << intoPipe.err;
  EXPECT_EQ(intoPipe.err.find('\033'), std::string::npos) << intoPipe.err;

  const CmdRun fromNul = RunThroughCmd(exe + " internalize " + WindowsForm(Sample(folder / "ask").string()) + " --bitmap " +
                                           kRifle + " --chunk 2 --method proper <NUL",
                                       folder / "trace");
  EXPECT_EQ(fromNul.result.status, 1);
  EXPECT_EQ(fromNul.result.err.find("[y/N]"), std::string::npos) << fromNul.result.err;
  EXPECT_NE(fromNul.result.err.find("The proper method was not confirmed"), std::string::npos) << fromNul.result.err;
}
