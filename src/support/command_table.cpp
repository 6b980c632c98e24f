/*
 * Keeps handlers by name and runs them on request, turning a returned result or a thrown exception
 * into a Reply for the callback. An entry fills one of two function slots, and the one that is set
 * decides whether call runs the handler inline or spawns it on the runtime.
 */
#include "support/command_table.hpp"

#include <asio/co_spawn.hpp>
#include <asio/strand.hpp>
#include <exception>

#include "support/log.hpp"

namespace kelo {

namespace {

// A failure no sentence was written for still reaches the page as one.
std::string unexpected_failure(std::string_view command, std::exception_ptr failure) {
  // Kept when the thrown object is not a std::exception and so has no text to read.
  std::string what = "no detail";
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
  }
  log::kelo("command " + std::string(command) + " failed unexpectedly: " + what);
  return "Something went wrong in Kelo: " + what;
}

}  // namespace

void CommandTable::add_at_once(std::string name, AtOnce handler) {
  entries_[std::move(name)] = Entry{std::move(handler), nullptr};
}

void CommandTable::add(std::string name, Background handler) {
  // A coroutine lambda reads its captures from the handler stored here, so the entry must stay in
  // place until its running tasks end.
  entries_[std::move(name)] = Entry{nullptr, std::move(handler)};
}

std::vector<std::string> CommandTable::names() const {
  std::vector<std::string> names;
  names.reserve(entries_.size());
  for (const auto& [name, entry] : entries_) names.push_back(name);
  return names;
}

void CommandTable::call(std::string_view name, Json args, Answer answer) const {
  const auto entry = entries_.find(name);
  if (entry == entries_.end()) {
    answer(std::unexpected("Command " + std::string(name) + " not found"));
    return;
  }
  if (!args.is_object()) args = Json::object();
  if (entry->second.at_once) {
    Reply reply;
    try {
      reply = entry->second.at_once(args);
    } catch (...) {
      reply = std::unexpected(unexpected_failure(name, std::current_exception()));
    }
    // Outside the try block, so an exception from the callback itself is not taken for a handler
    // failure and answered twice.
    answer(std::move(reply));
    return;
  }
  // Each on a strand of its own, like every task of the runtime.
  asio::co_spawn(asio::make_strand(runtime_.executor()), entry->second.background(std::move(args)),
                 [answer = std::move(answer), command = std::string(name)](
                     std::exception_ptr failure, Reply reply) {
                   if (failure) reply = std::unexpected(unexpected_failure(command, failure));
                   answer(std::move(reply));
                 });
}

}  // namespace kelo
