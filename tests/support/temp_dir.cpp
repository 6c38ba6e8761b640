/*
 * Gives a test a scratch folder that exists as long as its object, whole-file reads and writes
 * inside it in binary mode, and a change of the current directory that lasts for a scope. The path
 * is settled in the constructor, and later file names are joined to it.
 */
#include "support/temp_dir.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "cpoint-test-XXXXXX").string();
  // mkdtemp fills in the X's in place, so afterwards the pattern holds the name of the folder it
  // created.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Owner rights come back first, since entries cannot be removed from a folder a test has made
  // read-only. The error_code overloads report failures without throwing from the destructor.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void TempDir::write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
  std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

void TempDir::write(const std::string& name, const std::string& text) const {
  std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
  out << text;
}

// A file that cannot be opened reads as an empty string, so callers can poll for one that does not
// exist yet.
std::string TempDir::read(const std::string& name) const {
  std::ifstream in(file(name), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void TempDir::put_driver_file() const { write("EGAVGA.BGI", read_bytes(CPOINT_DRIVER_FILE)); }

std::vector<std::uint8_t> read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

ChangeDirectory::ChangeDirectory(const std::filesystem::path& to)
    : back_(std::filesystem::current_path()) {
  std::filesystem::current_path(to);
}

ChangeDirectory::~ChangeDirectory() { std::filesystem::current_path(back_); }

}  // namespace test
