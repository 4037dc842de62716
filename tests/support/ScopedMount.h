// A small tmpfs mounted over a test's folder, to make a disk that is full or read-only for real.
// Needs root; tests skip with the reason when mounting is not allowed.
#pragma once

#include <filesystem>
#include <string>

namespace sablewren {

class ScopedMount {
 public:
  ScopedMount(const std::filesystem::path& at, const std::string& size);
  ScopedMount(const ScopedMount&) = delete;
  ScopedMount& operator=(const ScopedMount&) = delete;
  ~ScopedMount();
  [[nodiscard]] bool mounted() const { return mounted_; }
  [[nodiscard]] const std::string& whyNot() const { return whyNot_; }
  bool RemountReadOnly();

 private:
  std::filesystem::path at_;
  bool mounted_ = false;
  std::string whyNot_;
};

}  // namespace sablewren
