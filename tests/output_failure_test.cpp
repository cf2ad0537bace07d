// The programs with a standard output that cannot be written: a full device
// is reported on standard error with exit status 1; a pipe whose reader has
// gone ends the program quietly, by SIGPIPE where that signal has its default
// action and with exit status 1 where it is ignored.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Program {
  const char* name;
  const char* path;
  std::vector<std::string> args;
  const char* input;  // standard input
};

const Program kPrograms[] = {
    {"brinph", BRINE_BRINPH_PATH, {}, "1\n500 200 1\n3\n"},
    {"carbph", BRINE_CARBPH_PATH, {}, "1\n500 200 1 1\n3\n"},
    {"brinph", BRINE_BRINPH_PATH, {"--version"}, ""},
    {"carbph", BRINE_CARBPH_PATH, {"--version"}, ""},
    {"phtable", BRINE_PHTABLE_PATH, {"--grid", "T=500", "P=200", "mNaCl=1"}, ""},
    {"phtable", BRINE_PHTABLE_PATH, {"--help"}, ""},
    {"phtable", BRINE_PHTABLE_PATH, {"--help-columns"}, ""},
    {"phtable", BRINE_PHTABLE_PATH, {"--version"}, ""},
};

enum class Output { kFullDevice, kClosedPipe };

struct Outcome {
  int wait_status;
  std::string err;
};

std::string temp_path(const char* stem) {
  return testing::TempDir() + "output_failure_" + stem + "_" + std::to_string(getpid());
}

// Runs `program` with its standard output on `output`; SIGPIPE ignored or at
// its default action.
Outcome run(const Program& program, Output output, bool ignore_sigpipe) {
  const std::string in_path = temp_path("in");
  const std::string err_path = temp_path("err");
  std::ofstream(in_path, std::ios::binary) << program.input;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, in_path.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int pipe_fds[2] = {-1, -1};
  if (output == Output::kFullDevice) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/full", O_WRONLY, 0);
  } else {
    // A pipe with no reader left: every write to it fails.
    EXPECT_EQ(pipe2(pipe_fds, O_CLOEXEC), 0);
    close(pipe_fds[0]);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  }

  // An ignored signal stays ignored across exec; one at its default action is
  // reset to it whatever this process does with it.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  if (!ignore_sigpipe) sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  struct sigaction old_action {};
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  if (ignore_sigpipe) sigaction(SIGPIPE, &ignore, &old_action);

  std::vector<char*> argv{const_cast<char*>(program.path)};
  for (const std::string& arg : program.args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.path, &actions, &attr, argv.data(), environ);

  if (ignore_sigpipe) sigaction(SIGPIPE, &old_action, nullptr);
  if (pipe_fds[1] >= 0) close(pipe_fds[1]);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);

  Outcome outcome{-1, ""};
  EXPECT_EQ(spawned, 0) << program.path;
  if (spawned == 0) {
    EXPECT_EQ(waitpid(pid, &outcome.wait_status, 0), pid);
  }
  std::ifstream err(err_path, std::ios::binary);
  outcome.err.assign(std::istreambuf_iterator<char>(err), {});
  std::remove(in_path.c_str());
  std::remove(err_path.c_str());
  return outcome;
}

std::string describe(const Program& program) {
  std::string text = program.name;
  for (const std::string& arg : program.args) text += " " + arg;
  return text;
}

TEST(OutputFailure, FullDeviceIsReportedWithExitStatusOne) {
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(describe(program));
    const Outcome outcome = run(program, Output::kFullDevice, false);
    ASSERT_TRUE(WIFEXITED(outcome.wait_status));
    EXPECT_EQ(WEXITSTATUS(outcome.wait_status), 1);
    EXPECT_EQ(outcome.err, std::string(program.name) +
                               ": cannot write standard output: No space left on device\n");
  }
}

TEST(OutputFailure, ClosedPipeEndsQuietlyBySigpipe) {
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(describe(program));
    const Outcome outcome = run(program, Output::kClosedPipe, false);
    ASSERT_TRUE(WIFSIGNALED(outcome.wait_status));
    EXPECT_EQ(WTERMSIG(outcome.wait_status), SIGPIPE);
    EXPECT_EQ(outcome.err, "");
  }
}

TEST(OutputFailure, ClosedPipeWithSigpipeIgnoredEndsQuietlyWithExitStatusOne) {
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(describe(program));
    const Outcome outcome = run(program, Output::kClosedPipe, true);
    ASSERT_TRUE(WIFEXITED(outcome.wait_status));
    EXPECT_EQ(WEXITSTATUS(outcome.wait_status), 1);
    EXPECT_EQ(outcome.err, "");
  }
}

}  // namespace
