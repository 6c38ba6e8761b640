#include "platform/linux/terminal/terminfo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/models/terminal/terminfo_file.h"

namespace platform {
namespace {

// Where the system keeps its database, in the order it is searched.
constexpr const char* kSystemFolders[] = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo",
                                          "/usr/lib/terminfo"};

void add_folder(std::vector<std::string>& folders, std::string folder) {
  if (folder.empty() || std::find(folders.begin(), folders.end(), folder) != folders.end()) return;
  folders.push_back(std::move(folder));
}

void add_system_folders(std::vector<std::string>& folders) {
  for (const char* folder : kSystemFolders) add_folder(folders, folder);
}

// A name that stands for a file in a folder of the database, and only there.
bool plausible_name(std::string_view term) {
  return !term.empty() && term.size() <= 255 && term != "." && term != ".." &&
         term.find('/') == std::string_view::npos;
}

// The bytes of the file at `path` when it is a regular file, and within an entry's size.
bool read_regular_file(const std::string& path, std::string& bytes) {
  // Asked first, so that nothing but a regular file is ever opened: opening some devices does
  // something of its own.
  struct stat named {};
  if (stat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) return false;
  // Non-blocking, and checked again once open: the file may have been put in another's place.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat opened {};
  bool ok = fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
            opened.st_size <= static_cast<off_t>(kMaxTerminfoFileBytes);
  if (ok) {
    // One byte more than an entry may hold, to notice a file that grew.
    bytes.resize(kMaxTerminfoFileBytes + 1);
    std::size_t got = 0;
    while (got < bytes.size()) {
      ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ok = n == 0;
        break;
      }
      got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
  }
  ::close(fd);
  return ok;
}

}  // namespace

std::vector<std::string> terminfo_folders(const EnvironmentLookup& lookup) {
  std::vector<std::string> folders;
  if (const char* terminfo = lookup("TERMINFO")) add_folder(folders, terminfo);
  if (const char* home = lookup("HOME"); home != nullptr && *home != '\0')
    add_folder(folders, std::string(home) + "/.terminfo");
  if (const char* dirs = lookup("TERMINFO_DIRS")) {
    std::string_view list = dirs;
    for (;;) {
      std::size_t colon = list.find(':');
      std::string_view folder = list.substr(0, colon);
      if (folder.empty()) {
        add_system_folders(folders);
      } else {
        add_folder(folders, std::string(folder));
      }
      if (colon == std::string_view::npos) break;
      list.remove_prefix(colon + 1);
    }
  }
  add_system_folders(folders);
  return folders;
}

TerminfoEntry read_terminfo(const char* term, const EnvironmentLookup& lookup) {
  if (term == nullptr || !plausible_name(term)) return {};
  const std::string name = term;
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(name[0]));
  std::string bytes;
  std::string path;
  for (const std::string& folder : terminfo_folders(lookup)) {
    for (const std::string& subfolder : {name.substr(0, 1), std::string(hex)}) {
      path.assign(folder).append("/").append(subfolder).append("/").append(name);
      if (!read_regular_file(path, bytes)) continue;
      TerminfoEntry entry = decode_terminfo_file(bytes);
      if (entry.found) return entry;
    }
  }
  return {};
}

TerminfoEntry read_terminfo(const char* term) {
  return read_terminfo(term, [](const char* name) { return std::getenv(name); });
}

}  // namespace platform
