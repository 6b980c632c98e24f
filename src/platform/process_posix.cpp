#include "platform/process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/posix/stream_descriptor.hpp>
#include <asio/read.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>
#include <cerrno>
#include <cstring>

#include "platform/process_id.hpp"
#include "platform/process_tree.hpp"
#include "platform/system_error.hpp"
#include "support/log.hpp"

extern char** environ;

namespace kelo::platform {

namespace {

struct PipeFds {
  int read = -1;
  int write = -1;
};

std::expected<PipeFds, int> make_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(errno);
  return PipeFds{fds[0], fds[1]};
}

// Called through syscall(): this C library declares the wrappers without C linkage for C++.
int open_pidfd(pid_t pid) {
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}
int signal_pidfd(int pidfd, int signal) {
  return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0));
}

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

const char* signal_name(int signal) {
  switch (signal) {
    case SIGHUP:
      return "SIGHUP";
    case SIGINT:
      return "SIGINT";
    case SIGQUIT:
      return "SIGQUIT";
    case SIGILL:
      return "SIGILL";
    case SIGTRAP:
      return "SIGTRAP";
    case SIGABRT:
      return "SIGABRT";
    case SIGBUS:
      return "SIGBUS";
    case SIGFPE:
      return "SIGFPE";
    case SIGKILL:
      return "SIGKILL";
    case SIGUSR1:
      return "SIGUSR1";
    case SIGSEGV:
      return "SIGSEGV";
    case SIGUSR2:
      return "SIGUSR2";
    case SIGPIPE:
      return "SIGPIPE";
    case SIGALRM:
      return "SIGALRM";
    case SIGTERM:
      return "SIGTERM";
    default:
      return nullptr;
  }
}

struct Pipe::Stream {
  asio::posix::stream_descriptor descriptor;
};

struct ChildProcess::ExitWatch {
  asio::posix::stream_descriptor pidfd;
};

namespace {

Pipe pipe_end(const asio::any_io_executor& executor, int fd) {
  return Pipe(std::make_unique<Pipe::Stream>(asio::posix::stream_descriptor(executor, fd)));
}

}  // namespace

// Where Stream is complete.
Pipe::Pipe(std::unique_ptr<Stream> stream) : stream_(std::move(stream)) {}
Pipe::Pipe(Pipe&& other) noexcept = default;
Pipe& Pipe::operator=(Pipe&& other) noexcept = default;
Pipe::~Pipe() = default;

asio::awaitable<std::pair<std::error_code, std::size_t>> Pipe::read_some(std::span<char> buffer) {
  if (!stream_) co_return std::pair{std::error_code(asio::error::bad_descriptor), std::size_t{0}};
  auto [error, n] = co_await stream_->descriptor.async_read_some(
      asio::buffer(buffer.data(), buffer.size()),
      asio::experimental::as_tuple(asio::use_awaitable));
  co_return std::pair{std::error_code(error), n};
}

asio::awaitable<std::error_code> Pipe::write_all(std::string_view bytes) {
  if (!stream_) co_return std::error_code(asio::error::bad_descriptor);
  auto [error, n] =
      co_await asio::async_write(stream_->descriptor, asio::buffer(bytes.data(), bytes.size()),
                                 asio::experimental::as_tuple(asio::use_awaitable));
  co_return std::error_code(error);
}

void Pipe::close() {
  if (!stream_) return;
  std::error_code ignored;
  stream_->descriptor.close(ignored);
}

std::expected<std::shared_ptr<ChildProcess>, std::string> ChildProcess::spawn(
    asio::any_io_executor executor, const std::vector<std::string>& argv, SpawnOptions options) {
  if (argv.empty()) return std::unexpected(system_text(EINVAL));

  PipeFds in, out, err;
  auto close_all = [&] {
    for (int* fd : {&in.read, &in.write, &out.read, &out.write, &err.read, &err.write})
      close_fd(*fd);
  };
  for (PipeFds* pipe : {&out, &err}) {
    auto made = make_pipe();
    if (!made) {
      close_all();
      return std::unexpected(system_text(made.error()));
    }
    *pipe = *made;
  }
  if (options.input == Input::piped) {
    auto made = make_pipe();
    if (!made) {
      close_all();
      return std::unexpected(system_text(made.error()));
    }
    in = *made;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (options.input == Input::piped) {
    posix_spawn_file_actions_adddup2(&actions, in.read, STDIN_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  posix_spawn_file_actions_adddup2(&actions, out.write, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err.write, STDERR_FILENO);
  // Nothing of ours leaks into the child besides its three standard streams.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t no_signals, all_signals;
  sigemptyset(&no_signals);
  sigfillset(&all_signals);
  posix_spawnattr_setsigmask(&attributes, &no_signals);
  posix_spawnattr_setsigdefault(&attributes, &all_signals);
  // A session of its own: no controlling terminal, and out of our process group.
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  pid_t pid = 0;
  const int spawned =
      options.search_path
          ? ::posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ)
          : ::posix_spawn(&pid, args[0], &actions, &attributes, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close_fd(in.read);
  close_fd(out.write);
  close_fd(err.write);
  if (spawned != 0) {
    close_all();
    return std::unexpected(system_text(spawned));
  }

  const int pidfd = open_pidfd(pid);
  if (pidfd < 0) {
    // Without a process descriptor we cannot await the exit; refuse the start cleanly.
    const int error = errno;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    close_all();
    return std::unexpected(system_text(error));
  }

  auto exit_watch = std::make_shared<ExitWatch>(asio::posix::stream_descriptor(executor, pidfd));
  auto child =
      std::shared_ptr<ChildProcess>(new ChildProcess(executor, pid, std::move(exit_watch)));
  child->stdout_.emplace(pipe_end(executor, std::exchange(out.read, -1)));
  child->stderr_.emplace(pipe_end(executor, std::exchange(err.read, -1)));
  if (options.input == Input::piped) {
    child->stdin_.emplace(pipe_end(executor, std::exchange(in.write, -1)));
  }
  return child;
}

ChildProcess::ChildProcess(asio::any_io_executor executor, int pid,
                           std::shared_ptr<ExitWatch> exit_watch)
    : executor_(std::move(executor)), pid_(pid), exit_watch_(std::move(exit_watch)) {}

ChildProcess::~ChildProcess() {
  if (status_) return;
  // Nobody waited: reap it in the background once it ends, so it never lingers as a zombie.
  auto watch = exit_watch_;
  const int pid = pid_;
  asio::co_spawn(
      executor_,
      [watch, pid]() -> asio::awaitable<void> {
        co_await watch->pidfd.async_wait(asio::posix::descriptor_base::wait_read,
                                         asio::experimental::as_tuple(asio::use_awaitable));
        siginfo_t info{};
        ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG);
      },
      asio::detached);
}

std::optional<ExitStatus> ChildProcess::try_reap() {
  std::lock_guard lock(reap_mutex_);
  if (status_) return status_;
  siginfo_t info{};
  if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG) != 0) {
    // Reaped elsewhere or not ours any more: there is nothing left to learn.
    status_ = ExitStatus{};
    return status_;
  }
  if (info.si_pid == 0) return std::nullopt;
  ExitStatus status;
  if (info.si_code == CLD_EXITED) {
    status.code = info.si_status;
  } else {
    status.signal = info.si_status;
    status.core_dumped = info.si_code == CLD_DUMPED;
  }
  status_ = status;
  return status_;
}

asio::awaitable<ExitStatus> ChildProcess::wait() {
  for (;;) {
    if (auto status = try_reap()) co_return *status;
    auto watch = exit_watch_;
    co_await watch->pidfd.async_wait(asio::posix::descriptor_base::wait_read,
                                     asio::experimental::as_tuple(asio::use_awaitable));
  }
}

void ChildProcess::kill() {
  std::lock_guard lock(reap_mutex_);
  if (status_) return;
  signal_pidfd(exit_watch_->pidfd.native_handle(), SIGKILL);
}

void ChildProcess::end_tree() {
  std::lock_guard lock(reap_mutex_);
  if (status_) return;
  // Unreaped, the process keeps its number (as a zombie at worst), so the tree is found from it;
  // the process itself is signalled through its descriptor all the same.
  end_process_tree(static_cast<std::uint32_t>(pid_));
  signal_pidfd(exit_watch_->pidfd.native_handle(), SIGKILL);
}

unsigned long current_process_id() {
  return static_cast<unsigned long>(::getpid());
}

void keep_running_on_broken_pipes() {
  ::signal(SIGPIPE, SIG_IGN);
}

}  // namespace kelo::platform
