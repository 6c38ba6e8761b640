/*
 * Starts a program on a pseudo-terminal, feeds it bytes through the master side and collects what
 * it writes there. The master is non-blocking, so the readers wait in poll, or in settle by
 * looking at /proc again and again, and then take what is there. Memory, processor time and switch
 * counts come from /proc under the child's pid, so they must be read before wait_exit reaps the
 * child and clears that pid.
 */
#include "pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>

namespace bench {
namespace {

struct ProcessState {
  bool sleeping = false;
  long voluntary_switches = 0;
  long peak_resident_kib = 0;
};

// If the status file cannot be opened, the defaults stand: not sleeping, all counts zero.
ProcessState state_of(pid_t pid) {
  ProcessState s;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("State:")) s.sleeping = line.find("S (sleeping)") != std::string::npos;
    // 24 is the length of the label itself; atol skips the blanks after it. Matching at the line's
    // start keeps the nonvoluntary count out.
    if (line.starts_with("voluntary_ctxt_switches:"))
      s.voluntary_switches = std::atol(line.c_str() + 24);
    if (line.starts_with("VmHWM:")) s.peak_resident_kib = std::atol(line.c_str() + 6);
  }
  return s;
}

}  // namespace

PtySession::PtySession(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                       const std::string& cwd, Size size) {
  winsize ws{};
  ws.ws_col = static_cast<unsigned short>(size.cols);
  ws.ws_row = static_cast<unsigned short>(size.rows);
  ws.ws_xpixel = static_cast<unsigned short>(size.width_px);
  ws.ws_ypixel = static_cast<unsigned short>(size.height_px);
  // Both arrays are built before the fork, leaving the child little to do before execve. They only
  // point into the caller's strings, and each needs a closing null.
  std::vector<char*> args, envp;
  args.reserve(argv.size() + 1);
  envp.reserve(env.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_ = forkpty(&master_, nullptr, nullptr, &ws);
  if (pid_ < 0) std::abort();
  // _exit ends a failed child without running the exit handlers or flushing the buffers it
  // inherited; wait_exit then reports 126 or 127.
  if (pid_ == 0) {
    if (chdir(cwd.c_str()) != 0) _exit(126);
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  // Lets drain stop when the terminal is empty instead of blocking in read.
  fcntl(master_, F_SETFL, O_NONBLOCK);
}

PtySession::~PtySession() {
  // After wait_exit the pid is -1, and kill with -1 would signal every process it may.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  close(master_);
}

long PtySession::switches() const { return state_of(pid_).voluntary_switches; }

long PtySession::peak_resident_kib() const { return state_of(pid_).peak_resident_kib; }

PtySession::OwnMemory PtySession::own_memory() const {
  OwnMemory m;
  std::ifstream rollup("/proc/" + std::to_string(pid_) + "/smaps_rollup");
  for (std::string line; std::getline(rollup, line);) {
    if (line.starts_with("Private_Dirty:")) m.private_dirty_kib = std::atol(line.c_str() + 14);
    if (line.starts_with("Pss:")) m.proportional_kib = std::atol(line.c_str() + 4);
  }
  return m;
}

long long PtySession::cpu_ns() const {
  std::ifstream schedstat("/proc/" + std::to_string(pid_) + "/schedstat");
  long long ns = 0;
  schedstat >> ns;
  return ns;
}

void PtySession::send(const std::string& bytes) {
  ssize_t n = write(master_, bytes.data(), bytes.size());
  (void)n;
}

void PtySession::drain(std::string& out) {
  char buffer[65536];
  for (;;) {
    ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return;
    out.append(buffer, static_cast<std::size_t>(n));
  }
}

std::string PtySession::settle(long switches) {
  std::string out;
  for (;;) {
    drain(out);
    ProcessState s = state_of(pid_);
    // Asleep alone is not enough, as the program may not have woken yet: with 12 switches before
    // the key, asleep at 12 loops on, asleep at 13 returns.
    if (s.sleeping && s.voluntary_switches > switches) {
      drain(out);  // what it wrote just before it fell asleep
      return out;
    }
  }
}

std::string PtySession::read_until_quiet(int quiet_ms, Clock::time_point* last_byte_at) {
  std::string out;
  for (;;) {
    pollfd fd{master_, POLLIN, 0};
    // The quiet time starts anew after each read, so it does not limit the whole wait.
    if (poll(&fd, 1, quiet_ms) <= 0) return out;
    std::size_t before = out.size();
    drain(out);
    if (out.size() == before) return out;  // the other side is gone
    if (last_byte_at != nullptr) *last_byte_at = Clock::now();
  }
}

std::string PtySession::read_exactly(std::size_t bytes, int timeout_ms,
                                     Clock::time_point* last_byte_at) {
  std::string out;
  char buffer[65536];
  while (out.size() < bytes) {
    pollfd fd{master_, POLLIN, 0};
    if (poll(&fd, 1, timeout_ms) <= 0) break;
    // Never asks for more than is missing, so later output stays in the terminal for the next
    // call.
    ssize_t n = read(master_, buffer, std::min(sizeof buffer, bytes - out.size()));
    if (n <= 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
    *last_byte_at = Clock::now();
  }
  return out;
}

// Keeps draining while it waits, since a child blocked on a full terminal could not exit. Death by
// signal 9 gives 137.
int PtySession::wait_exit() {
  std::string ignored;
  int status = 0;
  while (waitpid(pid_, &status, WNOHANG) == 0) drain(ignored);
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace bench
