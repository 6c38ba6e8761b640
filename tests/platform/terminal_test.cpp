// The terminal's write loop on a real pseudo-terminal that takes output slowly: every byte of a
// frame far larger than the terminal's queue arrives, in order, however often the queue is full.
#include "platform/linux/terminal/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "support/wait.h"

namespace platform {
namespace {

// The state of one of this process's threads, as in /proc: 'S' asleep, 'R' running.
char thread_state(pid_t tid) {
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::stringstream s;
  s << in.rdbuf();
  const std::string stat = s.str();
  const std::size_t end = stat.rfind(')');
  return end != std::string::npos && end + 2 < stat.size() ? stat[end + 2] : '\0';
}

// A terminal whose descriptor does not block (as a shell may leave it, or share it with a program
// that set it so): a full output queue is a write that fails with EAGAIN, to be waited out.
TEST(Terminal, AFullQueueOfANonBlockingTerminalIsWaitedOut) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  std::unique_ptr<Terminal> terminal = Terminal::adopt(slave);
  ASSERT_NE(terminal, nullptr);
  ASSERT_EQ(fcntl(slave, F_SETFL, fcntl(slave, F_GETFL) | O_NONBLOCK), 0);
  // A megabyte, some fifty times the queue, of bytes the terminal passes as they are.
  std::string frame(1 << 20, '\0');
  for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<char>('!' + i % 90);

  // The terminal takes nothing at first, so the queue fills and the writer must wait.
  ASSERT_EQ(tcflow(slave, TCOOFF), 0);
  std::atomic<pid_t> writer_tid{0};
  std::atomic<bool> written{false};
  std::thread writer([&] {
    writer_tid = static_cast<pid_t>(syscall(SYS_gettid));
    terminal->write_all(frame);
    written = true;
  });
  // Until it sleeps waiting for room, or ends.
  const bool waiting = test::wait_until(
      [&] { return written || (writer_tid != 0 && thread_state(writer_tid) == 'S'); }, 10'000, 1);
  const bool gave_up = written;
  EXPECT_EQ(tcflow(slave, TCOON), 0);

  // Then it takes the output a little at a time.
  std::string received;
  const bool all_read = !gave_up && test::wait_until(
                                        [&] {
                                          pollfd p{master, POLLIN, 0};
                                          char piece[512];
                                          if (poll(&p, 1, 100) > 0) {
                                            const ssize_t n = read(master, piece, sizeof piece);
                                            if (n > 0)
                                              received.append(piece, static_cast<std::size_t>(n));
                                          }
                                          return received.size() >= frame.size();
                                        },
                                        20'000, 0);
  writer.join();
  EXPECT_TRUE(waiting && !gave_up) << "the writer did not wait for room in the queue";
  EXPECT_TRUE(all_read) << received.size() << " of " << frame.size() << " bytes arrived";
  EXPECT_TRUE(written);
  EXPECT_TRUE(received == frame) << "the bytes arrived out of order";
  terminal.reset();
  close(master);
}

}  // namespace
}  // namespace platform
