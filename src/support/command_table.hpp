// The page's commands: one table from name to handler, matched exactly. A few commands are
// answered at once on the calling thread; every other runs as a task on the background runtime,
// several at once. Every call is answered exactly once, with a reply or a sentence.
#pragma once

#include <asio/awaitable.hpp>
#include <expected>
#include <functional>
#include <map>
#include <string>
#include <string_view>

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
  bool contains(std::string_view name) const;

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
