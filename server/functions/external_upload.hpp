#pragma once
// "external-upload": a guest with a live respond link of an issue or a submittal asks to attach
// one file of a media type; the link's procedures check the token and choose the object name,
// and the answer is an upload URL signed for that name, that type and at most that many bytes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/services.hpp"
#include "functions/registry.hpp"

namespace norvane::server::functions {

struct GuestFileRule {
  std::string file_type;  // "pdf", "png", "jpg", "webp": the object name's extension
  std::uint64_t max_bytes = 0;
};

// Issues take PNG, JPEG and WebP photos of at most 10 MiB; submittals also PDF, each of at most
// submittal_max_bytes. Nothing for any other kind or type.
std::optional<GuestFileRule> guest_file_rule(std::string_view target_kind,
                                             std::string_view media_type,
                                             std::uint64_t submittal_max_bytes);

Function external_upload(Services& services);

}  // namespace norvane::server::functions
