// A small tmpfs mounted over a test's folder.
#include "ScopedMount.h"

#include <sys/mount.h>

#include <cerrno>
#include <cstring>

namespace sablewren {

ScopedMount::ScopedMount(const std::filesystem::path& at, const std::string& size) : at_(at) {
  const std::string options = "size=" + size;
  if (::mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) == 0) {
    mounted_ = true;
  } else {
    whyNot_ = std::string("cannot mount a tmpfs here (needs root): ") + std::strerror(errno);
  }
}

ScopedMount::~ScopedMount() {
  if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
}

bool ScopedMount::RemountReadOnly() {
  return ::mount(nullptr, at_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

}  // namespace sablewren
