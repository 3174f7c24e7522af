#pragma once
// A JSON value as JavaScript sees it: every number a double, every string UTF-16.
// That is what canonical JSON sorts and formats.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norvane::engines {

struct JsonValue {
  enum class Kind { null, boolean, number, string, array, object };
  Kind kind = Kind::null;
  bool boolean = false;
  double number = 0;
  std::u16string string;
  std::vector<JsonValue> items;      // array elements, or object member values
  std::vector<std::u16string> keys;  // object member keys, parallel to items

  static JsonValue of_number(double value);
  static JsonValue of_string(std::u16string_view value);
  static JsonValue of_object();
  JsonValue& set(std::u16string_view key, JsonValue value);
};

// Parses JSON text (UTF-8). Nothing on malformed input or nesting deeper than 512.
std::optional<JsonValue> parse_json(std::string_view text);

std::u16string utf16_from_ascii(std::string_view ascii);

}  // namespace norvane::engines
