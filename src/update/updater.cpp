#include "update/updater.hpp"

#include "kelo/settings.hpp"
#include "support/json.hpp"
#include "support/utf8.hpp"
#include "update/minisign.hpp"
#include "update/web_fetch.hpp"

namespace kelo::update {

namespace {

using Failure = std::unexpected<std::string>;

constexpr std::uint64_t description_limit = 1 << 20;             // 1 MiB
constexpr std::uint64_t package_limit = std::uint64_t{1} << 30;  // 1 GiB

bool is_success(int status) {
  return status >= 200 && status <= 299;
}

// Whether the package, by its own signed word, is the release described, for this target and
// newer than the running version.
std::expected<void, std::string> check_package_release(const PackageRelease& stated,
                                                       const Release& described,
                                                       const UpdateTarget& target) {
  if (stated.version != described.version) {
    return Failure("the update package is release " + stated.version.text() + ", not the " +
                   described.version.text() + " the update server described");
  }
  if (stated.target != target.target || stated.arch != target.arch) {
    return Failure("the update package is for " + stated.target + "-" + stated.arch + ", not for " +
                   target.target + "-" + target.arch);
  }
  const auto current = SemanticVersion::parse(target.current_version);
  if (!current || stated.version <= *current) {
    return Failure("the update package's release " + stated.version.text() +
                   " is not newer than this program's " + target.current_version);
  }
  return {};
}

// The steps between the staging folder and the swap; the caller cleans up after them.
asio::awaitable<std::expected<void, std::string>> fetch_verify_swap(
    Runtime& runtime, const Release& release, const UpdateTarget& target, StagedInstall& install,
    const minisign::Signature& signature, const minisign::PublicKey& key,
    const Updater::BeforeInstall& before_install) {
  const auto& url = release.package.url;
  const auto package = install.package();
  const auto status = co_await download_to_file(url, package, package_limit);
  if (!status) co_return Failure(status.error());
  if (!is_success(*status)) {
    co_return Failure("could not download " + url + ": the server answered with HTTP status " +
                      std::to_string(*status));
  }
  // The cap is checked again on the file itself before anything reads it.
  std::error_code unknown;
  const auto size = std::filesystem::file_size(package, unknown);
  if (unknown || size > package_limit) {
    co_return Failure("could not download " + url + ": the package is larger than " +
                      std::to_string(package_limit) + " bytes");
  }
  auto verify = [&] { return minisign::verify_file(install.package(), signature, key); };
  const auto verified = co_await runtime.run_blocking(verify);
  if (!verified) co_return Failure(verified.error());
  const auto unpacked = co_await install.unpack(signature.trusted_comment);
  if (!unpacked) co_return Failure(unpacked.error());
  if (auto matches = check_package_release(*unpacked, release, target); !matches) {
    co_return matches;
  }
  if (before_install) co_await before_install();
  auto swap = [&] { return install.swap_in(); };
  co_return co_await runtime.run_blocking(swap);
}

}  // namespace

UpdaterSettings UpdaterSettings::built_in() {
  UpdaterSettings settings{endpoint_pattern(settings::update_base_url),
                           std::string(settings::update_public_key), UpdateTarget{},
                           InstallLayout::of_running_program()};
  settings.target.current_version = std::string(settings::version);
  return settings;
}

Updater::Updater(UpdaterSettings settings, Runtime& runtime)
    : settings_(std::move(settings)), runtime_(runtime) {}

asio::awaitable<std::expected<std::optional<Release>, std::string>> Updater::check() {
  const auto url = expand_endpoint(settings_.endpoint, settings_.target);
  auto answer = co_await fetch_text(url, description_limit);
  if (!answer) co_return Failure(answer.error());
  if (answer->status == 204) co_return std::optional<Release>();
  if (!is_success(answer->status)) {
    co_return Failure("the update server answered with HTTP status " +
                      std::to_string(answer->status));
  }
  const auto description = parse_whole(utf8::decode_lenient(answer->body));
  if (!description) {
    co_return Failure(std::string("the update server's answer is not JSON"));
  }
  auto release = read_release(*description, settings_.target.platform_keys());
  if (!release) co_return Failure(release.error());
  const auto current = SemanticVersion::parse(settings_.target.current_version);
  if (!current) {
    co_return Failure("this program's version \"" + settings_.target.current_version +
                      "\" cannot be compared: " + current.error());
  }
  if (release->version <= *current) co_return std::optional<Release>();
  co_return std::optional<Release>(std::move(*release));
}

asio::awaitable<std::expected<void, std::string>> Updater::download_and_install(
    const Release& release, const BeforeInstall& before_install) {
  const auto key = minisign::decode_public_key(settings_.public_key);
  if (!key) co_return Failure(key.error());
  const auto signature = minisign::decode_signature(release.package.signature);
  if (!signature) co_return Failure(signature.error());
  // The legacy form signs the file itself, which would have to be read whole into memory.
  if (signature->algorithm != minisign::Algorithm::prehashed) {
    co_return Failure(std::string(
        "the package's signature is in minisign's legacy form, which updates do not accept"));
  }
  if (!settings_.install) co_return Failure(settings_.install.error());

  auto prepare = [this] { return StagedInstall::prepare(*settings_.install); };
  auto staged = co_await runtime_.run_blocking(prepare);
  if (!staged) co_return Failure(staged.error());
  std::shared_ptr<StagedInstall> install = std::move(*staged);
  const auto outcome = co_await fetch_verify_swap(runtime_, release, settings_.target, *install,
                                                  *signature, *key, before_install);
  auto clean_up = [&install] {
    install->clean_up();
    return 0;
  };
  co_await runtime_.run_blocking(clean_up);
  co_return outcome;
}

}  // namespace kelo::update
