// Start at login on a freedesktop desktop: a desktop entry named after the program in the user's
// autostart folder ($XDG_CONFIG_HOME/autostart, else ~/.config/autostart), which the session
// starts at login unless the entry is hidden.
#include "platform/login_item.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>
#include <system_error>

#include "kelo/settings.hpp"
#include "platform/atomic_file.hpp"
#include "platform/paths.hpp"
#include "support/text.hpp"
#include "support/utf8.hpp"

namespace kelo::platform {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view entry_group = "[Desktop Entry]";
// The program's name on this desktop: its window class, icon and desktop entries use it.
constexpr std::string_view program_name = "kelo";

std::optional<fs::path> config_home() {
  // A relative value is invalid and ignored, as the base-directory rules say.
  if (auto value = environment_text("XDG_CONFIG_HOME"); value && fs::path(*value).is_absolute()) {
    return fs::path(*value);
  }
  if (auto home = environment_text("HOME"); home && fs::path(*home).is_absolute()) {
    return fs::path(*home) / ".config";
  }
  if (const passwd* user = ::getpwuid(::geteuid()); user != nullptr && user->pw_dir != nullptr) {
    const fs::path home(user->pw_dir);
    if (home.is_absolute()) return home / ".config";
  }
  return std::nullopt;
}

// The value of a string key with its escapes undone (\s, \n, \t, \r, \\).
std::string unescape_value(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    switch (value[++i]) {
      case 's':
        out += ' ';
        break;
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case 'r':
        out += '\r';
        break;
      case '\\':
        out += '\\';
        break;
      default:
        out += '\\';
        out += value[i];
    }
  }
  return out;
}

// The program an Exec value starts: its first argument, unquoted, with "%%" read as "%".
std::optional<std::string> program_of_exec(std::string_view exec) {
  exec = text::trim(exec);
  std::string word;
  if (exec.starts_with('"')) {
    std::size_t i = 1;
    for (; i < exec.size() && exec[i] != '"'; ++i) {
      if (exec[i] == '\\' && i + 1 < exec.size()) ++i;
      word += exec[i];
    }
    if (i == exec.size()) return std::nullopt;  // no closing quote
  } else {
    word = std::string(exec.substr(0, exec.find_first_of(" \t")));
  }
  std::string program;
  for (std::size_t i = 0; i < word.size(); ++i) {
    program += word[i];
    if (word[i] == '%' && i + 1 < word.size() && word[i + 1] == '%') ++i;
  }
  if (program.empty()) return std::nullopt;
  return program;
}

// An argument quoted for an Exec value, then escaped as a string value.
std::string exec_value(const std::string& program) {
  std::string quoted = "\"";
  for (const char c : program) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
    if (c == '%') quoted += '%';
  }
  quoted += '"';
  std::string value;
  for (const char c : quoted) {
    switch (c) {
      case '\\':
        value += "\\\\";
        break;
      case '\n':
        value += "\\n";
        break;
      case '\t':
        value += "\\t";
        break;
      case '\r':
        value += "\\r";
        break;
      default:
        value += c;
    }
  }
  return value;
}

bool same_program(const std::string& named, const fs::path& program) {
  if (fs::path(named) == program) return true;
  std::error_code error;
  return fs::path(named).is_absolute() && fs::equivalent(named, program, error) && !error;
}

}  // namespace

std::expected<LoginItem, std::string> this_login_item() {
  const auto config = config_home();
  if (!config) return std::unexpected("This user has no settings folder to start Kelo from.");
  LoginItem item;
  item.entry = *config / "autostart" / (std::string(program_name) + ".desktop");
  item.program = running_executable();
  if (item.program.empty()) return std::unexpected("Kelo can't tell where its own program is.");
  return item;
}

std::expected<bool, std::string> login_item_enabled(const LoginItem& item) {
  std::error_code error;
  const auto type = fs::status(item.entry, error).type();
  if (type == fs::file_type::not_found) return false;
  if (error) return std::unexpected(error.message());
  if (type != fs::file_type::regular) {
    return std::unexpected(item.entry.string() + " is not a file");
  }
  std::ifstream in(item.entry, std::ios::binary);
  if (!in) return std::unexpected(std::strerror(errno));
  std::ostringstream content;
  content << in.rdbuf();
  bool in_entry = false;
  std::optional<std::string> program;
  bool hidden = false;
  // Read leniently: a stray byte in someone else's entry does not make it unreadable.
  const std::string readable = utf8::decode_lenient(content.str());
  for (const auto line : text::lines(readable)) {
    const auto row = text::trim(line);
    if (row.empty() || row.starts_with('#')) continue;
    if (row.starts_with('[')) {
      in_entry = row == entry_group;
      continue;
    }
    if (!in_entry) continue;
    const auto equals = row.find('=');
    if (equals == std::string_view::npos) continue;
    const auto key = text::trim(row.substr(0, equals));
    const auto value = unescape_value(text::trim(row.substr(equals + 1)));
    if (key == "Hidden") {
      hidden = value == "true";
    } else if (key == "X-GNOME-Autostart-enabled") {
      // GNOME's own switch for an entry it lists.
      if (value == "false") hidden = true;
    } else if (key == "Exec") {
      program = program_of_exec(value);
    }
  }
  return !hidden && program && same_program(*program, item.program);
}

std::expected<void, std::string> enable_login_item(const LoginItem& item) {
  const std::string program = item.program.string();
  if (!utf8::is_valid(program)) return std::unexpected("the program's path is not UTF-8 text");
  std::error_code error;
  const auto folder = item.entry.parent_path();
  if (!fs::is_directory(folder, error)) {
    fs::create_directories(folder, error);
    if (error) return std::unexpected(error.message());
    // Folders made under the settings folder are this user's alone.
    fs::permissions(folder, fs::perms::owner_all, error);
  }
  const std::string name(settings::product_name);
  const std::string entry = std::string(entry_group) +
                            "\n"
                            "Type=Application\n"
                            "Name=" +
                            name +
                            "\n"
                            "Comment=Starts " +
                            name +
                            " in the tray when you log in\n"
                            "Exec=" +
                            exec_value(program) +
                            "\n"
                            "Icon=" +
                            std::string(program_name) +
                            "\n"
                            "Terminal=false\n"
                            "Categories=Utility;\n"
                            "X-GNOME-Autostart-enabled=true\n";
  return replace_file(item.entry, entry);
}

std::expected<void, std::string> disable_login_item(const LoginItem& item) {
  std::error_code error;
  fs::remove(item.entry, error);
  if (error) return std::unexpected(error.message());
  return {};
}

}  // namespace kelo::platform
