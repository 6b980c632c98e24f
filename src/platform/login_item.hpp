// Starting this program when the person logs in: asking whether it will, turning it on and off.
// Each platform keeps its own registration (here, the per-user autostart entry of the desktop);
// nothing turns it on unless the person asks.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace kelo::platform {

// Where the registration lives and which program it starts.
struct LoginItem {
  std::filesystem::path entry;    // the registration itself
  std::filesystem::path program;  // the program started, with no arguments
};

// This user's registration for the running program; the error is a sentence for the person.
std::expected<LoginItem, std::string> this_login_item();

// Whether `item` is registered: it exists, is not switched off and starts `item.program`.
std::expected<bool, std::string> login_item_enabled(const LoginItem& item);

// Registers `item` (replacing whatever registration was there) or removes it. The error is the
// system's text.
std::expected<void, std::string> enable_login_item(const LoginItem& item);
std::expected<void, std::string> disable_login_item(const LoginItem& item);

}  // namespace kelo::platform
