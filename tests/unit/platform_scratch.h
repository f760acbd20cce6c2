// Small helpers of the platform backend tests: a scratch folder that is the
// current directory for the length of a test, and file reading and writing.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>

namespace platform_test {

class ScratchDir {
 public:
  ScratchDir() {
    char pattern[] = "/tmp/riroze-platform-XXXXXX";
    path_ = mkdtemp(pattern);
    char real[PATH_MAX];
    path_ = realpath(path_.c_str(), real);
    old_cwd_ = getcwd(nullptr, 0);
    (void)!chdir(path_.c_str());
  }
  ~ScratchDir() {
    (void)!chdir(old_cwd_);
    free(old_cwd_);
    std::string command = "rm -rf '" + path_ + "'";
    (void)!system(command.c_str());
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  char* old_cwd_ = nullptr;
};

inline void write_file(const std::string& name, const std::string& data, mode_t mode = 0644) {
  const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
  (void)!write(fd, data.data(), data.size());
  close(fd);
}

inline bool file_exists(const std::string& name) {
  struct stat st;
  return lstat(name.c_str(), &st) == 0;
}

inline std::string read_file(const std::string& name) {
  std::string data;
  const int fd = open(name.c_str(), O_RDONLY);
  if (fd < 0) return "<missing>";
  char buf[4096];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) data.append(buf, static_cast<size_t>(n));
  close(fd);
  return data;
}

// Everything a descriptor delivers until its writers have all gone.
inline std::string drain(int fd) {
  std::string data;
  char buf[65536];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) data.append(buf, static_cast<size_t>(n));
  return data;
}

}  // namespace platform_test
