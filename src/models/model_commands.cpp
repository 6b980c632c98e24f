#include "models/model_commands.hpp"

#include <memory>

#include "models/model_card.hpp"
#include "models/model_options.hpp"
#include "models/model_pull.hpp"
#include "models/model_search.hpp"
#include "support/command_args.hpp"

namespace kelo::models {

void add_model_commands(CommandTable& table, Runtime& runtime, Shell& shell,
                        worker::WorkerAccess& worker, ModelSources sources) {
  const auto shared = std::make_shared<const ModelSources>(std::move(sources));

  table.add("model_options", [shared](Json args) -> asio::awaitable<Reply> {
    auto id = CommandArgs("model_options", args).text("id");
    if (!id) co_return std::unexpected(id.error());
    co_return co_await model_options(*shared, std::move(*id));
  });

  table.add("search_models", [shared](Json args) -> asio::awaitable<Reply> {
    auto query = CommandArgs("search_models", args).text("query");
    if (!query) co_return std::unexpected(query.error());
    co_return co_await search_models(*shared, std::move(*query));
  });

  table.add("model_card", [shared](Json args) -> asio::awaitable<Reply> {
    auto id = CommandArgs("model_card", args).text("id");
    if (!id) co_return std::unexpected(id.error());
    co_return co_await model_card(*shared, std::move(*id));
  });

  table.add("pull_model", [shared, &runtime, &shell, &worker](Json args) -> asio::awaitable<Reply> {
    CommandArgs decode("pull_model", args);
    auto runtime_id = decode.text("runtime");
    if (!runtime_id) co_return std::unexpected(runtime_id.error());
    auto model = decode.text("model");
    if (!model) co_return std::unexpected(model.error());
    co_return co_await pull_model(*shared, worker, runtime, shell, std::move(*runtime_id),
                                  std::move(*model));
  });
}

}  // namespace kelo::models
