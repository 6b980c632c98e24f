#include "models/model_commands.hpp"

#include <memory>

#include "models/model_card.hpp"
#include "models/model_options.hpp"
#include "models/model_pull.hpp"
#include "models/model_remove.hpp"
#include "models/model_search.hpp"

namespace kelo::models {

void add_model_commands(CommandTable& table, Runtime& runtime, Shell& shell,
                        worker::WorkerAccess& worker, ModelSources sources,
                        std::shared_ptr<RunningPulls> pulls) {
  const auto shared = std::make_shared<const ModelSources>(std::move(sources));

  table.add<ModelOptionsArgs>(
      "model_options", [shared, &worker](ModelOptionsArgs args) -> asio::awaitable<Reply> {
        std::optional<RunnerDisk> disk;
        if (args.runtime) disk = co_await runner_disk(*shared, worker, *args.runtime);
        co_return co_await model_options(*shared, std::move(args.id), std::move(disk));
      });

  table.add<SearchModelsArgs>("search_models",
                              [shared](SearchModelsArgs args) -> asio::awaitable<Reply> {
                                co_return co_await search_models(*shared, std::move(args.query));
                              });

  table.add<ModelIdArgs>("model_card", [shared](ModelIdArgs args) -> asio::awaitable<Reply> {
    co_return co_await model_card(*shared, std::move(args.id));
  });

  table.add<PullModelArgs>(
      "pull_model",
      [shared, pulls, &runtime, &shell, &worker](PullModelArgs args) -> asio::awaitable<Reply> {
        co_return co_await pull_model(*shared, worker, runtime, shell, pulls,
                                      std::move(args.runtime), std::move(args.model));
      });

  table.add<PullModelArgs>("remove_model",
                           [shared, &worker](PullModelArgs args) -> asio::awaitable<Reply> {
                             co_return co_await remove_model(
                                 *shared, worker, std::move(args.runtime), std::move(args.model));
                           });

  table.add<CancelPullArgs>("cancel_pull", [pulls](CancelPullArgs args) -> asio::awaitable<Reply> {
    co_return cancel_pull(*pulls, args.model);
  });
}

}  // namespace kelo::models
