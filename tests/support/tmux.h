// A real terminal for end-to-end tests: a private tmux server with one pane of a given size.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "support/temp_dir.h"

namespace test {

class Tmux {
 public:
  // `config` is added to the server's configuration (for instance "set -g alternate-screen off").
  Tmux(int cols, int rows, const std::string& config = "");
  ~Tmux();
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  // Runs `command` through sh in the pane, in folder `cwd`, with these variables set.
  void start(const std::string& command, const std::string& cwd,
             const std::map<std::string, std::string>& env = {});
  // Keys by tmux's names ("F1", "Up", "C-c", "Escape") or, with literal, as text.
  void send_keys(const std::string& keys, bool literal = false);
  void resize(int cols, int rows);
  // Types the whole of a file into the pane, as fast as the pane takes it.
  void paste(const std::string& path);
  // Closes the pane: its terminal hangs up.
  void kill_pane();

  // What the pane shows; with escapes, its colours as SGR sequences.
  std::string capture(bool escapes = false);
  // Polls the pane until `seen` holds for what it shows; false after timeout_ms.
  bool wait_for(const std::function<bool(const std::string&)>& seen, int timeout_ms = 10'000,
                bool escapes = false);
  bool wait_for_text(const std::string& text, int timeout_ms = 10'000);
  // The exit status once the pane's command has ended (128 + n after signal n).
  std::optional<int> wait_exit(int timeout_ms = 10'000);
  // Where the pane's cursor is: column and row from 0.
  std::pair<int, int> cursor();
  // Whether the pane shows its cursor.
  bool cursor_visible();
  // A format of tmux's own about the pane ("#{alternate_on}"), as tmux prints it.
  std::string query(const std::string& format);

  const TempDir& dir() const { return dir_; }

 private:
  std::string tmux(const std::vector<std::string>& args);

  TempDir dir_;
  std::string socket_;
  int cols_;
  int rows_;
};

}  // namespace test
