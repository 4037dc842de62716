// A small tmpfs, or an XFS on a loop device, mounted over a test's folder.
#include "ScopedMount.h"

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <system_error>
#include <vector>

#include "RunProgram.h"

namespace sablewren {

ScopedMount::ScopedMount(const std::filesystem::path& at, const std::string& size) : at_(at) {
  const std::string options = "size=" + size;
  if (::mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) == 0) {
    mounted_ = true;
  } else {
    whyNot_ = std::string("cannot mount a tmpfs here (needs root): ") + std::strerror(errno);
  }
}

namespace {

// A tool found on the PATH, as a user would run it; its error output when it fails.
std::optional<std::string> Failed(const std::string& command, const std::vector<std::string>& args) {
  std::vector<std::string> all{"-c", "exec " + command + " \"$@\"", command};
  all.insert(all.end(), args.begin(), args.end());
  const ProgramResult result = RunProgram("/bin/sh", all);
  if (result.status == 0) return std::nullopt;
  return result.err;
}

}  // namespace

std::unique_ptr<ScopedMount> ScopedMount::SharingBlocks(const std::filesystem::path& at) {
  std::unique_ptr<ScopedMount> disk(new ScopedMount());
  disk->at_ = at;
  disk->image_ = at.parent_path() / (at.filename().string() + ".xfs");
  // XFS wants 300 MiB at least; the image is sparse, so it takes only what is written.
  std::ofstream(disk->image_).close();
  std::error_code error;
  std::filesystem::resize_file(disk->image_, std::uintmax_t{512} << 20, error);
  if (error) {
    disk->whyNot_ = "cannot make the image of an XFS beside the folder: " + error.message();
  } else if (const auto why = Failed("mkfs.xfs", {"-q", "-m", "reflink=1", disk->image_.string()})) {
    disk->whyNot_ = "cannot make an XFS that shares blocks (needs mkfs.xfs): " + *why;
  } else if (const auto why = Failed("mount", {"-o", "loop", disk->image_.string(), at.string()})) {
    disk->whyNot_ = "cannot mount an XFS on a loop device here (needs root and loop devices): " + *why;
  } else {
    disk->mounted_ = true;
  }
  return disk;
}

ScopedMount::~ScopedMount() {
  if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  if (!image_.empty()) {
    std::error_code ignored;
    std::filesystem::remove(image_, ignored);
  }
}

bool ScopedMount::RemountReadOnly() {
  return ::mount(nullptr, at_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

}  // namespace sablewren
