// A reader of ISO 10303-21 exchange files (the text form IFC models come in): entity
// instances of the DATA section with their attribute values, nothing interpreted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace norvane::ifc {

struct Value {
  enum class Kind : std::uint8_t { Null, Derived, Integer, Real, String, Enum, Ref, List, Typed };
  Kind kind = Kind::Null;
  double number = 0;
  std::uint32_t ref = 0;
  // String contents (quotes undone), enumeration names, or the type of a typed value.
  std::string text;
  // List members, or the one wrapped value of a typed value.
  std::vector<Value> items;

  bool isNumber() const { return kind == Kind::Integer || kind == Kind::Real; }
};

struct Entity {
  std::string type;  // upper case, as written
  std::vector<Value> args;
};

struct StepLimits {
  std::size_t maxBytes = 512u << 20;
  std::size_t maxEntities = 20'000'000;
  std::size_t maxDepth = 64;
};

struct StepFile {
  std::unordered_map<std::uint32_t, Entity> entities;

  const Entity* find(std::uint32_t id) const {
    auto it = entities.find(id);
    return it == entities.end() ? nullptr : &it->second;
  }
};

// Empty on success, else the reason the file was refused (nothing is kept then).
std::string readStep(std::string_view text, StepFile& out, const StepLimits& limits = {});

}  // namespace norvane::ifc
