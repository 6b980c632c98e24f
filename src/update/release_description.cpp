/*
 * Turns the update server's JSON into a Release, or into a sentence saying what is wrong with it.
 * read_release checks the version, the notes and the date first, then chooses the object that
 * holds the package, either a platform entry or the description itself, and gives it to
 * read_package. The first fault found ends the reading, so a Release is built only once every part
 * it needs has been accepted.
 */
#include "update/release_description.hpp"

#include "support/command_args.hpp"
#include "update/rfc3339.hpp"

namespace kelo::update {

namespace {

using Failure = std::unexpected<std::string>;

std::string invalid_value(std::string_view key, std::string_view reason) {
  return "invalid value for `" + std::string(key) + "`: " + std::string(reason);
}

// An optional text member: absent and null are the same.
std::expected<std::optional<std::string>, std::string> optional_text(const Json& object,
                                                                     std::string_view key) {
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) return std::nullopt;
  if (!found->is_string()) return Failure(invalid_value(key, invalid_type(*found, "a string")));
  return found->get<std::string>();
}

// Both members are read before either is required, so a `signature` of the wrong type is reported
// ahead of a missing `url`. An empty string counts as set.
std::expected<ReleasePackage, std::string> read_package(const Json& entry) {
  auto url = optional_text(entry, "url");
  if (!url) return Failure(url.error());
  auto signature = optional_text(entry, "signature");
  if (!signature) return Failure(signature.error());
  if (!*url) return Failure("the `url` field was not set on the updater response");
  if (!*signature) return Failure("the `signature` field was not set on the updater response");
  return ReleasePackage{std::move(**url), std::move(**signature)};
}

std::string quoted_list(const std::vector<std::string>& keys) {
  std::string list;
  for (const auto& key : keys) {
    if (!list.empty()) list += ", ";
    list += "`" + key + "`";
  }
  return list;
}

}  // namespace

std::expected<Release, std::string> read_release(const Json& description,
                                                 const std::vector<std::string>& platform_keys) {
  if (!description.is_object()) {
    return Failure("the release description is not a JSON object but " +
                   describe_unexpected(description));
  }
  const auto version_member = description.find("version");
  if (version_member == description.end() || version_member->is_null()) {
    return Failure("missing field `version`");
  }
  if (!version_member->is_string()) {
    return Failure(invalid_value("version", invalid_type(*version_member, "a string")));
  }
  std::string_view version_text = version_member->get_ref<const std::string&>();
  // One leading "v" is dropped, so "v0.2.0" reads as 0.2.0, while "vv0.2.0" still fails to parse.
  if (version_text.starts_with('v')) version_text.remove_prefix(1);
  auto version = SemanticVersion::parse(version_text);
  if (!version) return Failure(invalid_value("version", version.error()));

  auto notes = optional_text(description, "notes");
  if (!notes) return Failure(notes.error());
  auto pub_date = optional_text(description, "pub_date");
  if (!pub_date) return Failure(pub_date.error());
  if (*pub_date) {
    // The date is only checked; the Release carries the text as the server wrote it.
    if (auto checked = check_rfc3339_date_time(**pub_date); !checked) {
      return Failure(invalid_value("pub_date", "\"" + **pub_date + "\": " + checked.error()));
    }
  }

  // Points into `description` once a platform matches; null means that the top-level members
  // serve.
  const Json* entry = nullptr;
  const auto platforms = description.find("platforms");
  const bool has_platforms = platforms != description.end() && !platforms->is_null();
  if (has_platforms) {
    if (!platforms->is_object()) {
      return Failure(invalid_value("platforms", invalid_type(*platforms, "a map")));
    }
    for (const auto& key : platform_keys) {
      if (const auto found = platforms->find(key); found != platforms->end()) {
        // A key that is present settles the choice even when its entry is unusable: a null entry
        // is an error here, and one without a `url` fails in read_package. Later keys and the
        // top-level members are not tried.
        if (!found->is_object()) {
          return Failure(invalid_value("platforms", "the entry `" + key + "` is not an object"));
        }
        entry = &*found;
        break;
      }
    }
    // One top-level member is enough to go on, so that read_package can name the one that is
    // missing. Without `platforms` this message is skipped and an absent `url` is reported
    // instead.
    if (entry == nullptr && !description.contains("url") && !description.contains("signature")) {
      return Failure("none of the platforms " + quoted_list(platform_keys) +
                     " were found in the response `platforms` object");
    }
  }
  auto package = read_package(entry != nullptr ? *entry : description);
  if (!package) return Failure(package.error());
  return Release{std::move(*version), std::move(*notes), std::move(*pub_date), std::move(*package)};
}

}  // namespace kelo::update
