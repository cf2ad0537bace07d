// phtable stopped by SIGINT or SIGTERM while it writes to a pipe: the first
// signal ends the run with the rows done in order, every row whole, and exit
// status 128 + the signal's number; a second one ends it at once, even while
// a write to a pipe whose reader has stopped reading holds it. And a pipe
// that the run finds full and non-blocking is waited for.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Generous: the conditions waited for come within milliseconds on an idle
// machine.
constexpr auto kPatience = std::chrono::seconds(120);

// More output than a stopped run writes (the rows that wait for a slow one,
// a batch and the pipe); a run that does not stop is ended there.
constexpr std::size_t kMostOutput = std::size_t{256} << 20;

// 2.4e9 states of the quick model: a run that no test sees end by itself.
const std::vector<std::string> kEndlessGrid = {"--model",  "empirical",
                                               "--grid",   "T=373.15:973.15:0.001",
                                               "P=1:4000:1", "mNaCl=0"};

std::vector<std::string> endless_grid(unsigned threads) {
  std::vector<std::string> args = {"--threads", std::to_string(threads)};
  args.insert(args.end(), kEndlessGrid.begin(), kEndlessGrid.end());
  return args;
}

// A phtable run with `args`, its standard output on a pipe that the test
// reads (non-blocking where asked), and SIGINT, SIGTERM and SIGPIPE at their
// default actions. A run still going when the test ends is killed.
class PipedRun {
 public:
  explicit PipedRun(const std::vector<std::string>& phtable_args, bool nonblocking = false) {
    err_path_ = testing::TempDir() + "phtable_signals_err_" + std::to_string(getpid());
    int fds[2] = {-1, -1};
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    out_ = fds[0];
    if (nonblocking) fcntl(fds[1], F_SETFL, fcntl(fds[1], F_GETFL) | O_NONBLOCK);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int s : {SIGINT, SIGTERM, SIGPIPE}) sigaddset(&defaults, s);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    std::vector<std::string> args = {BRINE_PHTABLE_PATH};
    args.insert(args.end(), phtable_args.begin(), phtable_args.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, BRINE_PHTABLE_PATH, &actions, &attr, argv.data(), environ) != 0) {
      pid_ = -1;
    }
    in_ = fds[1];
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
  }

  ~PipedRun() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
    if (in_ >= 0) close(in_);
    std::remove(err_path_.c_str());
  }

  bool started() const { return pid_ > 0; }
  const std::string& output() const { return output_; }

  // Reads output until `enough` holds or the output ends; false if neither
  // comes within kPatience or the output exceeds kMostOutput.
  bool read_until(const std::function<bool()>& enough) {
    const auto deadline = Clock::now() + kPatience;
    char buffer[1 << 16];
    while (!enough()) {
      if (Clock::now() > deadline || output_.size() > kMostOutput) return false;
      pollfd p = {out_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      const ssize_t n = read(out_, buffer, sizeof buffer);
      if (n == 0) return true;
      if (n > 0) output_.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
  }
  bool read_to_end() { return read_until([] { return false; }); }

  // Reads the header and a first row: the run is under way.
  bool read_first_row() {
    return read_until([&] { return std::count(output_.begin(), output_.end(), '\n') >= 2; });
  }

  // Waits, reading nothing, until the pipe is full: the run's writer is
  // held in a write. The pipe's write end, kept until then, is writable while
  // the pipe has room. False if the run ends first.
  bool wait_until_pipe_full() {
    bool full = false;
    wait_for([&] {
      pollfd p = {in_, POLLOUT, 0};
      full = poll(&p, 1, 0) == 0;
      siginfo_t info = {};
      return full || (waitid(P_PID, static_cast<id_t>(pid_), &info,
                             WEXITED | WNOHANG | WNOWAIT) == 0 &&
                      info.si_pid == pid_);
    });
    close(in_);
    in_ = -1;
    return full;
  }

  // Sends signal `s` and waits until the run has taken it (it is no longer
  // pending).
  bool signal(int s) const {
    if (kill(pid_, s) != 0) return false;
    return wait_for([&] { return !pending(s); });
  }

  // The wait status of the ended run, or -1 if it does not end in time.
  int wait_status() {
    int status = -1;
    if (!wait_for([&] { return waitpid(pid_, &status, WNOHANG) == pid_; })) return -1;
    pid_ = -1;
    return status;
  }

  std::string err() const {
    std::ifstream in(err_path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  static bool wait_for(const std::function<bool()>& condition) {
    const auto deadline = Clock::now() + kPatience;
    while (!condition()) {
      if (Clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  // Whether signal `s` sent to the process waits to be delivered. (A signal
  // that ended the process stays marked pending in its zombie.)
  bool pending(int s) const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("State:", 0) == 0 && line.find('Z') != std::string::npos) return false;
      if (line.rfind("ShdPnd:", 0) == 0) {
        return (std::stoull(line.substr(7), nullptr, 16) >> (s - 1) & 1) != 0;
      }
    }
    return false;  // the process has ended
  }

  pid_t pid_ = -1;
  int out_ = -1;  // the pipe's read end
  int in_ = -1;   // its write end, until the pipe is full
  std::string err_path_;
  std::string output_;
};

// Every line has the header's number of fields (no field holds a comma).
bool rows_whole(const std::string& text) {
  if (text.empty() || text.back() != '\n') return false;
  const std::size_t header_end = text.find('\n');
  const auto fields = std::count(text.begin(), text.begin() + header_end, ',');
  for (std::size_t from = header_end + 1; from < text.size();) {
    const std::size_t end = text.find('\n', from);
    if (std::count(text.begin() + from, text.begin() + end, ',') != fields) return false;
    from = end + 1;
  }
  return true;
}

// The first signal while the writer is held by a full pipe, in the middle of
// a row: once the reader reads again, the run ends with whole rows, the same
// bytes as the start of a run that is not stopped.
TEST(PhtableSignals, FirstSignalEndsTheRunWithTheRowsDoneInOrder) {
  struct Case {
    int signal;
    unsigned threads;
  };
  for (const Case c : {Case{SIGINT, 1}, Case{SIGTERM, 3}, Case{SIGINT, 8}}) {
    SCOPED_TRACE(::testing::Message() << strsignal(c.signal) << ", " << c.threads << " threads");
    PipedRun run(endless_grid(c.threads));
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.read_first_row());
    ASSERT_TRUE(run.wait_until_pipe_full());
    ASSERT_TRUE(run.signal(c.signal));
    ASSERT_TRUE(run.read_to_end()) << "the run goes on after the signal";
    const int status = run.wait_status();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 128 + c.signal);
    EXPECT_EQ(run.err(), "");
    const std::string& out = run.output();
    EXPECT_TRUE(rows_whole(out)) << out.substr(out.size() - std::min<std::size_t>(out.size(), 300));

    PipedRun reference(endless_grid(4));
    ASSERT_TRUE(reference.started());
    ASSERT_TRUE(reference.read_until([&] { return reference.output().size() >= out.size(); }));
    EXPECT_TRUE(reference.output().compare(0, out.size(), out) == 0)
        << "the rows written differ from those of a run that is not stopped";
  }
}

// A second signal, the reader having stopped reading: the run ends at once,
// by that signal.
TEST(PhtableSignals, SecondSignalEndsTheRunAtOnce) {
  for (const auto& [first, second] : {std::pair{SIGINT, SIGINT}, std::pair{SIGTERM, SIGINT},
                                     std::pair{SIGINT, SIGTERM}}) {
    SCOPED_TRACE(::testing::Message() << strsignal(first) << ", then " << strsignal(second));
    PipedRun run(endless_grid(3));
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.read_first_row());
    ASSERT_TRUE(run.wait_until_pipe_full());
    ASSERT_TRUE(run.signal(first));
    ASSERT_TRUE(run.signal(second));
    const int status = run.wait_status();
    ASSERT_NE(status, -1) << "a write to the full pipe holds the run";
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), second);
  }
}

// The whole table on a non-blocking pipe that fills: each write that finds
// it full waits for room.
TEST(PhtableSignals, NonBlockingPipeIsWaitedFor) {
  const std::vector<std::string> grid = {"--model", "empirical", "--grid", "T=373.15:973.15:1",
                                         "P=1:4000:200", "mNaCl=0"};
  PipedRun run(grid, true);
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.read_first_row());
  ASSERT_TRUE(run.wait_until_pipe_full());
  ASSERT_TRUE(run.read_to_end());
  const int status = run.wait_status();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(run.err(), "");
  PipedRun reference(grid);
  ASSERT_TRUE(reference.started());
  ASSERT_TRUE(reference.wait_until_pipe_full());
  ASSERT_TRUE(reference.read_to_end());
  EXPECT_EQ(reference.wait_status(), 0);
  EXPECT_EQ(run.output(), reference.output());
  EXPECT_EQ(std::count(run.output().begin(), run.output().end(), '\n'), 601 * 20 + 1);
}

}  // namespace
