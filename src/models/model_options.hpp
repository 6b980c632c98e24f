// The downloadable builds of one model, with the one to take marked. A runner library name has
// one build, its own tag; a hub model has one per usable GGUF file of its repository.
#pragma once

#include <asio/awaitable.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "models/curl_tool.hpp"
#include "models/hub_answers.hpp"
#include "models/runner_disk.hpp"
#include "support/command_table.hpp"

namespace kelo::models {

// The options of a hub repository from its file list: GGUF files only (no split parts, no
// vision projectors), labelled by their last "-" part, smallest first, neighbours of the same
// label merged, the preferred label recommended.
OrderedJson options_from_files(std::string_view repo, const std::vector<HubFile>& files);

// The `model_options` reply for `id`: {"memory": this computer's memory for models or null,
// "disk": the runner's room on disk or null, "options": […]}, each option's `fit` set from its
// size when the memory is known.
asio::awaitable<Reply> model_options(const ModelSources& sources, std::string id,
                                     std::optional<RunnerDisk> disk = std::nullopt);

}  // namespace kelo::models
