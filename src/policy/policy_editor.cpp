/*
 * Turns one change into an edited rules file and a restarted worker: the path comes from the
 * worker's status record, the read, edit and save run as one blocking job under a lock, and the
 * restart and probe follow after the lock is released.
 */
#include "policy/policy_editor.hpp"

#include <filesystem>
#include <optional>

#include "policy/rules_file.hpp"
#include "support/path_text.hpp"

namespace kelo::policy {

namespace {

// Null unless the record holds a non-empty string at policy.path, so {"policy":{"path":""}} counts
// as no location.
std::optional<std::string> rules_location(const OrderedJson& status) {
  if (!status.is_object()) return std::nullopt;
  const auto policy = status.find("policy");
  if (policy == status.end() || !policy->is_object()) return std::nullopt;
  const auto path = policy->find("path");
  if (path == policy->end() || !path->is_string() || path->get_ref<const std::string&>().empty()) {
    return std::nullopt;
  }
  return path->get<std::string>();
}

}  // namespace

asio::awaitable<std::expected<void, std::string>> PolicyEditor::apply(Change change) {
  const auto location = rules_location(co_await worker_.status_record());
  if (!location)
    co_return std::unexpected("This machine hasn't said where its rules are kept yet.");

  {
    auto editing = co_await editing_.lock();
    // Named, not a temporary in the co_await: GCC 12 destroys such temporaries twice.
    auto edit = [file = path_from_utf8(*location), &change]() -> std::expected<void, std::string> {
      auto rules = read_rules(file);
      if (!rules) return std::unexpected(rules.error());
      // Returning here skips the save, so a refused change leaves the file untouched.
      if (auto changed = apply_change(*rules, change); !changed) return changed;
      return save_rules(file, *rules);
    };
    // The job borrows `change` by reference; this coroutine's frame owns it and waits here for the
    // job.
    auto saved = co_await runtime_.run_blocking(std::move(edit));
    if (!saved) co_return saved;
  }

  if (auto started = co_await worker_.start(std::nullopt, std::nullopt); !started) {
    co_return started;
  }
  co_await worker_.probe();
  co_return std::expected<void, std::string>();
}

}  // namespace kelo::policy
