/*
 * Translates between the frames on the wire and one Message shape that is the same for both
 * protocol versions. Both JSON layouts are decoded through the same checks, and binary pushes have
 * their own decoder that fills the same fields. Encoding for 2.0.0 first tries the binary
 * broadcast form and falls back to text, unless the message holds raw bytes. Whatever cannot be
 * decoded or encoded throws FrameError, while the peek at an oversized frame simply leaves unset
 * what it cannot read.
 */
#include "realtime/frame.hpp"

#include <cstdint>
#include <regex>
#include "http/json_body.hpp"

namespace norvane::server::realtime {
namespace {

using nlohmann::json;

// Decoding accepts only the first kind and encoding writes only the second, so a binary frame
// encoded here cannot be fed back into decode_frame.
constexpr std::uint8_t kUserBroadcastPush = 3;
constexpr std::uint8_t kUserBroadcast = 4;
constexpr std::uint8_t kBinaryEncoding = 0;
constexpr std::uint8_t kJsonEncoding = 1;
// Each length travels in one unsigned byte. A length of 256 would be written as 0, and the reader
// would split the fields in the wrong places.
constexpr std::size_t kMaxHeaderField = 255;

// An integer ref is turned into decimal text so that a Message has one form for it; a client that
// sent 2 therefore gets "2" back.
std::optional<std::string> optional_ref(const json& value, const char* what) {
  if (value.is_null()) return std::nullopt;
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number_integer()) return std::to_string(value.get<long long>());
  throw FrameError(std::string(what) + " must be a string or null");
}

json ref_json(const std::optional<std::string>& ref) { return ref ? json(*ref) : json(nullptr); }

// Invalid UTF-8 is replaced instead of making dump() throw. It can get this far because topic and
// event of a binary push are copied without a check of their encoding.
std::string dump(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

json parse_json(std::string_view text) {
  json parsed = http::parse_client_json(text);
  if (parsed.is_discarded()) throw FrameError("frame is not valid JSON");
  return parsed;
}

Message from_parts(const json& join_ref, const json& ref, const json& topic, const json& event,
                   const json& payload) {
  // A topic or event missing from a 1.0.0 object arrives as null and is refused here as well.
  if (!topic.is_string() || !event.is_string()) throw FrameError("topic and event must be strings");
  Message message;
  message.join_ref = optional_ref(join_ref, "join_ref");
  message.ref = optional_ref(ref, "ref");
  message.topic = topic.get<std::string>();
  message.event = event.get<std::string>();
  // Only null is replaced by an empty object. Other types pass through, which is why the encoding
  // side asks is_object() before it looks up keys.
  message.payload = payload.is_null() ? json::object() : payload;
  return message;
}

// Seven header bytes hold the kind, five lengths and the payload encoding; then come join_ref,
// ref, topic, event, metadata and the body without a length of its own. With lengths 1, 1, 13, 6
// and 10 the fields take 31 bytes, so the body starts at 38 and runs to the end.
Message decode_binary_push(std::string_view data) {
  constexpr std::size_t kHeader = 7;
  if (data.size() < kHeader) throw FrameError("binary frame too short");
  // The cast matters where char is signed: a length byte of 200 would otherwise turn negative and
  // become a huge size.
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(data[i]); };
  if (byte(0) != kUserBroadcastPush) throw FrameError("unsupported binary frame kind");
  const std::size_t lengths[5] = {byte(1), byte(2), byte(3), byte(4), byte(5)};
  const std::uint8_t encoding = byte(6);
  std::size_t offset = kHeader;
  std::string_view parts[5];
  for (int i = 0; i < 5; ++i) {
    // Offset never passes the end, because each field is checked before it is added, so the
    // unsigned subtraction cannot wrap. A 9-byte frame that claims a 5-byte join_ref has 2 bytes
    // left and is refused.
    if (data.size() - offset < lengths[i]) throw FrameError("binary frame truncated");
    parts[i] = data.substr(offset, lengths[i]);
    offset += lengths[i];
  }
  const std::string_view body = data.substr(offset);

  Message message;
  if (!parts[0].empty()) message.join_ref = std::string(parts[0]);
  if (!parts[1].empty()) message.ref = std::string(parts[1]);
  message.topic = std::string(parts[2]);
  message.event = "broadcast";
  json payload = json::object();
  if (!parts[4].empty()) {
    // Metadata that is valid JSON but not an object is dropped, while invalid JSON refuses the
    // whole frame.
    json metadata = parse_json(parts[4]);
    if (metadata.is_object()) payload.update(metadata);
  }
  // Set after the metadata is merged, so that keys of the same name in the metadata cannot replace
  // the frame's own type, event or payload.
  payload["type"] = "broadcast";
  payload["event"] = std::string(parts[3]);
  if (encoding == kJsonEncoding) {
    payload["payload"] = parse_json(body);
  } else if (encoding == kBinaryEncoding) {
    payload["payload"] = json::binary(json::binary_t::container_type(body.begin(), body.end()));
  } else {
    throw FrameError("unknown broadcast payload encoding");
  }
  message.payload = std::move(payload);
  return message;
}

// A user broadcast as kind 4: kind, topic, event and metadata lengths, encoding, then the
// fields and the payload. Keys beside type, event and payload reach the client's `meta`; a
// JSON broadcast that has such keys stays a text frame, where the client sees them as sent.
std::optional<std::string> encode_user_broadcast(const Message& message) {
  // An empty result means that this message has no binary form, not that it is faulty;
  // encode_frame then decides between text and an error.
  const json& payload = message.payload;
  if (message.event != "broadcast" || !payload.is_object()) return std::nullopt;
  const auto event = payload.find("event");
  if (event == payload.end() || !event->is_string()) return std::nullopt;
  const std::string& user_event = event->get_ref<const std::string&>();
  const auto user_payload = payload.find("payload");
  const bool bytes = user_payload != payload.end() && user_payload->is_binary();
  json extra = json::object();
  for (const auto& [key, value] : payload.items()) {
    if (key != "type" && key != "event" && key != "payload") extra[key] = value;
  }
  if (!bytes && !extra.empty()) return std::nullopt;
  // No extra keys means zero metadata bytes, not an empty JSON object.
  const std::string metadata = extra.empty() ? std::string() : dump(extra);
  if (message.topic.size() > kMaxHeaderField || user_event.size() > kMaxHeaderField ||
      metadata.size() > kMaxHeaderField) {
    return std::nullopt;
  }
  std::string frame;
  // The header is five bytes, without the ref lengths a push has. A topic of 10 bytes and an event
  // of 2 with a JSON payload give 4, 10, 2, 0, 1, and the topic starts at offset 5.
  frame.push_back(static_cast<char>(kUserBroadcast));
  frame.push_back(static_cast<char>(message.topic.size()));
  frame.push_back(static_cast<char>(user_event.size()));
  frame.push_back(static_cast<char>(metadata.size()));
  frame.push_back(static_cast<char>(bytes ? kBinaryEncoding : kJsonEncoding));
  frame += message.topic;
  frame += user_event;
  frame += metadata;
  if (bytes) {
    const auto& data = user_payload->get_binary();
    frame.append(data.begin(), data.end());
  } else {
    frame += dump(user_payload == payload.end() ? json::object() : *user_payload);
  }
  return frame;
}

// A JSON null takes the branch of the pattern without a group, so the ref stays unset, while an
// empty string in quotes gives a ref that is set but empty.
std::optional<std::string> capture(const std::smatch& match, std::size_t quoted_group) {
  if (!match[quoted_group].matched) return std::nullopt;
  return match[quoted_group].str();
}

}  // namespace

std::optional<ProtocolVersion> parse_protocol_version(std::string_view vsn) {
  if (vsn.empty() || vsn == "1.0.0") return ProtocolVersion::v1;
  if (vsn == "2.0.0") return ProtocolVersion::v2;
  return std::nullopt;
}

Message decode_frame(ProtocolVersion version, const Frame& frame) {
  if (frame.binary) {
    if (version != ProtocolVersion::v2) throw FrameError("binary frames need protocol 2.0.0");
    return decode_binary_push(frame.data);
  }
  const json parsed = parse_json(frame.data);
  if (version == ProtocolVersion::v2) {
    if (!parsed.is_array() || parsed.size() != 5)
      throw FrameError("frame must be a 5-element array");
    return from_parts(parsed[0], parsed[1], parsed[2], parsed[3], parsed[4]);
  }
  if (!parsed.is_object()) throw FrameError("frame must be an object");
  // Indexing a const json needs an existing key, hence the contains() check. Missing fields become
  // null, which from_parts accepts for refs and payload but not for topic and event.
  const auto field = [&](const char* key) { return parsed.contains(key) ? parsed[key] : json(); };
  return from_parts(field("join_ref"), field("ref"), field("topic"), field("event"),
                    field("payload"));
}

bool carries_bytes(const Message& message) {
  if (!message.payload.is_object()) return false;
  const auto user_payload = message.payload.find("payload");
  return user_payload != message.payload.end() && user_payload->is_binary();
}

Frame encode_frame(ProtocolVersion version, const Message& message) {
  if (version == ProtocolVersion::v2) {
    if (auto binary = encode_user_broadcast(message)) return {true, std::move(*binary)};
    // Must come before dump(), which would write the bytes out as a JSON object instead of
    // failing.
    if (carries_bytes(message)) throw FrameError("raw bytes need a binary frame that fits");
    return {false, dump(json::array({ref_json(message.join_ref), ref_json(message.ref),
                                     message.topic, message.event, message.payload}))};
  }
  if (carries_bytes(message)) throw FrameError("raw bytes need protocol 2.0.0");
  return {false, dump(json{{"join_ref", ref_json(message.join_ref)},
                           {"ref", ref_json(message.ref)},
                           {"topic", message.topic},
                           {"event", message.event},
                           {"payload", message.payload}})};
}

FrameRefs peek_frame_refs(bool binary, std::string_view head, std::string_view tail) {
  FrameRefs refs;
  if (binary) {
    if (head.size() < 7 || static_cast<std::uint8_t>(head[0]) != kUserBroadcastPush) return refs;
    const std::size_t join_len = static_cast<std::uint8_t>(head[1]);
    const std::size_t ref_len = static_cast<std::uint8_t>(head[2]);
    const std::size_t topic_len = static_cast<std::uint8_t>(head[3]);
    // The head must hold all three fields in full, else nothing is returned rather than a cut
    // topic. Event and metadata lengths are not needed, since those fields come later.
    if (head.size() < 7 + join_len + ref_len + topic_len) return refs;
    if (join_len) refs.join_ref = std::string(head.substr(7, join_len));
    if (ref_len) refs.ref = std::string(head.substr(7 + join_len, ref_len));
    refs.topic = std::string(head.substr(7 + join_len + ref_len, topic_len));
    return refs;
  }
  // Strings with a backslash do not match, because their escapes would have to be decoded first.
  // The patterns are static so that they are compiled once.
  static const std::regex array_head(
      R"re(^\s*\[\s*(?:null|"([^"\\]*)")\s*,\s*(?:null|"([^"\\]*)")\s*,\s*"([^"\\]*)")re");
  static const std::regex object_topic(R"re("topic"\s*:\s*"([^"\\]*)")re");
  static const std::regex object_ref(R"re("ref"\s*:\s*"([^"\\]*)")re");
  static const std::regex object_join_ref(R"re("join_ref"\s*:\s*"([^"\\]*)")re");
  const std::string head_text(head);
  const std::string tail_text(tail);
  std::smatch match;
  if (std::regex_search(head_text, match, array_head)) {
    refs.join_ref = capture(match, 1);
    refs.ref = capture(match, 2);
    refs.topic = capture(match, 3);
    return refs;
  }
  if (std::regex_search(head_text, match, object_topic)) refs.topic = capture(match, 1);
  // "join_ref" also contains "ref": match the longer key first and cut it out.
  std::string rest = tail_text;
  if (std::regex_search(rest, match, object_join_ref)) {
    refs.join_ref = capture(match, 1);
    // The match points into rest, so the ref is captured first and both pieces are copied before
    // the assignment replaces the string.
    rest = std::string(match.prefix()) + std::string(match.suffix());
  }
  if (std::regex_search(rest, match, object_ref)) refs.ref = capture(match, 1);
  return refs;
}

}  // namespace norvane::server::realtime
