// A folder of its own for one test, removed afterwards.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  void write(const std::string& name, const std::vector<std::uint8_t>& bytes) const;
  void write(const std::string& name, const std::string& text) const;
  std::string read(const std::string& name) const;
  // A copy of the driver file the build wrote.
  void put_driver_file() const;

 private:
  std::filesystem::path path_;
};

// Runs the rest of a scope in another current directory, and comes back.
class ChangeDirectory {
 public:
  explicit ChangeDirectory(const std::filesystem::path& to);
  ~ChangeDirectory();

 private:
  std::filesystem::path back_;
};

std::vector<std::uint8_t> read_bytes(const std::string& path);

}  // namespace test
