// The page's worker commands, decoded with the shell's fixed texts and run by the supervisor.
#include "support/command_args.hpp"
#include "worker/supervisor_parts.hpp"
#include "worker/worker_supervisor.hpp"

namespace kelo::worker {

namespace {

using Inside = std::shared_ptr<SupervisorParts>;

// unpair_app and forget_app differ only in whether the worker erases what it keeps.
CommandTable::Background stand_down_command(Inside inside, const char* name, bool erase) {
  return [inside, name, erase](Json args) -> asio::awaitable<Reply> {
    CommandArgs decode(name, args);
    auto app_id = decode.text("appId");
    if (!app_id) co_return std::unexpected(app_id.error());
    auto environment = decode.optional_text("environment");
    if (!environment) co_return std::unexpected(environment.error());
    co_return co_await inside->stand_down(std::move(*app_id), std::move(*environment), erase);
  };
}

}  // namespace

void WorkerSupervisor::add_commands(CommandTable& table) {
  Inside inside = parts_;
  table.add("status", [inside](Json) -> asio::awaitable<Reply> {
    co_return co_await inside->status_record();
  });
  table.add("refresh", [inside](Json) -> asio::awaitable<Reply> {
    co_await inside->probe();
    co_return co_await inside->status_record();
  });
  table.add("reconnect", [inside](Json) -> asio::awaitable<Reply> {
    const auto started = co_await inside->start(std::nullopt, std::nullopt);
    if (!started) co_return std::unexpected(started.error());
    co_return nullptr;
  });
  table.add("pause", [inside](Json) -> asio::awaitable<Reply> {
    co_await inside->pause();
    co_return nullptr;
  });
  table.add("pair", [inside](Json args) -> asio::awaitable<Reply> {
    CommandArgs decode("pair", args);
    auto broker = decode.text("broker");
    if (!broker) co_return std::unexpected(broker.error());
    auto nonce = decode.optional_text("nonce");
    if (!nonce) co_return std::unexpected(nonce.error());
    co_return co_await inside->pair(std::move(*broker), std::move(*nonce));
  });
  table.add("decline_pairing", [inside](Json args) -> asio::awaitable<Reply> {
    CommandArgs decode("decline_pairing", args);
    auto broker = decode.text("broker");
    if (!broker) co_return std::unexpected(broker.error());
    auto nonce = decode.text("nonce");
    if (!nonce) co_return std::unexpected(nonce.error());
    co_await inside->decline_pairing(std::move(*broker), std::move(*nonce));
    co_return nullptr;
  });
  table.add("sign_in_kelo",
            [inside](Json) -> asio::awaitable<Reply> { co_return co_await inside->sign_in(); });
  table.add("cancel_sign_in", [inside](Json) -> asio::awaitable<Reply> {
    co_await inside->cancel_sign_in();
    co_return nullptr;
  });
  table.add("disconnect",
            [inside](Json) -> asio::awaitable<Reply> { co_return co_await inside->disconnect(); });
  table.add("unpair_app", stand_down_command(inside, "unpair_app", false));
  table.add("forget_app", stand_down_command(inside, "forget_app", true));
}

}  // namespace kelo::worker
