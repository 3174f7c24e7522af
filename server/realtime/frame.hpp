#pragma once
// Phoenix channel frames as the hosted-backend client speaks them: protocol 1.0.0 sends JSON
// objects, 2.0.0 sends JSON arrays [join_ref, ref, topic, event, payload] and pushes user
// broadcasts as binary frames (kind 3). Answers go out as text frames; user broadcasts reach
// 2.0.0 clients as binary frames (kind 4), the only form that carries raw-byte payloads.
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace norvane::server::realtime {

enum class ProtocolVersion { v1, v2 };

// The `vsn` query parameter; an absent one means 1.0.0, an unknown one is refused.
std::optional<ProtocolVersion> parse_protocol_version(std::string_view vsn);

// A broadcast's raw-byte user payload is held as a JSON binary value at payload["payload"].
struct Message {
  std::optional<std::string> join_ref;
  std::optional<std::string> ref;
  std::string topic;
  std::string event;
  nlohmann::json payload = nlohmann::json::object();
};

struct Frame {
  bool binary = false;
  std::string data;
};

struct FrameError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Throws FrameError for anything that is not a well-formed frame of that version.
Message decode_frame(ProtocolVersion version, const Frame& frame);

// Throws FrameError when the version cannot carry the message: raw bytes in 1.0.0, or raw
// bytes whose topic, event or metadata do not fit the binary header's one-byte lengths.
Frame encode_frame(ProtocolVersion version, const Message& message);

bool carries_bytes(const Message& message);

// What can be read from the start and end of a frame too large to parse, so that the refusal
// reaches the right push: a 2.0.0 array or binary frame names its refs first, a 1.0.0 object
// names them last.
struct FrameRefs {
  std::optional<std::string> join_ref;
  std::optional<std::string> ref;
  std::optional<std::string> topic;
};
FrameRefs peek_frame_refs(bool binary, std::string_view head, std::string_view tail);

}  // namespace norvane::server::realtime
