// The web page as a student meets it: what the browser loads, as the page's server sends it (whole:
// it compresses nothing), with what gzip would make of it beside, and the time from asking for the
// page to its first screen, in headless Chromium from a server on 127.0.0.1 with the cache off,
// the median of 20 loads (bench/web_page_bench.py, which prints the figures on its last line). The
// page is the web build's (`cmake --preset web`), which run-bench makes first.
#include <cstdio>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include "figures.h"

namespace bench {

void web_figures(Table& table) {
  const std::string command =
      "/usr/bin/python3 '" CPOINT_SOURCE_DIR "/bench/web_page_bench.py' '" CPOINT_WEB_PAGE "' 20";
  std::unique_ptr<FILE, int (*)(FILE*)> script(popen(command.c_str(), "r"), pclose);
  if (!script) throw std::runtime_error("cannot start " + command);
  std::string last;
  char line[512];
  while (std::fgets(line, sizeof line, script.get()) != nullptr) last = line;
  std::istringstream figures(last);
  std::string word;
  double program_bytes = 0, page_bytes = 0, program_gzip = 0, page_gzip = 0, first_screen_ms = 0;
  if (!(figures >> word >> program_bytes >> page_bytes >> program_gzip >> page_gzip >>
        first_screen_ms) ||
      word != "figures")
    throw std::runtime_error("the web page's figures did not come: " + command);

  auto gzip = [](double bytes) {
    return "uncompressed; " + std::to_string(static_cast<long>(bytes)) + " B as gzip -9";
  };
  table.add(Row("web page: the program it loads (WebAssembly + JavaScript), as sent",
                {program_bytes, "B", 0, gzip(program_gzip)}));
  table.add(Row("web page: everything it loads, as sent", {page_bytes, "B", 0, gzip(page_gzip)}));
  table.add(Row("web page: asking for it to its first screen, median of 20",
                {first_screen_ms, "ms", 1, "headless Chromium, 127.0.0.1, no cache"}));
}

}  // namespace bench
