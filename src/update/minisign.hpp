// Minisign public keys and signatures, read from their file forms and checked with libsodium.
//
// A public-key file is two lines: "untrusted comment: …" and the base64 of "Ed", an 8-byte key
// id and the 32-byte Ed25519 key. A signature file is four lines: "untrusted comment: …", the
// base64 of the algorithm ("ED": Ed25519 over the BLAKE2b-512 hash of the file; "Ed", the
// legacy form: over the file itself), the key id and the 64-byte signature; then
// "trusted comment: …" and the base64 of the global signature, which signs the signature
// followed by the trusted comment.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace kelo::update::minisign {

using KeyId = std::array<std::uint8_t, 8>;

struct PublicKey {
  KeyId key_id{};
  std::array<std::uint8_t, 32> key{};
};

enum class Algorithm { legacy, prehashed };

struct Signature {
  Algorithm algorithm = Algorithm::prehashed;
  KeyId key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;  // without its "trusted comment: " prefix
  std::array<std::uint8_t, 64> global_signature{};
};

// The file forms. The error says what is wrong with the text.
std::expected<PublicKey, std::string> read_public_key_file(std::string_view text);
std::expected<Signature, std::string> read_signature_file(std::string_view text);

// The forms the update settings and release descriptions carry: the base64 of a whole file.
// The error is a sentence naming the public key or the signature.
std::expected<PublicKey, std::string> decode_public_key(std::string_view base64_of_file);
std::expected<Signature, std::string> decode_signature(std::string_view base64_of_file);

// The key id as minisign prints it: the little-endian number in upper-case hex, without leading
// zeros.
std::string key_id_text(const KeyId& key_id);

// Checks that `signature` was made with `key` over `content` (or over the file at `path`,
// read in pieces), trusted comment included. The error is a sentence.
std::expected<void, std::string> verify(std::string_view content, const Signature& signature,
                                        const PublicKey& key);
std::expected<void, std::string> verify_file(const std::filesystem::path& path,
                                             const Signature& signature, const PublicKey& key);

}  // namespace kelo::update::minisign
