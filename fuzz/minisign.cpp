// The minisign readers on any bytes: the public-key and signature files, and their base64
// forms. A signature that reads never verifies under a key that is all zeros.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "update/minisign.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kelo::update::minisign;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto key = read_public_key_file(text)) {
    // 1 to 16 upper-case hex digits, a leading zero only in "0" itself.
    const auto id = key_id_text(key->key_id);
    if (id.empty() || id.size() > 16) __builtin_trap();
    if (id.find_first_not_of("0123456789ABCDEF") != std::string::npos) __builtin_trap();
    if (id.size() > 1 && id.front() == '0') __builtin_trap();
  }
  (void)decode_public_key(text);
  (void)decode_signature(text);
  if (const auto signature = read_signature_file(text)) {
    if (signature->trusted_comment.size() > size) __builtin_trap();
    PublicKey zero;
    zero.key_id = signature->key_id;
    if (verify(text, *signature, zero)) __builtin_trap();
  }
  return 0;
}
