#include "policy/rules_file.hpp"

#include <string_view>
#include <system_error>

#include "platform/process_id.hpp"
#include "platform/synced_file.hpp"
#include "platform/system_error.hpp"
#include "support/json_depth.hpp"
#include "support/path_text.hpp"
#include "support/text.hpp"
#include "support/utf8.hpp"

namespace kelo::policy {

namespace fs = std::filesystem;

namespace {

std::string invalid_json(const fs::path& file, std::string_view reason) {
  return "The rules file at " + utf8_of(file) +
         " isn't valid JSON, so it can't be edited safely: " + std::string(reason);
}

// nlohmann's message without its "[json.exception.parse_error.101] " prefix.
std::string library_reason(const Json::exception& error) {
  std::string_view what = error.what();
  if (const auto end = what.find("] "); what.starts_with("[json.exception.") && end != what.npos) {
    what.remove_prefix(end + 2);
  }
  return std::string(what);
}

}  // namespace

std::expected<Json, std::string> read_rules(const fs::path& file) {
  auto content = platform::read_whole_file(file);
  if (!content) {
    return std::unexpected("Couldn't read the rules at " + utf8_of(file) + ": " + content.error());
  }
  // The outer result carries a read error; an empty optional inside it means there is no file yet.
  if (!*content) return Json::object();
  return read_rules_text(file, **content);
}

std::expected<Json, std::string> read_rules_text(const fs::path& file, std::string_view text) {
  if (!utf8::is_valid(text)) {
    return std::unexpected("Couldn't read the rules at " + utf8_of(file) +
                           ": it isn't UTF-8 text.");
  }
  if (text::trim(text).empty()) return Json::object();
  if (nested_deeper_than(text, deepest_json_nesting)) {
    return std::unexpected(invalid_json(file, "recursion limit exceeded"));
  }
  try {
    auto rules = Json::parse(text);
    if (!rules.is_object()) return Json::object();
    return rules;
  } catch (const Json::exception& error) {
    // A syntax error, or a number no double holds (1E400): reading it as anything else would
    // lose it at the next save.
    return std::unexpected(invalid_json(file, library_reason(error)));
  }
}

std::expected<std::string, std::string> rules_text(const Json& rules) {
  try {
    // Strict handling throws on a string that isn't UTF-8 instead of substituting characters, and
    // the catch reports it before `save_rules` touches the disk.
    return rules.dump(2, ' ', false, Json::error_handler_t::strict);
  } catch (const Json::exception& error) {
    return std::unexpected("Couldn't write the rules: " + library_reason(error));
  }
}

fs::path temporary_rules_path(const fs::path& file) {
  auto temporary = file;
  // Staying in the same folder keeps the rename within one directory, and the process id keeps two
  // running processes from writing to the same temporary file.
  temporary.replace_extension("tmp" + std::to_string(platform::current_process_id()));
  return temporary;
}

std::expected<void, std::string> save_rules(const fs::path& file, const Json& rules) {
  auto text = rules_text(rules);
  if (!text) return std::unexpected(text.error());
  const auto folder = file.parent_path();
  if (folder.empty() || !file.has_filename()) {
    return std::unexpected("That isn't a file this app can write.");
  }
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) {
    return std::unexpected("Couldn't create " + utf8_of(folder) + ": " +
                           platform::error_code_text(error));
  }
  const auto temporary = temporary_rules_path(file);
  if (auto written = platform::write_synced(temporary, *text); !written) {
    return std::unexpected("Couldn't write the rules: " + written.error());
  }
  if (auto renamed = platform::rename_synced(temporary, file); !renamed) {
    fs::remove(temporary, error);
    return std::unexpected("Couldn't save the rules: " + renamed.error());
  }
  return {};
}

}  // namespace kelo::policy
