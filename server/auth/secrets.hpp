#pragma once
// Passwords and one-time tokens: only hashes reach the database.
#include <string>
#include <string_view>

namespace norvane::server::auth {

// Each hash takes about 64 MiB and a core for a moment; at most this many run at once (0: half
// the cores), the rest wait their turn. Callers hold no database connection meanwhile.
void set_password_workers(int workers);
std::string hash_password(std::string_view password);  // Argon2id
bool password_matches(std::string_view password, const std::string& stored_hash);
// Spends the time of a real check, so unknown accounts answer as slowly as known ones.
void spend_password_check(std::string_view password);

std::string random_token();  // 32 random bytes, base64url
std::string sha256_hex(std::string_view text);

}  // namespace norvane::server::auth
