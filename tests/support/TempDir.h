// A fresh folder under the system temp folder, removed with everything in it when
// the object goes.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace korva::test {

class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    // Two random_device draws in the name keep the folders of parallel tests apart.
    path_ = std::filesystem::temp_directory_path() /
            ("korva-" + std::to_string(rd()) + "-" + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing; a folder that cannot be removed
    // is left in place.
    std::filesystem::remove_all(path_, ec);
  }
  // Copies are deleted because two owners would both remove the same folder.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::string Path() const { return path_.string(); }
  std::string File(const std::string& name) const { return (path_ / name).string(); }
  std::string Write(const std::string& name, const std::string& text) const {
    // A name such as "a/b.txt" gets its parent folders first, and binary mode writes the text byte
    // for byte.
    std::filesystem::create_directories((path_ / name).parent_path());
    std::ofstream(path_ / name, std::ios::binary) << text;
    return File(name);
  }

 private:
  std::filesystem::path path_;
};

}  // namespace korva::test
