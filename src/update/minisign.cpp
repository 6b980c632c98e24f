/*
 * Reads minisign public keys and signatures and checks a package against them. The decode
 * functions undo an outer layer of base64 and pass the text to the readers of the file forms,
 * which decode the inner base64 and copy its fixed-length fields out. Both verify functions
 * compare key ids, prepare the bytes that were signed (the content itself or its BLAKE2b hash) and
 * leave the verdict to check_signatures, which needs two signatures to hold. libsodium is
 * initialised once, on first use, and a failure at any step comes back as error text.
 */
#include "update/minisign.hpp"

#include <sodium.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <vector>

namespace kelo::update::minisign {

namespace {

constexpr std::string_view untrusted_prefix = "untrusted comment: ";
constexpr std::string_view trusted_prefix = "trusted comment: ";

// sodium_init answers 1 when the library was already initialised, so only a negative result is a
// failure. The static runs it once, even with several threads calling, and keeps a failure for the
// life of the process.
bool sodium_ready() {
  static const bool ready = ::sodium_init() >= 0;
  return ready;
}

std::string_view trim_ascii(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// Standard base64 with padding, nothing else around it.
std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
  if (!sodium_ready()) return std::nullopt;
  // Four characters give at most three bytes; the extra 3 cover a length that is not a multiple of
  // four. A 56-character key line gets 45 bytes of room for its 42.
  std::vector<std::uint8_t> bytes(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  // Given an end pointer, libsodium stops at the first character outside the alphabet and still
  // reports success. Comparing `end` with the end of the text is what refuses trailing characters;
  // no characters are set to be skipped, so line breaks inside are refused too.
  if (::sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length,
                          &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  bytes.resize(length);
  return bytes;
}

// The file's lines, each without its LF and a CR before it.
std::vector<std::string_view> file_lines(std::string_view text, std::size_t wanted) {
  // The lines are views into `text`, which must outlive them. Reading stops at `wanted` lines, so
  // anything after them is ignored, and a final LF does not produce an extra empty line.
  std::vector<std::string_view> lines;
  while (lines.size() < wanted && !text.empty()) {
    const auto end = text.find('\n');
    auto line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  return lines;
}

// The caller must have checked that `from` holds at least `offset` + N bytes; nothing is checked
// here.
template <std::size_t N>
void copy_bytes(std::array<std::uint8_t, N>& to, const std::vector<std::uint8_t>& from,
                std::size_t offset) {
  std::copy_n(from.begin() + static_cast<std::ptrdiff_t>(offset), N, to.begin());
}

std::expected<void, std::string> check_signatures(const std::uint8_t* signed_bytes,
                                                  std::size_t signed_length,
                                                  const Signature& signature,
                                                  const PublicKey& key) {
  // Expects check_key to have passed, since that is where libsodium gets initialised.
  // `signed_bytes` is the 64-byte digest for the prehashed form and the whole content for the
  // legacy form.
  if (::crypto_sign_verify_detached(signature.signature.data(), signed_bytes, signed_length,
                                    key.key.data()) != 0) {
    return std::unexpected(std::string("the package's signature does not match its content"));
  }
  // The global signature covers the 64 signature bytes followed directly by the comment's text,
  // without its prefix. This ties the comment to this one signature, so a comment taken from
  // another signature fails here.
  std::vector<std::uint8_t> global(signature.signature.begin(), signature.signature.end());
  global.insert(global.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
  if (::crypto_sign_verify_detached(signature.global_signature.data(), global.data(), global.size(),
                                    key.key.data()) != 0) {
    return std::unexpected(std::string("the signature's trusted comment does not verify"));
  }
  return {};
}

std::expected<void, std::string> check_key(const Signature& signature, const PublicKey& key) {
  if (!sodium_ready()) return std::unexpected(std::string("the signature checker could not start"));
  // Comparing the ids first gives a package signed with another key its own message, naming both
  // ids. Equal ids prove nothing by themselves; the signature checks that follow do.
  if (signature.key_id != key.key_id) {
    return std::unexpected("the package was signed with key " + key_id_text(signature.key_id) +
                           ", not with the update key " + key_id_text(key.key_id));
  }
  return {};
}

}  // namespace

std::expected<PublicKey, std::string> read_public_key_file(std::string_view text) {
  const auto lines = file_lines(text, 2);
  if (lines.size() < 2) return std::unexpected(std::string("expected two lines"));
  if (!lines[0].starts_with(untrusted_prefix)) {
    return std::unexpected("the first line does not begin with \"" + std::string(untrusted_prefix) +
                           "\"");
  }
  const auto bytes = decode_base64(trim_ascii(lines[1]));
  // 2 bytes of algorithm, 8 of key id and 32 of key make 42. The exact size is what makes the
  // fixed offsets 2 and 10 below valid.
  if (!bytes || bytes->size() != 42) {
    return std::unexpected(std::string("the second line is not the base64 of a 42-byte key"));
  }
  if ((*bytes)[0] != 'E' || (*bytes)[1] != 'd') {
    return std::unexpected(std::string("the key is not an Ed25519 key"));
  }
  PublicKey key;
  copy_bytes(key.key_id, *bytes, 2);
  copy_bytes(key.key, *bytes, 10);
  return key;
}

std::expected<Signature, std::string> read_signature_file(std::string_view text) {
  const auto lines = file_lines(text, 4);
  if (lines.size() < 4) return std::unexpected(std::string("expected four lines"));
  if (!lines[0].starts_with(untrusted_prefix)) {
    return std::unexpected("the first line does not begin with \"" + std::string(untrusted_prefix) +
                           "\"");
  }
  const auto bytes = decode_base64(trim_ascii(lines[1]));
  // 2 bytes of algorithm, 8 of key id and 64 of signature make 74, so the copies from offsets 2
  // and 10 stay in range.
  if (!bytes || bytes->size() != 74) {
    return std::unexpected(std::string("the second line is not the base64 of a 74-byte signature"));
  }
  Signature signature;
  // The case of the second letter alone tells the two forms apart, and it decides later whether
  // the content is hashed before the check.
  if ((*bytes)[0] == 'E' && (*bytes)[1] == 'D') {
    signature.algorithm = Algorithm::prehashed;
  } else if ((*bytes)[0] == 'E' && (*bytes)[1] == 'd') {
    signature.algorithm = Algorithm::legacy;
  } else {
    return std::unexpected(std::string("the signature algorithm is not supported"));
  }
  copy_bytes(signature.key_id, *bytes, 2);
  copy_bytes(signature.signature, *bytes, 10);
  if (!lines[2].starts_with(trusted_prefix)) {
    return std::unexpected("the third line does not begin with \"" + std::string(trusted_prefix) +
                           "\"");
  }
  // The comment is kept byte for byte, apart from the line ending: the global signature covers it,
  // so trimming blanks here would make a valid signature fail.
  signature.trusted_comment = std::string(lines[2].substr(trusted_prefix.size()));
  const auto global = decode_base64(trim_ascii(lines[3]));
  if (!global || global->size() != 64) {
    return std::unexpected(
        std::string("the fourth line is not the base64 of a 64-byte global signature"));
  }
  copy_bytes(signature.global_signature, *global, 0);
  return signature;
}

std::expected<PublicKey, std::string> decode_public_key(std::string_view base64_of_file) {
  const auto trimmed = trim_ascii(base64_of_file);
  // Empty text would decode to zero bytes and be reported as a malformed key; testing first tells
  // a key that was never set from one that is wrong.
  if (trimmed.empty()) return std::unexpected(std::string("no update public key is set"));
  const auto file = decode_base64(trimmed);
  if (!file) return std::unexpected(std::string("the update public key is not base64 text"));
  // The view points into `file`, which lives until the function returns; the reader copies what it
  // keeps, so the key does not depend on it.
  auto key = read_public_key_file(
      std::string_view(reinterpret_cast<const char*>(file->data()), file->size()));
  if (!key) return std::unexpected("the update public key is not a minisign key: " + key.error());
  return key;
}

std::expected<Signature, std::string> decode_signature(std::string_view base64_of_file) {
  const auto file = decode_base64(trim_ascii(base64_of_file));
  if (!file) return std::unexpected(std::string("the package's signature is not base64 text"));
  auto signature = read_signature_file(
      std::string_view(reinterpret_cast<const char*>(file->data()), file->size()));
  if (!signature) {
    return std::unexpected("the package's signature is not a minisign signature: " +
                           signature.error());
  }
  return signature;
}

std::string key_id_text(const KeyId& key_id) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string text;
  // The id is stored with its lowest byte first, so walking backwards writes the highest digits
  // first. Bytes 01 02 followed by six zeros give "0000000000000201", printed as "201".
  for (auto byte = key_id.rbegin(); byte != key_id.rend(); ++byte) {
    text.push_back(hex[*byte >> 4]);
    text.push_back(hex[*byte & 0xF]);
  }
  // Printed as a plain number, without leading zeros.
  const auto first = text.find_first_not_of('0');
  return first == std::string::npos ? std::string("0") : text.substr(first);
}

std::expected<void, std::string> verify(std::string_view content, const Signature& signature,
                                        const PublicKey& key) {
  // This must come before any hashing or signature check, because it also makes sure that
  // libsodium is ready.
  if (auto checked = check_key(signature, key); !checked) return checked;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(content.data());
  if (signature.algorithm == Algorithm::legacy) {
    return check_signatures(bytes, content.size(), signature, key);
  }
  std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
  ::crypto_generichash(digest.data(), digest.size(), bytes, content.size(), nullptr, 0);
  return check_signatures(digest.data(), digest.size(), signature, key);
}

std::expected<void, std::string> verify_file(const std::filesystem::path& path,
                                             const Signature& signature, const PublicKey& key) {
  if (auto checked = check_key(signature, key); !checked) return checked;
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::unexpected("could not read the package at " + path.string());
  std::vector<char> buffer(1 << 16);
  // The hash state is set up for both forms but fed and finished only for the prehashed one, which
  // lets a large package be checked without holding it in memory.
  crypto_generichash_state state;
  ::crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
  std::string whole;  // the legacy form signs the bytes themselves
  if (signature.algorithm == Algorithm::legacy) {
    // The size only serves to reserve memory, so a failure to get it is ignored and the string
    // grows as it is filled.
    std::error_code unknown;
    const auto size = std::filesystem::file_size(path, unknown);
    if (!unknown) whole.reserve(size);
  }
  while (file) {
    file.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    // The last read usually comes up short and sets the fail state, yet its bytes count. A file of
    // 100000 bytes gives 65536 and then 34464, so gcount() is used before the loop tests the
    // stream again.
    const auto count = static_cast<std::size_t>(file.gcount());
    if (signature.algorithm == Algorithm::legacy) {
      whole.append(buffer.data(), count);
    } else {
      ::crypto_generichash_update(&state, reinterpret_cast<const std::uint8_t*>(buffer.data()),
                                  count);
    }
  }
  // Reaching the end of the file sets the eof and fail bits, so testing fail() would refuse every
  // file read to its end; bad() reports a real read error.
  if (file.bad()) return std::unexpected("could not read the package at " + path.string());
  if (signature.algorithm == Algorithm::legacy) {
    return check_signatures(reinterpret_cast<const std::uint8_t*>(whole.data()), whole.size(),
                            signature, key);
  }
  std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
  ::crypto_generichash_final(&state, digest.data(), digest.size());
  return check_signatures(digest.data(), digest.size(), signature, key);
}

}  // namespace kelo::update::minisign
