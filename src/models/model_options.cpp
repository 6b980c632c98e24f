/*
 * Answers which builds of a model can be downloaded, how large they are and whether they fit in
 * this computer's memory. A runner library name is settled locally as one option, while a hub name
 * costs one request whose file list options_from_files filters, sorts, merges and marks. Both
 * paths end in options_reply, which adds the memory and disk facts and replaces the null fit every
 * option starts with.
 */
#include "models/model_options.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "models/model_fit.hpp"
#include "models/model_name.hpp"
#include "models/recommendations.hpp"

namespace kelo::models {

namespace {

struct Option {
  std::string id;
  std::string label;
  std::optional<std::uint64_t> size;
};

// Order matters: the first label here that some option carries is recommended, whatever the
// options' sizes.
constexpr std::array<std::string_view, 5> preferred_labels{"Q4_K_M", "Q4_K_S", "Q4_0", "Q5_K_M",
                                                           "Q8_0"};

char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return ascii_lower(x) == ascii_lower(y);
         });
}

// Builds an option from one file, or nothing when the file can't be pulled by label. The label is
// the text after the last "-" of the stem: "tiny-chat-Q4_K_M.gguf" gives "Q4_K_M" and an id ending
// in ":Q4_K_M". A stem without "-" is its own label, and a label over 12 bytes drops the file.
std::optional<Option> option_for(std::string_view repo, const HubFile& file) {
  std::string_view stem = file.rfilename;
  if (!stem.ends_with(".gguf")) return std::nullopt;
  stem.remove_suffix(5);
  if (stem.find("-of-") != std::string_view::npos) return std::nullopt;
  std::string lower(stem);
  std::transform(lower.begin(), lower.end(), lower.begin(), ascii_lower);
  // Checked both at the start and after a "/", so a projector inside a folder is dropped too. The
  // lower-case copy serves this test alone; the label keeps its own case.
  if (lower.starts_with("mmproj") || lower.find("/mmproj") != std::string::npos) {
    return std::nullopt;
  }
  const auto dash = stem.rfind('-');
  const auto label = dash == std::string_view::npos ? stem : stem.substr(dash + 1);
  if (label.empty() || label.size() > 12) return std::nullopt;
  std::string id = std::string(hub_prefix()) + std::string(repo) + ":" + std::string(label);
  // Repository and label come from outside, so the joined id must pass the same test that
  // pull_model applies to the name it is given.
  if (!is_model_name(id)) return std::nullopt;
  return Option{std::move(id), std::string(label), file.size};
}

OrderedJson option_json(const std::string& id, const std::string& label,
                        std::optional<std::uint64_t> size, bool recommended) {
  OrderedJson option = OrderedJson::object();
  option["id"] = id;
  option["label"] = label;
  // Stored as an unsigned number, the kind options_reply looks for before it works out a fit.
  option["size"] = size ? OrderedJson(*size) : OrderedJson(nullptr);
  option["recommended"] = recommended;
  option["fit"] = nullptr;
  return option;
}

// The reply, each option with a size given its fit when this computer's memory is known.
OrderedJson options_reply(OrderedJson options, const std::optional<ModelMemory>& memory,
                          const std::optional<RunnerDisk>& disk) {
  OrderedJson reply = OrderedJson::object();
  reply["memory"] = memory ? memory_json(*memory) : OrderedJson(nullptr);
  reply["disk"] = disk ? disk_json(*disk) : OrderedJson(nullptr);
  if (memory) {
    for (auto& option : options) {
      if (option["size"].is_number_unsigned()) {
        option["fit"] = fit_of(option["size"].get<std::uint64_t>(), memory->usable);
      }
    }
  }
  reply["options"] = std::move(options);
  return reply;
}

std::optional<ModelMemory> this_computer(const ModelSources& sources) {
  const auto facts = platform::memory_facts(sources.system_root);
  if (!facts) return std::nullopt;
  return model_memory(*facts);
}

}  // namespace

OrderedJson options_from_files(std::string_view repo, const std::vector<HubFile>& files) {
  std::vector<Option> options;
  for (const auto& file : files) {
    if (auto option = option_for(repo, file)) options.push_back(std::move(*option));
  }
  std::stable_sort(options.begin(), options.end(), [](const Option& a, const Option& b) {
    // Sized options come before unsized ones, and two unsized ones count as equal, so the stable
    // sort leaves them in file order: sizes 8, none, 4 become 4, 8, none.
    if (!a.size || !b.size) return a.size.has_value() && !b.size.has_value();
    return *a.size < *b.size;
  });
  // Needs the sort above: only neighbours are compared and the first is kept, so of two adjacent
  // options with one label the smaller stays.
  options.erase(std::unique(options.begin(), options.end(),
                            [](const Option& a, const Option& b) { return a.label == b.label; }),
                options.end());

  std::optional<std::string> chosen;
  // Preferences are the outer loop, so with Q8_0, Q5_K_M and q4_0 on offer the choice is q4_0. It
  // is kept in the option's own spelling, which the exact comparison below relies on.
  for (const auto preferred : preferred_labels) {
    const auto match = std::find_if(options.begin(), options.end(), [&](const Option& option) {
      return equal_ignoring_ascii_case(option.label, preferred);
    });
    if (match != options.end()) {
      chosen = match->label;
      break;
    }
  }
  // With no preferred label present, the front is the smallest option whose size is known, if
  // there is one.
  if (!chosen && !options.empty()) chosen = options.front().label;

  OrderedJson out = OrderedJson::array();
  for (const auto& option : options) {
    out.push_back(option_json(option.id, option.label, option.size, option.label == chosen));
  }
  return out;
}

// `id` is taken by value because `repo` is a view into it and the coroutine may be suspended;
// `sources` is a reference and must outlive the await.
asio::awaitable<Reply> model_options(const ModelSources& sources, std::string id,
                                     std::optional<RunnerDisk> disk) {
  if (!is_model_name(id)) co_return std::unexpected("That isn't a model name.");
  const auto repo = hub_repository(id);
  if (!repo) {
    // A runner library name: its one build is its own tag.
    std::string label = "latest";
    // "llama3.1:8b" gives "8b", and "a:b:c" gives "b", as the label stops at a second colon.
    if (const auto colon = id.find(':'); colon != std::string::npos) {
      const auto rest = std::string_view(id).substr(colon + 1);
      label = std::string(rest.substr(0, rest.find(':')));
    }
    // A recommended model's size is known without asking anyone.
    std::optional<std::uint64_t> size;
    // The match is exact, so any other library name gets a null size and therefore a null fit.
    if (const auto* row = find_recommendation(id)) size = row->size;
    OrderedJson options = OrderedJson::array();
    options.push_back(option_json(id, label, size, true));
    co_return options_reply(std::move(options), this_computer(sources), disk);
  }
  const std::string repository(*repo);
  auto read = co_await hub_read(
      sources, sources.hub_base_address + "/api/models/" + literal_path(repository) + "?blobs=true",
      "25");
  if (!read) co_return std::unexpected("Couldn't reach Hugging Face: " + read.error());
  if (!read->status.success()) co_return std::unexpected("Couldn't reach Hugging Face just now.");
  const auto files = read_file_list(read->body);
  if (!files) co_return std::unexpected("Hugging Face answered with something unexpected.");
  co_return options_reply(options_from_files(repository, *files), this_computer(sources), disk);
}

}  // namespace kelo::models
