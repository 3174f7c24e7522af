/*
 * Encrypts webhook signing secrets for storage and computes the signature a delivery carries.
 * Sealing and opening mirror each other: both derive the AES key from the same setting and rely on
 * one byte layout, so changing either side alone leaves stored secrets unreadable. Signing works
 * on the plain secret, which for a stored one means opening it first. No state is kept between
 * calls.
 */
#include "app/webhook_crypto.hpp"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <array>
#include <memory>
#include <stdexcept>

namespace norvane::server {
namespace {

// Sizes in bytes. Twelve is also OpenSSL's default nonce length for GCM, which is why no call sets
// it.
constexpr std::size_t kNonce = 12, kTag = 16;
using Context = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Hashing the label with the setting turns a setting of any length into the 32 bytes AES-256
// needs. Editing the label changes the key, and secrets sealed before then no longer open.
std::array<unsigned char, 32> derive_key(std::string_view setting) {
  std::array<unsigned char, 32> key{};
  const std::string label = std::string("norvane webhook secrets\n").append(setting);
  SHA256(reinterpret_cast<const unsigned char*>(label.data()), label.size(), key.data());
  return key;
}

std::string to_hex(const unsigned char* data, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    hex.push_back(kDigits[data[i] >> 4]);
    hex.push_back(kDigits[data[i] & 15]);
  }
  return hex;
}

// Takes both letter cases; an odd length or a non-hex character gives nullopt. "4a" becomes 4 * 16
// + 10 = 74.
std::optional<std::string> from_hex(std::string_view hex) {
  if (hex.size() % 2) return std::nullopt;
  std::string bytes;
  bytes.reserve(hex.size() / 2);
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = nibble(hex[i]), low = nibble(hex[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes.push_back(static_cast<char>(high * 16 + low));
  }
  return bytes;
}

}  // namespace

std::string seal_webhook_secret(std::string_view key_setting, std::string_view secret) {
  const auto key = derive_key(key_setting);
  // The 9-byte secret "whsec_abc" takes 12 + 9 + 16 = 37 bytes here, hence 74 hex digits.
  std::string out(kNonce + secret.size() + kTag, '\0');
  auto* bytes = reinterpret_cast<unsigned char*>(out.data());
  if (RAND_bytes(bytes, kNonce) != 1) throw std::runtime_error("no randomness for a webhook secret");
  Context context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  int length = 0;
  // GCM ciphertext is as long as the plaintext and Final adds no bytes, so the tag belongs at
  // kNonce + secret.size(). It can be read only after Final.
  if (!context || EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.data(), bytes) != 1 ||
      EVP_EncryptUpdate(context.get(), bytes + kNonce, &length, reinterpret_cast<const unsigned char*>(secret.data()),
                        static_cast<int>(secret.size())) != 1 ||
      EVP_EncryptFinal_ex(context.get(), bytes + kNonce + length, &length) != 1 ||
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kTag, bytes + kNonce + secret.size()) != 1)
    throw std::runtime_error("cannot seal a webhook secret");
  return to_hex(bytes, out.size());
}

std::optional<std::string> open_webhook_secret(std::string_view key_setting, std::string_view sealed_hex) {
  auto sealed = from_hex(sealed_hex);
  // Without this length check the unsigned subtraction for size would wrap around on short input.
  if (!sealed || sealed->size() < kNonce + kTag) return std::nullopt;
  const auto key = derive_key(key_setting);
  auto* bytes = reinterpret_cast<unsigned char*>(sealed->data());
  const std::size_t size = sealed->size() - kNonce - kTag;
  std::string plain(size, '\0');
  Context context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  int length = 0;
  // Final compares the tag, so the tag must be set before it. A wrong key or a changed byte fails
  // there, and the bytes already decrypted into plain are not returned.
  if (!context || EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.data(), bytes) != 1 ||
      EVP_DecryptUpdate(context.get(), reinterpret_cast<unsigned char*>(plain.data()), &length, bytes + kNonce,
                        static_cast<int>(size)) != 1 ||
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kTag, bytes + kNonce + size) != 1 ||
      EVP_DecryptFinal_ex(context.get(), reinterpret_cast<unsigned char*>(plain.data()) + length, &length) != 1)
    return std::nullopt;
  return plain;
}

std::string webhook_signature(std::string_view secret, std::string_view timestamp, std::string_view body) {
  std::string message;
  message.reserve(timestamp.size() + 1 + body.size());
  message.append(timestamp).append(".").append(body);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
       reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest, &length);
  return "v1=" + to_hex(digest, length);
}

std::string new_webhook_secret() {
  unsigned char raw[32];
  if (RAND_bytes(raw, sizeof raw) != 1) throw std::runtime_error("no randomness for a webhook secret");
  unsigned char encoded[64] = {};
  // 32 bytes encode to 44 characters, one of them '=' padding, plus a NUL that length leaves out.
  // Trimmed and prefixed, the secret has 43 + 6 = 49 characters.
  const int length = EVP_EncodeBlock(encoded, raw, sizeof raw);
  std::string text(reinterpret_cast<char*>(encoded), static_cast<std::size_t>(length));
  for (auto& c : text) c = c == '+' ? '-' : c == '/' ? '_' : c;
  while (!text.empty() && text.back() == '=') text.pop_back();
  return "whsec_" + text;
}

}  // namespace norvane::server
