#include "support/pty_peer.h"

#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

namespace test {

PtyPeer::PtyPeer(int cols, int rows) {
  winsize ws{};
  ws.ws_col = static_cast<unsigned short>(cols);
  ws.ws_row = static_cast<unsigned short>(rows);
  if (openpty(&far_, &near_, nullptr, nullptr, &ws) != 0) std::abort();
  thread_ = std::thread([this] { run(); });
}

PtyPeer::~PtyPeer() {
  stop_ = true;
  thread_.join();
  if (near_ >= 0) close(near_);
  close(far_);
}

int PtyPeer::take_near_end() {
  int fd = near_;
  near_ = -1;
  return fd;
}

pid_t PtyPeer::start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                     const std::string& cwd) {
  std::vector<char*> args, vars;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  for (const std::string& v : env) vars.push_back(const_cast<char*>(v.c_str()));
  args.push_back(nullptr);
  vars.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    ioctl(near_, TIOCSCTTY, 0);
    for (int fd = 0; fd < 3; ++fd) dup2(near_, fd);
    if (near_ > 2) close(near_);
    close(far_);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    execve(args[0], args.data(), vars.data());
    _exit(127);
  }
  return pid;
}

void PtyPeer::type(const std::string& bytes) {
  ssize_t n = write(far_, bytes.data(), bytes.size());
  (void)n;
}

void PtyPeer::run() {
  // Read as a terminal does, so that a large frame never blocks the writer.
  while (!stop_) {
    pollfd p{far_, POLLIN, 0};
    if (poll(&p, 1, 5) <= 0) continue;
    if ((p.revents & POLLIN) == 0) {  // the near end has closed: nothing more will come
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    char buffer[4096];
    ssize_t n = read(far_, buffer, sizeof buffer);
    if (n <= 0) continue;
    std::lock_guard<std::mutex> lock(mutex_);
    received_.append(buffer, static_cast<std::size_t>(n));
  }
}

std::string PtyPeer::received(int quiet_ms) {
  std::size_t seen = std::string::npos;
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(quiet_ms));
    std::lock_guard<std::mutex> lock(mutex_);
    if (received_.size() == seen) return received_;
    seen = received_.size();
  }
}

bool PtyPeer::wait_for(const std::string& text, std::size_t from, int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (received_.size() > from && received_.find(text, from) != std::string::npos) return true;
    }
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace test
