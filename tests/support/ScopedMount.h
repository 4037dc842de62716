// A small tmpfs mounted over a test's folder, to make a disk that is full or read-only for real; or
// an XFS that shares blocks between files, to clone files for real. Needs root (and for XFS,
// mkfs.xfs and loop devices); tests skip with the reason when mounting is not possible.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace sablewren {

class ScopedMount {
 public:
  ScopedMount(const std::filesystem::path& at, const std::string& size);
  ScopedMount(const ScopedMount&) = delete;
  ScopedMount& operator=(const ScopedMount&) = delete;
  ~ScopedMount();
  // Over a sparse image file beside the folder, removed with the mount.
  [[nodiscard]] static std::unique_ptr<ScopedMount> SharingBlocks(const std::filesystem::path& at);
  [[nodiscard]] bool mounted() const { return mounted_; }
  [[nodiscard]] const std::string& whyNot() const { return whyNot_; }
  bool RemountReadOnly();

 private:
  ScopedMount() = default;
  std::filesystem::path at_;
  std::filesystem::path image_;
  bool mounted_ = false;
  std::string whyNot_;
};

}  // namespace sablewren
