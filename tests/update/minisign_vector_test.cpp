// A signature the real minisign tool made once (a prehashed signature whose trusted comment names
// a release), checked on every system, also where the tool cannot run to make new ones.
#include <gtest/gtest.h>

#include "update/minisign.hpp"

namespace kelo::update {
namespace {

constexpr std::string_view public_key_file =
    "untrusted comment: minisign public key 179E2458F895B355\n"
    "RWRVs5X4WCSeF3zmWHcvf8/qI1rCnz+h3/H/dLC6f8BaOAAqs/nbYikL\n";
constexpr std::string_view signature_file =
    "untrusted comment: signature from minisign secret key\n"
    "RURVs5X4WCSeF5fE6lq3w6pIXeWEvKMNsRSMm8WlTM0x1bPyXbDsfFuA0ciOJ8vNoA6gRPt88D7vzedxRln5ergZyZJcTz"
    "ae6A8=\n"
    "trusted comment: {\"version\":\"0.2.0\",\"target\":\"windows\",\"arch\":\"x86_64\"}\n"
    "oxYo9hp+Dy3wi3hDZLWzPtjoyenVrvYWZTvPt40xseIB9r6FXUheSrwZ49nTgpL398P/E2krdTLWsq6cttl2Ag==\n";
constexpr std::string_view package = "A release package, signed once by the real minisign tool.\n";

TEST(MinisignVector, TheToolsSignatureVerifiesAndAnyChangeDoesNot) {
  const auto key = minisign::read_public_key_file(public_key_file);
  ASSERT_TRUE(key) << key.error();
  EXPECT_EQ(minisign::key_id_text(key->key_id), "179E2458F895B355");
  const auto signature = minisign::read_signature_file(signature_file);
  ASSERT_TRUE(signature) << signature.error();
  EXPECT_EQ(signature->algorithm, minisign::Algorithm::prehashed);
  EXPECT_EQ(signature->trusted_comment,
            R"({"version":"0.2.0","target":"windows","arch":"x86_64"})");
  EXPECT_TRUE(minisign::verify(package, *signature, *key));

  std::string changed(package);
  changed[0] = 'a';
  EXPECT_FALSE(minisign::verify(changed, *signature, *key));
  auto other_comment = *signature;
  other_comment.trusted_comment = R"({"version":"9.9.9","target":"windows","arch":"x86_64"})";
  EXPECT_EQ(minisign::verify(package, other_comment, *key),
            std::unexpected(std::string("the signature's trusted comment does not verify")));
  auto other_key = *key;
  other_key.key[0] ^= 1;
  EXPECT_FALSE(minisign::verify(package, *signature, other_key));
}

}  // namespace
}  // namespace kelo::update
