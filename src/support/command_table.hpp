// The page's commands: one table from name to handler, matched exactly. A few commands are
// answered at once on the calling thread; every other runs as a task on the background runtime,
// several at once. Every call is answered exactly once, with a reply or a sentence. A command
// with arguments is added with its argument struct (see command_args.hpp): its handler is called
// only with arguments that decoded, and a failure answers the decoder's sentence.
#pragma once

#include <asio/awaitable.hpp>
#include <expected>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/command_args.hpp"
#include "support/json.hpp"
#include "support/runtime.hpp"

namespace kelo {

// A command's answer: the reply (null when there is nothing to return) or the sentence shown
// to the person.
using Reply = std::expected<OrderedJson, std::string>;

class CommandTable {
 public:
  using AtOnce = std::function<Reply(const Json& args)>;
  using Background = std::function<asio::awaitable<Reply>(Json args)>;
  using Answer = std::function<void(Reply)>;

  explicit CommandTable(Runtime& runtime) : runtime_(runtime) {}

  void add_at_once(std::string name, AtOnce handler);
  void add(std::string name, Background handler);

  // `handler(Args) -> Reply`, answered at once.
  template <class Args, class Handler>
  void add_at_once(std::string name, Handler handler) {
    add_at_once(name, [command = name, handler = std::move(handler)](const Json& args) -> Reply {
      auto decoded = decode_args<Args>(command, args);
      if (!decoded) return std::unexpected(std::move(decoded).error());
      return handler(std::move(*decoded));
    });
  }

  // `handler(Args) -> asio::awaitable<Reply>`, run in the background.
  template <class Args, class Handler>
  void add(std::string name, Handler handler) {
    add(name, [command = name, handler = std::move(handler)](Json args) -> asio::awaitable<Reply> {
      auto decoded = decode_args<Args>(command, args);
      if (!decoded) co_return std::unexpected(std::move(decoded).error());
      co_return co_await handler(std::move(*decoded));
    });
  }

  // The names of every command, in byte order.
  std::vector<std::string> names() const;

  // Runs the command `name` with `args` (a JSON object; anything else counts as no keys) and
  // answers through `answer`: at once for the first kind, from a runtime thread for the other.
  void call(std::string_view name, Json args, Answer answer) const;

 private:
  struct Entry {
    AtOnce at_once;
    Background background;
  };
  Runtime& runtime_;
  std::map<std::string, Entry, std::less<>> entries_;
};

}  // namespace kelo
