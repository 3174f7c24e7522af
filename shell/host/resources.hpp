#pragma once
// Native resources the page holds by numeric handle ("rid") until it closes them.
// Used on the main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <typeindex>

namespace norvane::shell {

class ResourceTable {
 public:
  template <class T>
  uint32_t add(std::shared_ptr<const T> value) {
    const uint32_t rid = next_++;
    entries_.emplace(rid, Entry{std::type_index(typeid(T)), std::move(value)});
    return rid;
  }

  // Null when the handle is unknown, closed, or names another kind of resource.
  template <class T>
  std::shared_ptr<const T> get(uint32_t rid) const {
    const auto found = entries_.find(rid);
    if (found == entries_.end() || found->second.type != std::type_index(typeid(T))) return nullptr;
    return std::static_pointer_cast<const T>(found->second.value);
  }

  bool close(uint32_t rid) { return entries_.erase(rid) > 0; }

 private:
  struct Entry {
    std::type_index type;
    std::shared_ptr<const void> value;
  };
  uint32_t next_ = 1;
  std::map<uint32_t, Entry> entries_;
};

}  // namespace norvane::shell
