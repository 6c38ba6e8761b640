/*
 * Opens a pseudo-terminal pair, starts a program on the near end if one is given, and gathers what
 * comes out of the far end. A reader thread appends each chunk to output_ under mutex_ and signals
 * changed_, on which wait_for_output sleeps; settled_output builds on that wait. Waits on the
 * program's state or exit poll the kernel instead. The constructor starts the reader last, and the
 * destructor joins it before closing the descriptors it reads.
 */
#include "support/pty_peer.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/process.h"
#include "support/wait.h"

namespace test {
namespace {

// A process that is gone gives an empty string, which the polling callers take as no match yet.
std::string read_proc(pid_t pid, const char* what) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + what);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Exit status 3 stays 3, and death by SIGKILL (9) becomes 137. The small shell in start() exits
// with this number, so wait_exit reads the same value with or without it.
int status_of(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return -1;
}

}  // namespace

PtyPeer::PtyPeer(const PtyOptions& options) {
  winsize ws{options.rows, options.cols, options.width_px, options.height_px};
  char name[128];
  if (openpty(&master_, &slave_, name, nullptr, &ws) != 0) throw std::runtime_error("openpty");
  slave_path_ = name;
  // The program keeps only the copies dup2 makes at 0, 1 and 2, which do not inherit
  // close-on-exec; these two descriptors vanish at exec.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
  modes_at_start_ = modes();
  if (!options.argv.empty()) start(options);
  // Output written before the reader runs waits in the kernel. Starting the thread after fork also
  // means it is not running while the child is made.
  reader_ = std::thread([this] { read_output(); });
}

void PtyPeer::start(const PtyOptions& options) {
  const ChildProgram program(options.argv, options.env);  // made before fork
  // Carries the program's pid back to the test: under job control the program is a grandchild,
  // whose pid the fork below does not return.
  int pid_pipe[2];
  if (pipe2(pid_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  pid_t child = fork();
  if (child == 0) {
    // Must come before TIOCSCTTY, which gives a controlling terminal only to a session leader that
    // has none.
    setsid();
    ioctl(slave_, TIOCSCTTY, 0);
    dup2(slave_, 0);
    dup2(slave_, 1);
    dup2(slave_, 2);
    // Exits before any pid is written: the parent reads end of file and program_ becomes -1, while
    // wait_exit can still report 126.
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
    if (!options.job_control) {
      pid_t self = getpid();
      ssize_t ignored = write(pid_pipe[1], &self, sizeof self);
      (void)ignored;
      program.exec();
    }
    // The shell: the program in a process group of its own, in the foreground, waited for.
    signal(SIGTTOU, SIG_IGN);
    pid_t job = fork();
    // SIGTTOU is still ignored here, inherited through fork, so tcsetpgrp works from a group not
    // yet in the foreground instead of stopping the job. exec() restores the default action.
    if (job == 0) {
      setpgid(0, 0);
      tcsetpgrp(0, getpid());
      program.exec();
    }
    // Parent and child both set the group and the foreground, so the order in which they run does
    // not matter. The pid is sent only afterwards, when the group is in place.
    setpgid(job, job);
    tcsetpgrp(0, job);
    ssize_t ignored = write(pid_pipe[1], &job, sizeof job);
    (void)ignored;
    int status = 0;
    // Without WUNTRACED a stopped job does not end this wait, so the shell stays until the job has
    // really ended.
    while (waitpid(job, &status, 0) < 0 && errno == EINTR) {
    }
    _exit(status_of(status));
  }
  // Closed before the read, or a child that exits without writing would leave the parent waiting
  // for an end of file that its own descriptor holds back.
  close(pid_pipe[1]);
  waited_ = child;
  if (read(pid_pipe[0], &program_, sizeof program_) != sizeof program_) program_ = -1;
  close(pid_pipe[0]);
}

PtyPeer::~PtyPeer() {
  release_output();
  if (program_ > 0 && !status_) {
    // SIGKILL ends even a stopped program. The process reaped is waited_, which under job control
    // is the shell, ending after its job.
    kill(program_, SIGKILL);
    wait_exit(5'000);
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  reader_.join();
  close(master_);
  close(slave_);
}

void PtyPeer::read_output() {
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopping_) return;
    }
    pollfd p{master_, POLLIN, 0};
    // The 20 ms limit lets the loop notice stopping_ even when the terminal is silent.
    if (poll(&p, 1, 20) <= 0) continue;
    char buffer[65536];
    ssize_t n = read(master_, buffer, sizeof buffer);
    // A failed or empty read does not end the thread; only stopping_ does.
    if (n <= 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    output_.append(buffer, static_cast<std::size_t>(n));
    changed_.notify_all();
  }
}

// The terminal may take part of the bytes: if 4 of 10 go in, the loop goes on with the other 6.
void PtyPeer::type(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void PtyPeer::hold_output() { tcflow(slave_, TCOOFF); }
void PtyPeer::release_output() { tcflow(slave_, TCOON); }

// The duplicate shares its open file description with slave_, so status flags such as O_NONBLOCK
// set on one apply to both.
int PtyPeer::open_near_end() const { return fcntl(slave_, F_DUPFD_CLOEXEC, 0); }

std::string PtyPeer::output() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return output_;
}

std::string PtyPeer::settled_output() {
  // An application string, which no program under test writes and a terminal would ignore.
  static constexpr std::string_view kMark = "\x1b_end of the test's wait\x1b\\";
  std::size_t from = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    from = output_.size();
  }
  // Written where the program writes, so that the terminal delivers it after all the rest.
  if (write(slave_, kMark.data(), kMark.size()) != static_cast<ssize_t>(kMark.size()) ||
      !wait_for_output(kMark, from))
    throw std::runtime_error("the terminal's output never came through to its end");
  std::lock_guard<std::mutex> lock(mutex_);
  // The mark is taken out again, so neither this result nor a later output() shows it.
  output_.erase(output_.find(kMark, from), kMark.size());
  return output_;
}

// The match must begin at or after `from`; text that arrived before the call counts too, since the
// condition is tested before sleeping.
bool PtyPeer::wait_for_output(std::string_view text, std::size_t from, int timeout_ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] {
    return output_.size() > from && output_.find(text, from) != std::string::npos;
  });
}

// The space after the 1 keeps numbers such as 16 from matching.
bool PtyPeer::wait_blocked_writing(int timeout_ms) const {
  // The system call it is in, by number: 1 is write on this machine's processors.
  return wait_until([this] { return read_proc(program_, "syscall").rfind("1 ", 0) == 0; },
                    timeout_ms, 5);
}

bool PtyPeer::wait_state(char state, int timeout_ms) const {
  return wait_until(
      [this, state] {
        // The name in parentheses may itself hold spaces or a ')', so the last ')' is sought: in
        // "42 (a) b) S 1" the state is two characters after it.
        std::string stat = read_proc(program_, "stat");
        std::size_t end = stat.rfind(')');
        return end != std::string::npos && end + 2 < stat.size() && stat[end + 2] == state;
      },
      timeout_ms, 5);
}

std::optional<int> PtyPeer::wait_exit(int timeout_ms) {
  // A reaped process cannot be waited for again, so the first status found is kept and returned
  // from then on.
  if (status_ || waited_ < 0) return status_;
  int status = 0;
  bool ended =
      wait_until([&] { return waitpid(waited_, &status, WNOHANG) == waited_; }, timeout_ms, 5);
  if (ended) status_ = status_of(status);
  return status_;
}

std::string PtyPeer::modes() const {
  ProcessOptions options;
  options.argv = {"/usr/bin/stty", "-a", "-F", slave_path_};
  options.detach = false;  // a session leader would take the terminal as its own
  return run_process(options).out;
}

}  // namespace test
