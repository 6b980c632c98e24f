/*
 * Gives each test a private folder under the system's temporary directory and removes it at the
 * end, with helpers that write and read whole files byte for byte.
 */
#include "common/temp_folder.hpp"

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace kelo::test {

namespace fs = std::filesystem;

TempFolder::TempFolder() {
  // A fresh name each time; create_directory says whether the folder was new, so a name another
  // run took is never shared.
  static thread_local std::mt19937_64 random{std::random_device{}()};
  for (int attempt = 0; attempt < 100; ++attempt) {
    const auto candidate =
        fs::temp_directory_path() / ("kelo-test-" + std::to_string(random() % 1'000'000'000'000));
    // False when the folder already exists, which leads to another random name, up to 100 tries.
    if (fs::create_directory(candidate)) {
      fs::permissions(candidate, fs::perms::owner_all, fs::perm_options::replace);
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("no fresh temporary folder");
}

TempFolder::~TempFolder() {
  // Taking an error code keeps a failed removal from throwing out of the destructor.
  std::error_code error;
  fs::remove_all(path_, error);
}

void write_file(const fs::path& path, std::string_view content) {
  // Missing parent folders are made first, so fixtures can name nested paths directly.
  fs::create_directories(path.parent_path());
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(content.data(), static_cast<std::streamsize>(content.size()));
}

std::string read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream content;
  // A file that can't be opened gives an empty string, not an error.
  content << file.rdbuf();
  return content.str();
}

}  // namespace kelo::test
