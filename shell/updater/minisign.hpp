#pragma once
// Verification of minisign (Ed25519) signatures, legacy and pre-hashed.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace norvane::shell {

struct MinisignPublicKey {
  std::array<unsigned char, 8> key_id{};
  std::array<unsigned char, 32> key{};
};

// Accepts the key file's text, its Base64 (the form the build settings carry), or the bare
// Base64 key line. Throws on anything else.
MinisignPublicKey parse_minisign_public_key(std::string_view text);

struct MinisignVerdict {
  bool valid = false;
  std::string reason;           // why not, when not valid
  std::string trusted_comment;  // when valid
};

// `signature` is the .minisig file's text or its Base64.
MinisignVerdict verify_minisign(std::string_view message, std::string_view signature,
                                const MinisignPublicKey& key);

std::string base64_decode(std::string_view text);  // throws on malformed input

}  // namespace norvane::shell
