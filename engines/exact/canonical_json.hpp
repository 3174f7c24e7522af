#pragma once
// Canonical JSON: members sorted by UTF-16 code units, compact, numbers as ECMAScript
// writes them. Its UTF-8 bytes are what summary and raster hashes digest.
#include <string>

#include "json.hpp"

namespace norvane::engines {

// The shortest decimal that reads back to the same double, laid out as ECMAScript's
// Number::toString does. The value must be finite; -0 is written as 0.
std::string format_number(double value);

// UTF-8 text. Lone surrogates become U+FFFD, as a UTF-8 encoder of the string would.
std::string canonical_json(const JsonValue& value);

// SHA-256 hex of the UTF-8 bytes of canonical_json(value).
std::string summary_hash_exact_v1(const JsonValue& value);

}  // namespace norvane::engines
