// save-limit FROM TO: what a replacing save of FROM's bytes over the existing file TO costs at
// the least: a new file beside TO, FROM copied into it by the kernel, fsynced, renamed over TO,
// and the folder synced. The limit every command that saves a map is measured against.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

int Fail(const char* what) {
  std::fprintf(stderr, "save-limit: %s: %s\n", what, std::strerror(errno));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: save-limit FROM TO (TO exists and is replaced)\n");
    return 2;
  }
  const std::string to = argv[2];
  struct stat old {};
  if (::stat(to.c_str(), &old) != 0) return Fail("TO must exist");
  const int in = ::open(argv[1], O_RDONLY | O_CLOEXEC);
  if (in < 0) return Fail(argv[1]);
  struct stat st {};
  if (::fstat(in, &st) != 0) return Fail(argv[1]);
  const std::string temp = to + ".save-limit.tmp";
  const int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (out < 0) return Fail(temp.c_str());
  for (off_t left = st.st_size; left > 0;) {
    const ssize_t copied = ::copy_file_range(in, nullptr, out, nullptr, static_cast<std::size_t>(left), 0);
    if (copied < 0 && errno == EINTR) continue;
    if (copied <= 0) return Fail("copy_file_range");
    left -= copied;
  }
  if (::fsync(out) != 0 || ::close(out) != 0) return Fail("fsync");
  if (::rename(temp.c_str(), to.c_str()) != 0) return Fail("rename");
  const std::size_t slash = to.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : to.substr(0, slash + 1);
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    (void)::fsync(dir);
    ::close(dir);
  }
  ::close(in);
  return 0;
}
