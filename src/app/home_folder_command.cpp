#include "app/home_folder_command.hpp"

#include "platform/paths.hpp"
#include "support/path_text.hpp"

namespace kelo {

std::optional<std::string> home_folder_text(const std::optional<std::filesystem::path>& home) {
  if (!home) return std::nullopt;
  std::string text = utf8_of(*home);
  const auto separator = [](char c) {
#ifdef _WIN32
    return c == '\\' || c == '/';
#else
    return c == '/';
#endif
  };
  while (!text.empty() && separator(text.back())) text.pop_back();
  if (text.empty() || text.back() == ':') return std::nullopt;
  return text;
}

void add_home_folder_command(CommandTable& table) {
  // In the background: the password database may be a network service.
  table.add("home_folder", [](Json) -> asio::awaitable<Reply> {
    auto home = home_folder_text(platform::home_folder());
    if (!home) co_return std::unexpected(std::string(no_home_folder));
    co_return OrderedJson(std::move(*home));
  });
}

}  // namespace kelo
