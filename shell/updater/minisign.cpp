/*
 * Checks a message against a minisign signature and reads the public key this needs. Both texts
 * pass through file_lines, which reduces plain or wholly Base64-encoded input to its non-empty
 * lines; base64_decode then turns single lines into fixed binary layouts. verify_minisign tests
 * structure, key id, the signature over the message and last the one over the trusted comment,
 * stopping at the first failure. A bad signature comes back as a verdict with a reason, whereas an
 * unusable public key throws.
 */
#include "updater/minisign.hpp"

#include <sodium.h>

#include <cstring>
#include <stdexcept>
#include <vector>

namespace norvane::shell {
namespace {

std::string trim(std::string_view text) {
  const auto begin = text.find_first_not_of(" \t\r\n");
  // Blank text has to leave here, because substr throws when its start is npos.
  if (begin == std::string_view::npos) return "";
  const auto end = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(begin, end - begin + 1));
}

std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    const auto end = text.find('\n', start);
    // Only the line break is stripped: the trusted comment is signed as it stands.
    std::string line(
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(std::move(line));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

// The file's text, also when it arrives Base64-encoded as a whole.
std::vector<std::string> file_lines(std::string_view text) {
  if (trim(text).rfind("untrusted comment:", 0) == 0) return lines_of(text);
  // A bare Base64 key line also decodes without error, but its bytes lack the comment prefix, so
  // it falls through to the last return unchanged. Text that fails to decode ends there too, and
  // the caller judges its lines.
  try {
    const auto decoded = base64_decode(trim(text));
    if (decoded.rfind("untrusted comment:", 0) == 0) return lines_of(decoded);
  } catch (const std::exception&) {
  }
  return lines_of(text);
}

}  // namespace

std::string base64_decode(std::string_view text) {
  if (sodium_init() < 0) throw std::runtime_error("libsodium failed to initialise");
  const std::string input = trim(text);
  // Four characters carry three bytes, so this is always room enough: 56 characters get 45 bytes
  // and decode to 42. The resize below cuts the string to the real length.
  std::string out(input.size() * 3 / 4 + 3, '\0');
  size_t length = 0;
  // With no ignore list and no end pointer, a stray character such as a line break inside the text
  // is an error.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), input.data(),
                        input.size(), nullptr, &length, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0) {
    throw std::runtime_error("malformed Base64");
  }
  out.resize(length);
  return out;
}

MinisignPublicKey parse_minisign_public_key(std::string_view text) {
  const auto lines = file_lines(text);
  if (lines.empty()) throw std::runtime_error("the update public key is empty");
  const auto key_line =
      lines.size() >= 2 && lines[0].rfind("untrusted comment:", 0) == 0 ? lines[1] : lines[0];
  const auto raw = base64_decode(key_line);
  // The layout is 2 bytes of algorithm, 8 of key id and 32 of key, 42 in total.
  if (raw.size() != 42 || raw.compare(0, 2, "Ed") != 0)
    throw std::runtime_error("not a minisign Ed25519 public key");
  MinisignPublicKey key;
  std::memcpy(key.key_id.data(), raw.data() + 2, 8);
  std::memcpy(key.key.data(), raw.data() + 10, 32);
  return key;
}

MinisignVerdict verify_minisign(std::string_view message, std::string_view signature,
                                const MinisignPublicKey& key) {
  if (sodium_init() < 0) return {false, "libsodium failed to initialise", ""};
  const auto lines = file_lines(signature);
  if (lines.size() != 4 || lines[0].rfind("untrusted comment:", 0) != 0 ||
      lines[2].rfind("trusted comment: ", 0) != 0) {
    return {false, "malformed signature file", ""};
  }
  std::string raw, global;
  try {
    raw = base64_decode(lines[1]);
    global = base64_decode(lines[3]);
  } catch (const std::exception&) {
    return {false, "malformed signature file", ""};
  }
  // The first blob is 2 bytes of algorithm, 8 of key id and 64 of signature, 74 in total.
  if (raw.size() != 74 || global.size() != crypto_sign_BYTES)
    return {false, "malformed signature file", ""};
  const std::string algorithm = raw.substr(0, 2);
  if (algorithm != "Ed" && algorithm != "ED") return {false, "unknown signature algorithm", ""};
  if (std::memcmp(raw.data() + 2, key.key_id.data(), 8) != 0) {
    return {false, "the signature was made with another key", ""};
  }
  const auto* signature_bytes = reinterpret_cast<const unsigned char*>(raw.data() + 10);

  bool valid;
  if (algorithm == "ED") {  // pre-hashed: the signature covers BLAKE2b-512 of the file
    unsigned char digest[crypto_generichash_BYTES_MAX];
    crypto_generichash(digest, sizeof digest,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                       nullptr, 0);
    valid =
        crypto_sign_verify_detached(signature_bytes, digest, sizeof digest, key.key.data()) == 0;
  } else {
    valid = crypto_sign_verify_detached(signature_bytes,
                                        reinterpret_cast<const unsigned char*>(message.data()),
                                        message.size(), key.key.data()) == 0;
  }
  if (!valid) return {false, "the signature does not match the file", ""};

  const std::string trusted_comment = lines[2].substr(std::strlen("trusted comment: "));
  // The second signature covers the 64 signature bytes followed by the comment without its prefix.
  // That ties the comment to this one signature, so a comment moved over from another file fails.
  const std::string signed_comment = std::string(raw.data() + 10, 64) + trusted_comment;
  if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(global.data()),
                                  reinterpret_cast<const unsigned char*>(signed_comment.data()),
                                  signed_comment.size(), key.key.data()) != 0) {
    return {false, "the trusted comment was altered", ""};
  }
  return {true, "", trusted_comment};
}

}  // namespace norvane::shell
