/*
 * Hashes and checks passwords, and makes and digests random tokens. Password work goes through one
 * process-wide gate that counts running jobs: a caller blocks until a slot is free, then does the
 * hashing on its own thread. Token functions bypass the gate.
 */
#include "auth/secrets.hpp"

#include <openssl/sha.h>
#include <sodium.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "auth/jwt.hpp"

namespace norvane::server::auth {

static void ensure_sodium() {
  // sodium_init returns 1 when the library is already set up, so only a negative result is a
  // failure and calling this before each use is fine.
  if (sodium_init() < 0) throw std::runtime_error("libsodium failed to initialise");
}

namespace {

class PasswordWorkers {
 public:
  void resize(int workers) {
    std::lock_guard lock(mutex_);
    // Zero and negative values both select the default. Lowering the limit interrupts nothing: new
    // jobs wait until busy_ has dropped below it.
    limit_ = workers > 0 ? workers : default_limit();
    free_.notify_all();
  }
  template <typename Fn>
  auto run(Fn&& fn) {
    {
      std::unique_lock lock(mutex_);
      free_.wait(lock, [&] { return busy_ < limit_; });
      ++busy_;
    }
    // Frees the slot in a destructor so that it is also returned when fn throws, as hashing does
    // when memory runs out.
    struct Done {
      PasswordWorkers& workers;
      ~Done() {
        std::lock_guard lock(workers.mutex_);
        --workers.busy_;
        workers.free_.notify_one();
      }
    } done{*this};
    return fn();
  }

 private:
  std::mutex mutex_;
  std::condition_variable free_;
  int busy_ = 0;
  // Half the cores: the other half keep answering everything else during a flood of guesses.
  static int default_limit() {
    // hardware_concurrency may report 0, and one core halves to 0; without the floor of 1, run
    // would wait forever.
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency() / 2));
  }
  int limit_ = default_limit();
};

PasswordWorkers& password_workers() {
  static PasswordWorkers workers;
  return workers;
}

}  // namespace

void set_password_workers(int workers) { password_workers().resize(workers); }

std::string hash_password(std::string_view password) {
  ensure_sodium();
  return password_workers().run([&] {
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(
            out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
            crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0)
      throw std::runtime_error("password hashing ran out of memory");
    return std::string(out);
  });
}

bool password_matches(std::string_view password, const std::string& stored_hash) {
  ensure_sodium();
  if (stored_hash.empty()) return false;
  return password_workers().run([&] {
    return crypto_pwhash_str_verify(stored_hash.c_str(), password.data(), password.size()) == 0;
  });
}

void spend_password_check(std::string_view password) {
  // Hashed once, on first use, with the same cost settings as real passwords, so checking against
  // it takes comparable work.
  static const std::string dummy = hash_password("not a password anyone has");
  (void)password_matches(password, dummy);
}

std::string random_token() {
  ensure_sodium();
  unsigned char bytes[32];
  randombytes_buf(bytes, sizeof bytes);
  return base64url_encode(std::string_view(reinterpret_cast<char*>(bytes), sizeof bytes));
}

std::string sha256_hex(std::string_view text) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char byte : digest) {
    // High half first: the byte 0xa7 becomes "a7".
    out.push_back(hex[byte >> 4]);
    out.push_back(hex[byte & 15]);
  }
  return out;
}

}  // namespace norvane::server::auth
