#pragma once
// Floor codes of Korean buildings (B1–B5, 1F–60F, RF, PH) read from free texts, by the same
// rules as the web application's floor vocabulary; testdata/floor_codes.json holds both to it.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norvane::server::ax {

bool is_floor_code(std::string_view code);
std::optional<std::string> parse_floor_token(std::string_view token);
// The valid codes without duplicates, in floor order.
std::vector<std::string> normalize_floor_codes(std::vector<std::string> codes);
std::vector<std::string> parse_floor_codes(std::string_view text);

}  // namespace norvane::server::ax
