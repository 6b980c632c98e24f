// Minisign signatures made by the real minisign tool, checked by our reader and verifier.
#include <gtest/gtest.h>

#include "common/temp_folder.hpp"
#include "update/minisign.hpp"
#include "update_fixtures.hpp"

namespace kelo::update {
namespace {

using test::base64;

// Members are built in the order they are declared, so the runtime must stand before the key,
// whose constructor runs the minisign tool on it. The test framework makes a new fixture for every
// test, so each one has its own folder and key pair, and nothing a test does to the package
// reaches the next one.
struct Minisign : ::testing::Test {
  Runtime runtime{1, 1};
  test::TempFolder folder;
  test::SigningKey key{runtime};
  std::filesystem::path package = folder / "package.tar.gz";

  void SetUp() override { test::write_file(package, std::string(100'000, 'k') + "release"); }

  // Goes through the same base64 setting the updater is given. The result is dereferenced without
  // a check, which relies on the tool's own key file being readable.
  minisign::PublicKey public_key() const {
    return *minisign::decode_public_key(key.public_key_setting());
  }

  // Takes the plain text of a signature file and wraps it in base64 before decoding. A decoding
  // error is returned before the package is looked at. The package is read afresh in each call, so
  // a test may change it between signing and verifying. Checking from disk and from memory must
  // give the same result, error text included; the result from disk is returned.
  std::expected<void, std::string> verify(const std::string& signature_file) const {
    auto signature = minisign::decode_signature(base64(signature_file));
    if (!signature) return std::unexpected(signature.error());
    auto from_file = minisign::verify_file(package, *signature, public_key());
    auto from_memory = minisign::verify(test::read_file(package), *signature, public_key());
    EXPECT_EQ(from_file, from_memory);
    return from_file;
  }
};

// Swaps one line of a key or signature file; `index` counts from 0, so 1 is the base64 line and 2
// the trusted comment of a signature. Every line, the last one too, must end in a newline, because
// the search for the next line starts one past the newline found.
std::string replace_line(const std::string& file, std::size_t index, const std::string& line) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < file.size()) {
    const auto end = file.find('\n', start);
    lines.push_back(file.substr(start, end - start));
    start = end + 1;
  }
  // `at` throws for a line the file does not have, so a wrong index fails the test instead of
  // leaving the file as it was.
  lines.at(index) = line;
  std::string joined;
  for (const auto& each : lines) joined += each + "\n";
  return joined;
}

TEST_F(Minisign, AcceptsPrehashedAndLegacySignaturesOfTheKey) {
  EXPECT_TRUE(verify(key.sign(package, "timestamp:1 file:kelo.tar.gz")));
  EXPECT_TRUE(verify(key.sign(package, "", /*legacy=*/true)));
  // Signing without the legacy flag must give the prehashed form; the flag alone switches it.
  const auto signature = *minisign::decode_signature(base64(key.sign(package)));
  EXPECT_EQ(signature.algorithm, minisign::Algorithm::prehashed);
  EXPECT_EQ(minisign::decode_signature(base64(key.sign(package, "", true)))->algorithm,
            minisign::Algorithm::legacy);
  // The key id reads as minisign prints it in the public key's comment.
  EXPECT_NE(key.public_key_file().find("minisign public key " +
                                       minisign::key_id_text(public_key().key_id)),
            std::string::npos);
  // The untrusted comment is not signed; lines ending in CR LF read the same.
  auto file = replace_line(key.sign(package), 0, "untrusted comment: anything at all");
  EXPECT_TRUE(verify(file));
  std::string crlf;
  // Only the newlines change, each to CR LF, so this copy carries the replaced untrusted comment
  // too.
  for (const char c : file) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_TRUE(verify(crlf));
}

// The bytes are read from last to first and printed without leading zeros: 0x0A in the seventh
// place with 0x00 after it becomes 000A000000000000, which prints as A and twelve zeros. An id of
// zero still prints one digit.
TEST(MinisignKeyId, ReadsAsAPlainHexNumberLikeMinisignPrintsIt) {
  // Key ids are stored least significant byte first; minisign prints them with PRIX64.
  const std::vector<std::pair<minisign::KeyId, std::string>> cases{
      {{0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE}, "FEDCBA9876543210"},
      {{0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01}, "123456789ABCDEF"},
      {{0x01, 0, 0, 0, 0, 0, 0, 0x00}, "1"},
      {{0, 0, 0, 0, 0, 0, 0x0A, 0x00}, "A000000000000"},
      {{0, 0, 0, 0, 0, 0, 0, 0}, "0"},
  };
  for (const auto& [key_id, text] : cases) EXPECT_EQ(minisign::key_id_text(key_id), text);
}

// Each case breaks one link: the key id, the trusted comment, the key behind the id, or the
// content. The differing messages show which check refused.
TEST_F(Minisign, RefusesWhatTheKeyDidNotSign) {
  const auto good = key.sign(package, "timestamp:1");
  test::SigningKey other(runtime);
  const auto by_other = other.sign(package);
  const auto other_id =
      minisign::key_id_text(minisign::decode_public_key(other.public_key_setting())->key_id);
  const auto our_id = minisign::key_id_text(public_key().key_id);

  EXPECT_EQ(verify(by_other), std::unexpected("the package was signed with key " + other_id +
                                              ", not with the update key " + our_id));
  // The fourth line of a signature file signs the trusted comment together with the signature. The
  // package's own signature still holds here, so the error has to name the comment and not the
  // content.
  EXPECT_EQ(verify(replace_line(good, 2, "trusted comment: timestamp:2")),
            std::unexpected(std::string("the signature's trusted comment does not verify")));

  // Another key's signature passed off under our key id still fails on the key itself.
  auto forged = *minisign::decode_signature(base64(by_other));
  forged.key_id = public_key().key_id;
  EXPECT_EQ(minisign::verify_file(package, forged, public_key()),
            std::unexpected(std::string("the package's signature does not match its content")));

  // Both forms are tried because they sign different things: prehashed signs a hash of the file,
  // legacy the file itself. The package is signed first and then grows by one byte. The second
  // pass signs the package as the first pass left it, so its signature is good until the next "!"
  // is added.
  for (const bool legacy : {false, true}) {
    const auto signature = key.sign(package, "", legacy);
    test::write_file(package, test::read_file(package) + "!");
    EXPECT_EQ(verify(signature),
              std::unexpected(std::string("the package's signature does not match its content")))
        << (legacy ? "legacy" : "prehashed");
  }
}

TEST_F(Minisign, SaysWhatIsWrongWithAKeyOrSignatureFile) {
  const auto signature = key.sign(package);
  const auto key_file = key.public_key_file();
  // Two letters and 72 bytes make the 74 bytes a signature line must have, so the length passes
  // and only the algorithm is left to complain about.
  const std::string bad_algorithm = [&] {
    auto bytes = std::string("EX") + std::string(72, 'a');
    return replace_line(signature, 1, base64(bytes));
  }();
  // Every entry has one fault, in the order of the lines. The last one cuts off the fourth line:
  // the search starts before the final newline, finds the one ending the third line, and keeps the
  // text up to and including it.
  const std::pair<std::string, std::string> signatures[] = {
      {"", "expected four lines"},
      {replace_line(signature, 0, "comment: x"),
       "the first line does not begin with \"untrusted comment: \""},
      {replace_line(signature, 1, "not base64!"),
       "the second line is not the base64 of a 74-byte signature"},
      {replace_line(signature, 1, base64("EDshort")),
       "the second line is not the base64 of a 74-byte signature"},
      {bad_algorithm, "the signature algorithm is not supported"},
      {replace_line(signature, 2, "trusted: x"),
       "the third line does not begin with \"trusted comment: \""},
      {replace_line(signature, 3, base64(std::string(63, 'g'))),
       "the fourth line is not the base64 of a 64-byte global signature"},
      {signature.substr(0, signature.rfind('\n', signature.size() - 2) + 1), "expected four lines"},
  };
  // The plain reader gives the bare reason; the decoder, which takes base64, puts its own words in
  // front of the same reason.
  for (const auto& [file, reason] : signatures) {
    EXPECT_EQ(minisign::read_signature_file(file), std::unexpected(reason)) << file;
    EXPECT_EQ(minisign::decode_signature(base64(file)),
              std::unexpected("the package's signature is not a minisign signature: " + reason));
  }
  EXPECT_EQ(minisign::decode_signature("%%%"),
            std::unexpected(std::string("the package's signature is not base64 text")));

  // The third key is 2 + 39 = 41 bytes, one short of 42. The fourth has the full 42 bytes but
  // begins with "ED" where a key has "Ed", so it gets past the length check and fails on the
  // algorithm.
  const std::pair<std::string, std::string> keys[] = {
      {key_file.substr(0, key_file.find('\n') + 1), "expected two lines"},
      {replace_line(key_file, 0, "public key"),
       "the first line does not begin with \"untrusted comment: \""},
      {replace_line(key_file, 1, base64("Ed" + std::string(39, 'k'))),
       "the second line is not the base64 of a 42-byte key"},
      {replace_line(key_file, 1, base64("ED" + std::string(40, 'k'))),
       "the key is not an Ed25519 key"},
  };
  for (const auto& [file, reason] : keys) {
    EXPECT_EQ(minisign::read_public_key_file(file), std::unexpected(reason)) << file;
    EXPECT_EQ(minisign::decode_public_key(base64(file)),
              std::unexpected("the update public key is not a minisign key: " + reason));
  }
  EXPECT_EQ(minisign::decode_public_key(""),
            std::unexpected(std::string("no update public key is set")));
  EXPECT_EQ(minisign::decode_public_key("RWQ not base64"),
            std::unexpected(std::string("the update public key is not base64 text")));
  // The setting is the base64 of the whole key file: 152 characters when the key id prints in 15
  // or 16 digits, a few less for the rare smaller id. White space around it is forgiven.
  EXPECT_LE(key.public_key_setting().size(), 152u) << key.public_key_setting();
  EXPECT_TRUE(minisign::decode_public_key(" " + key.public_key_setting() + "\n"));
}

}  // namespace
}  // namespace kelo::update
