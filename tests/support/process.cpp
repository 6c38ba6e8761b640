/*
 * Runs a program as a child process, feeds its input and collects its output, exit status and
 * processor time, within a time limit. ChildProgram prepares arguments and environment before the
 * fork, and its exec then replaces the child. The parent serves all three pipes from one poll
 * loop, and collects the child after it.
 */
#include "support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace test {
namespace {

long long now_ms() {
  // The monotonic clock keeps the deadline right when the system time is changed.
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

ChildProgram::ChildProgram(std::vector<std::string> argv,
                           const std::map<std::string, std::string>& env,
                           const std::vector<std::string>& unset_env)
    : argv_(std::move(argv)) {
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    std::string name = entry.substr(0, entry.find('='));
    // A variable that the caller sets is left out of the inherited ones, so it does not appear
    // twice.
    bool dropped = env.count(name) > 0;
    for (const std::string& u : unset_env) dropped = dropped || u == name;
    if (!dropped) env_.push_back(entry);
  }
  for (const auto& [name, value] : env) env_.emplace_back(name + '=').append(value);
  // Pointers are taken only once the vectors are complete: growth could move the strings and leave
  // them dangling.
  for (std::string& s : argv_) argv_pointers_.push_back(s.data());
  argv_pointers_.push_back(nullptr);
  for (std::string& s : env_) env_pointers_.push_back(s.data());
  env_pointers_.push_back(nullptr);
}

void ChildProgram::exec() const {
  // Ignored signals and the signal mask survive execve, and run_process itself ignores SIGPIPE, so
  // the child must reset both.
  for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  execve(argv_pointers_[0], argv_pointers_.data(), env_pointers_.data());
  // Reached only when execve failed; 127 is the shell's status for a command that was not found.
  _exit(127);
}

std::string built_program(const std::string& name) {
  return std::string(CPOINT_BUILD_DIR) + "/" + name;
}

ProcessResult run_process(const ProcessOptions& options) {
  int in_pipe[2], out_pipe[2], err_pipe[2];
  if (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(out_pipe, O_CLOEXEC) != 0 ||
      pipe2(err_pipe, O_CLOEXEC) != 0)
    std::abort();

  // A program under test sees no desktop unless it is given one: without a terminal it would
  // open a window on the developer's screen.
  std::vector<std::string> unset_env = options.unset_env;
  unset_env.insert(unset_env.end(), {"DISPLAY", "WAYLAND_DISPLAY"});
  const ChildProgram program(options.argv, options.env, unset_env);

  pid_t pid = fork();
  if (pid == 0) {
    if (options.detach) setsid();
    // The copies made by dup2 do not inherit O_CLOEXEC, so just these three ends of the pipes stay
    // open in the new program.
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
    program.exec();
  }
  // If the parent kept the write ends, its reads would never see the end of the output.
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  // A blocking write of a large input could deadlock with a child that is itself blocked on a full
  // output pipe.
  fcntl(in_pipe[1], F_SETFL, O_NONBLOCK);

  ProcessResult result;
  std::size_t written = 0;
  int in_fd = in_pipe[1];
  if (options.input.empty()) {
    close(in_fd);
    in_fd = -1;
  }
  int open_outputs = 2;
  long long deadline = now_ms() + options.timeout_ms;
  // A child may exit without reading its input; the write then fails with an error instead of
  // killing this process.
  signal(SIGPIPE, SIG_IGN);
  while (open_outputs > 0 || in_fd >= 0) {
    // poll ignores negative descriptors, so closed pipes can keep their places in the array.
    pollfd fds[3] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}, {in_fd, POLLOUT, 0}};
    long long left = deadline - now_ms();
    if (left <= 0) {
      result.timed_out = true;
      kill(pid, SIGKILL);
      break;
    }
    if (poll(fds, 3, static_cast<int>(left)) < 0 && errno != EINTR) break;
    for (int k = 0; k < 2; ++k) {
      // A closed pipe may report only POLLHUP; the read then returns 0, which closes this end.
      if (fds[k].fd >= 0 && (fds[k].revents & (POLLIN | POLLHUP)) != 0) {
        char buffer[65536];
        ssize_t n = read(fds[k].fd, buffer, sizeof buffer);
        if (n > 0) {
          (k == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
        } else {
          close(fds[k].fd);
          (k == 0 ? out_pipe[0] : err_pipe[0]) = -1;
          --open_outputs;
        }
      }
    }
    if (in_fd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
      ssize_t n = write(in_fd, options.input.data() + written, options.input.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      // Any error but a full pipe gives up on the rest of the input, and the check below closes
      // the pipe.
      if (n < 0 && errno != EAGAIN) written = options.input.size();
      if (written == options.input.size()) {
        close(in_fd);
        in_fd = -1;
      }
    }
  }
  if (in_fd >= 0) close(in_fd);
  if (out_pipe[0] >= 0) close(out_pipe[0]);
  if (err_pipe[0] >= 0) close(err_pipe[0]);
  int status = 0;
  rusage usage{};
  // Also reaps the child, including one killed at the deadline, and returns its resource usage.
  wait4(pid, &status, 0, &usage);
  result.cpu_seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

}  // namespace test
