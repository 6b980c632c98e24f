// The page's worker commands, decoded with the shell's fixed texts and run by the supervisor.
#include "support/command_args.hpp"
#include "worker/supervisor_parts.hpp"
#include "worker/worker_supervisor.hpp"

namespace kelo::worker {

namespace {

using Inside = std::shared_ptr<SupervisorParts>;

// Here the nonce may be absent and is passed on as an empty optional; DeclinePairingArgs has a
// plain string, since declining names one particular request.
struct PairArgs {
  std::string broker;
  std::optional<std::string> nonce;
  static constexpr auto fields() {
    return std::tuple{field("broker", &PairArgs::broker), field("nonce", &PairArgs::nonce)};
  }
};

struct DeclinePairingArgs {
  std::string broker;
  std::string nonce;
  static constexpr auto fields() {
    return std::tuple{field("broker", &DeclinePairingArgs::broker),
                      field("nonce", &DeclinePairingArgs::nonce)};
  }
};

// The arguments of unpair_app and forget_app.
struct StandDownArgs {
  std::string app_id;
  std::optional<std::string> environment;
  static constexpr auto fields() {
    // The page's key is camel case, "appId", while the member is app_id; the string is what has to
    // match the page.
    return std::tuple{field("appId", &StandDownArgs::app_id),
                      field("environment", &StandDownArgs::environment)};
  }
};

// unpair_app and forget_app differ only in whether the worker erases what it keeps.
auto stand_down_command(Inside inside, bool erase) {
  // The captures live in the lambda object, not in the coroutine frame, so the stored handler has
  // to outlive the calls it has started. The same holds for the handlers below.
  return [inside, erase](StandDownArgs args) -> asio::awaitable<Reply> {
    co_return co_await inside->stand_down(std::move(args.app_id), std::move(args.environment),
                                          erase);
  };
}

}  // namespace

void WorkerSupervisor::add_commands(CommandTable& table) {
  // Each handler copies this pointer, so the parts stay alive as long as the table holds the
  // commands, even if the WorkerSupervisor goes first.
  Inside inside = parts_;
  table.add("status", [inside](Json) -> asio::awaitable<Reply> {
    co_return co_await inside->status_record();
  });
  table.add("refresh", [inside](Json) -> asio::awaitable<Reply> {
    // The probe has to finish before the record is read, or the reply would show the state from
    // before the refresh. These are two separate trips to the sequence, so other work may change
    // the record between them.
    co_await inside->probe();
    co_return co_await inside->status_record();
  });
  table.add("reconnect", [inside](Json) -> asio::awaitable<Reply> {
    // No broker or nonce is given by the page, so both go down as empty optionals and the choice
    // is left to start.
    const auto started = co_await inside->start(std::nullopt, std::nullopt);
    // A failed start becomes the command's error, with its text unchanged.
    if (!started) co_return std::unexpected(started.error());
    // Success has nothing to report, so the reply is JSON null, as for the other commands whose
    // work returns no value.
    co_return nullptr;
  });
  table.add("pause", [inside](Json) -> asio::awaitable<Reply> {
    co_await inside->pause();
    co_return nullptr;
  });
  table.add<PairArgs>("pair", [inside](PairArgs args) -> asio::awaitable<Reply> {
    co_return co_await inside->pair(std::move(args.broker), std::move(args.nonce));
  });
  table.add<DeclinePairingArgs>(
      "decline_pairing", [inside](DeclinePairingArgs args) -> asio::awaitable<Reply> {
        co_await inside->decline_pairing(std::move(args.broker), std::move(args.nonce));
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
  // With false the worker is not asked to erase what it keeps for the app; with true, in
  // forget_app, it is.
  table.add<StandDownArgs>("unpair_app", stand_down_command(inside, false));
  table.add<StandDownArgs>("forget_app", stand_down_command(inside, true));
}

}  // namespace kelo::worker
