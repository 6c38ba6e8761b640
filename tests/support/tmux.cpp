/*
 * Drives a terminal by running the tmux client once per request, against a server whose socket
 * lies in the object's own temporary folder. Requests return only the client's standard output, so
 * a failed command shows as missing text, not as an error. The pane exists once start() has run.
 * Waiting is done by polling, and the command's exit status comes back through a file in the
 * folder.
 */
#include "support/tmux.h"

#include <cstdio>
#include <vector>

#include "support/process.h"
#include "support/wait.h"

namespace test {

Tmux::Tmux(int cols, int rows, const std::string& config)
    : socket_(dir_.file("socket")), cols_(cols), rows_(rows) {
  // The pane keeps its last screen and its exit status after the command ends; escape-time 0
  // so that tmux hands a lone Esc on at once.
  dir_.write("tmux.conf",
             "set -g remain-on-exit on\n"
             "set -g escape-time 0\n"
             "set -g status off\n"
             "set -g default-terminal tmux-256color\n"
             "set -g history-limit 0\n" +
                 config + "\n");
}

// Runs before the members are destroyed, while the folder still holds the socket through which the
// server is reached.
Tmux::~Tmux() { tmux({"kill-server"}); }

std::string Tmux::tmux(const std::vector<std::string>& args) {
  ProcessOptions options;
  // tmux reads the -f file only when a server starts, so the configuration takes effect with the
  // first new-session.
  options.argv = {"/usr/bin/tmux", "-S", socket_, "-f", dir_.file("tmux.conf")};
  options.argv.insert(options.argv.end(), args.begin(), args.end());
  options.unset_env = {"TMUX"};
  return run_process(options).out;
}

void Tmux::start(const std::string& command, const std::string& cwd,
                 const std::map<std::string, std::string>& env) {
  std::vector<std::string> args = {"new-session",         "-d", "-x", std::to_string(cols_), "-y",
                                   std::to_string(rows_), "-c", cwd};
  for (const auto& [name, value] : env) {
    args.push_back("-e");
    args.emplace_back(name + '=').append(value);
  }
  // The shell notes the exit status, as tmux does not always report the status of a dead pane,
  // and then keeps the pane alive, so that tmux writes nothing of its own on the screen.
  std::remove(dir_.file("exit-status").c_str());
  // The status is taken straight after the command, before anything else can change $?. A command
  // ended by signal 15 leaves "143" and a newline.
  args.push_back(command + "\necho $? > '" + dir_.file("exit-status") + "'\nexec sleep 3600");
  tmux(args);
}

void Tmux::send_keys(const std::string& keys, bool literal) {
  if (literal)
    tmux({"send-keys", "-l", keys});
  else
    tmux({"send-keys", keys});
}

void Tmux::resize(int cols, int rows) {
  // Remembered so that a later start() opens its session at the new size.
  cols_ = cols;
  rows_ = rows;
  tmux({"resize-window", "-x", std::to_string(cols), "-y", std::to_string(rows)});
}

void Tmux::paste(const std::string& path) {
  // The file goes through a named buffer: -r pastes its line feeds unchanged instead of as
  // carriage returns, and -d deletes the buffer afterwards.
  tmux({"load-buffer", "-b", "keys", path});
  tmux({"paste-buffer", "-r", "-d", "-b", "keys"});
}

void Tmux::kill_pane() { tmux({"kill-pane"}); }

std::string Tmux::capture(bool escapes) {
  // -N keeps the trailing spaces of each row, which tmux would otherwise trim.
  if (escapes) return tmux({"capture-pane", "-p", "-e", "-N"});
  return tmux({"capture-pane", "-p", "-N"});
}

bool Tmux::wait_for(const std::function<bool(const std::string&)>& seen, int timeout_ms,
                    bool escapes) {
  return wait_until([&] { return seen(capture(escapes)); }, timeout_ms, 20);
}

bool Tmux::wait_for_text(const std::string& text, int timeout_ms) {
  return wait_for(
      [&text](const std::string& screen) { return screen.find(text) != std::string::npos; },
      timeout_ms);
}

std::optional<int> Tmux::wait_exit(int timeout_ms) {
  std::string status;
  if (!wait_until(
          [&] {
            // The shell creates the file before echo fills it, so it may be read while empty. The
            // final newline shows that the number is whole.
            status = dir_.read("exit-status");
            return !status.empty() && status.back() == '\n';
          },
          timeout_ms, 20))
    return std::nullopt;
  return std::stoi(status);
}

}  // namespace test

namespace test {

// For a reply of "12 3" the result is {12, 3}, as stoi stops at the newline after the row. A reply
// without a space gives {-1, -1}.
std::pair<int, int> Tmux::cursor() {
  std::string place = tmux({"display-message", "-p", "#{cursor_x} #{cursor_y}"});
  std::size_t space = place.find(' ');
  if (space == std::string::npos) return {-1, -1};
  return {std::stoi(place.substr(0, space)), std::stoi(place.substr(space + 1))};
}

std::string Tmux::query(const std::string& format) {
  return tmux({"display-message", "-p", format});
}

// query() leaves on the newline that tmux prints, so the comparison includes it.
bool Tmux::cursor_visible() { return query("#{cursor_flag}") == "1\n"; }

}  // namespace test
