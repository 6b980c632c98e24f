// Child processes: started from an argument vector (never a shell line), in a session of their
// own with no terminal, their output read line by line and their exit awaited inside Asio.
#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace kelo::platform {

// How a process ended.
struct ExitStatus {
  std::optional<int> code;    // set when the process exited
  std::optional<int> signal;  // set when a signal ended it
  bool core_dumped = false;

  bool success() const { return code == 0; }
  // "exit code: 1"; "signal: 9 (SIGKILL)", with " (core dumped)" when there is a core.
  std::string describe() const;
};

enum class Input { null, piped };

struct SpawnOptions {
  Input input = Input::null;
  // Look the program up on PATH when its name has no slash.
  bool search_path = false;
  // The child is there for the person to see (a terminal): on Windows it may open its console
  // window, where every other child starts without one.
  bool shown = false;
};

// One end of a pipe between this program and a child process, closed when dropped. Reads and
// writes run on the executor of the process it was made for.
class Pipe {
 public:
  struct Stream;  // the system's handle, defined by each platform
  explicit Pipe(std::unique_ptr<Stream> stream);
  Pipe(Pipe&& other) noexcept;
  Pipe& operator=(Pipe&& other) noexcept;
  ~Pipe();

  // Some bytes into `buffer` as soon as any are there: how many, and the error that ended the
  // stream (end of file included) when it ended.
  asio::awaitable<std::pair<std::error_code, std::size_t>> read_some(std::span<char> buffer);

  // Writes every byte of `bytes`; the error is the one that stopped it.
  asio::awaitable<std::error_code> write_all(std::string_view bytes);

  // Closes this end now, so the other end reads the end of the stream.
  void close();

 private:
  std::unique_ptr<Stream> stream_;
};

// The longest line a LineReader hands out: 16 MiB.
inline constexpr std::size_t longest_line = std::size_t{16} << 20;

// Reads a pipe line by line through an 8192-byte buffer. A line ends at LF and a CR right
// before it is dropped; a last line without LF still counts. A line longer than `max_line`
// bytes is cut to its first `max_line` bytes: the rest, up to its LF, is read and dropped
// (with one diagnostic line), so a writer that never ends its line cannot fill our memory.
class LineReader {
 public:
  explicit LineReader(Pipe pipe, std::size_t max_line = longest_line);

  // The next line as raw bytes, or nothing at the end of the stream or on a read error.
  asio::awaitable<std::optional<std::string>> next_line();

  // The next bytes as they come (what is buffered first), or nothing at the end of the stream
  // or on a read error.
  asio::awaitable<std::optional<std::string>> next_bytes();

  // Everything left in the stream, up to its end or a read error.
  asio::awaitable<std::string> read_to_end();

 private:
  asio::awaitable<void> read_more();

  Pipe pipe_;
  std::size_t max_line_;
  std::string pending_;
  bool ended_ = false;
  bool dropping_ = false;  // inside a line already cut: bytes until its LF are dropped
};

class ChildProcess {
 public:
  // Starts argv[0] with the arguments that follow. Standard output and standard error are
  // pipes; standard input is the null device unless piped. The error is the system's text.
  static std::expected<std::shared_ptr<ChildProcess>, std::string> spawn(
      asio::any_io_executor executor, const std::vector<std::string>& argv,
      SpawnOptions options = {});

  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  std::uint32_t id() const { return static_cast<std::uint32_t>(pid_); }

  // The pipes, each handed out once; later calls give nothing.
  std::optional<LineReader> take_stdout();
  std::optional<LineReader> take_stderr();
  std::optional<Pipe> take_stdin();

  // Waits until the process has exited and returns how. May be awaited more than once.
  asio::awaitable<ExitStatus> wait();

  // Ends this process alone (not its descendants) at once.
  void kill();

  // Ends this process and every process descended from it, forcibly. Done only while the
  // process is not yet reaped, so its number cannot have passed to another process.
  void end_tree();

 private:
  struct ExitWatch;  // what tells when the process ends, defined by each platform
  ChildProcess(asio::any_io_executor executor, int pid, std::shared_ptr<ExitWatch> exit_watch);
  std::optional<ExitStatus> try_reap();

  asio::any_io_executor executor_;
  int pid_;
  std::shared_ptr<ExitWatch> exit_watch_;
  std::mutex reap_mutex_;
  std::optional<ExitStatus> status_;
  std::optional<Pipe> stdin_, stdout_, stderr_;
};

// What a finished run printed and how it ended.
struct Captured {
  std::string out;  // raw bytes of standard output
  std::string err;  // raw bytes of standard error
  ExitStatus status;
};

// Runs argv to its end with standard input from the null device, capturing both outputs.
asio::awaitable<std::expected<Captured, std::string>> run_captured(std::vector<std::string> argv,
                                                                   SpawnOptions options = {});

// Reads what `child` prints (so it never blocks or dies on a closed pipe) until it ends, then
// collects its exit, all in the background: for a child whose outcome nobody waits for.
void collect_in_background(asio::any_io_executor executor, std::shared_ptr<ChildProcess> child);

// The conventional name of a signal number ("SIGKILL"); nothing for one without a name here.
const char* signal_name(int signal);

// Makes a write to a pipe or socket whose reader went away fail with an error instead of
// ending the program. Called once at start.
void keep_running_on_broken_pipes();

}  // namespace kelo::platform
