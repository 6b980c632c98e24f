#include "update/bundle_install.hpp"

#include <optional>

#include "support/json.hpp"

namespace kelo::update {

namespace fs = std::filesystem;

namespace {

using Failure = std::unexpected<std::string>;

}  // namespace

std::expected<PackageRelease, std::string> read_package_release(std::string_view text) {
  const auto value = parse_whole(text);
  if (!value || !value->is_object()) return Failure(std::string("it is not a JSON object"));
  const auto text_of = [&](const char* key) -> std::optional<std::string> {
    const auto found = value->find(key);
    if (found == value->end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
  };
  const auto version = text_of("version");
  const auto target = text_of("target");
  const auto arch = text_of("arch");
  if (!version || !target || !arch) {
    return Failure(std::string("it does not give `version`, `target` and `arch` as texts"));
  }
  auto parsed = SemanticVersion::parse(*version);
  if (!parsed) return Failure("its version \"" + *version + "\" " + parsed.error());
  return PackageRelease{std::move(*parsed), *target, *arch};
}

StagedInstall::StagedInstall(InstallLayout layout, fs::path staging)
    : layout_(std::move(layout)), staging_(std::move(staging)) {}

StagedInstall::~StagedInstall() {
  clean_up();
}

void StagedInstall::clean_up() {
  if (staging_.empty()) return;
  std::error_code ignored;
  fs::remove_all(staging_, ignored);
  staging_.clear();
}

}  // namespace kelo::update
