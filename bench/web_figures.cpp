// The web page as a student meets it: what the browser loads, as gzip sends it, the time from
// asking for the page to its first screen, in headless Chromium from a server on 127.0.0.1 with
// the cache off, the median of 20 loads, and again over a slow link (DevTools' network
// conditions: at least 150 ms from each request to its response, once a request, and 1.5 Mbit/s),
// the median of 10; and what a picture and the way back cost the
// page early and late in a session of 2000 keys (bench/web_page_bench.py, which prints the
// figures on its last line). The page is the web build's (`cmake --preset web`), which run-bench
// makes first.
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
  double program_bytes = 0, page_bytes = 0, first_screen_ms = 0, slow_first_screen_ms = 0;
  double early_keys_ms = 0, late_keys_ms = 0, slow_fastest_ms = 0, slow_slowest_ms = 0;
  if (!(figures >> word >> program_bytes >> page_bytes >> first_screen_ms >> slow_first_screen_ms >>
        early_keys_ms >> late_keys_ms >> slow_fastest_ms >> slow_slowest_ms) ||
      word != "figures")
    throw std::runtime_error("the web page's figures did not come: " + command);

  table.add(
      Row("web page: the program it loads (WebAssembly + JavaScript), gzip", {program_bytes, "B"}));
  table.add(Row("web page: everything it loads, gzip", {page_bytes, "B"}));
  table.add(Row("web page: asking for it to its first screen, median of 20",
                {first_screen_ms, "ms", 1, "headless Chromium, 127.0.0.1, no cache"}));
  char loads[64];
  std::snprintf(loads, sizeof loads, "loads %.0f to %.0f ms", slow_fastest_ms, slow_slowest_ms);
  table.add(
      Row("web page: the same over a slow link (>= 150 ms a request, 1.5 Mbit/s), median of 10",
          {slow_first_screen_ms, "ms", 1, "DevTools network conditions, no cache"})
          .aiming("<= 0.8 s", slow_first_screen_ms <= 800)
          .noise(loads, slow_fastest_ms <= 800));
  table.add(Row("web page: 3 and back, keys 1901 to 2000 against 1 to 100",
                {late_keys_ms, "ms", 2, "median pair"})
                .against({early_keys_ms, "ms", 2, "the first 100 keys"})
                .aiming("<= 1.2 x the first 100", late_keys_ms <= 1.2 * early_keys_ms));
}

}  // namespace bench
