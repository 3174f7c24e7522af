/*
 * Checks decoding, encoding and the peek at oversized frames against frames built byte by byte, so
 * the expected layout is written down here independently of the encoder. Pushes are assembled by a
 * helper that mirrors the client's header, and broadcasts to clients are compared with exact
 * bytes. Text frames are parsed again before they are compared, so spacing and key order do not
 * matter. The refusals are a table in which each case breaks one rule.
 */
#include "realtime/frame.hpp"

#include <gtest/gtest.h>

namespace norvane::server::realtime {
namespace {

using nlohmann::json;

// Bytes are listed as integers because zero bytes and values above 127 are awkward in a string
// literal, where a zero would also end the text.
std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

// The client's user-broadcast push: kind 3, lengths of join_ref, ref, topic, event, metadata,
// the payload encoding, then the strings and the payload.
std::string broadcast_push(const std::string& join_ref, const std::string& ref,
                           const std::string& topic, const std::string& event,
                           const std::string& metadata, int encoding, const std::string& body) {
  // Each length is narrowed to one byte, so a field passed in here must stay within 255 bytes.
  return bytes({3, static_cast<int>(join_ref.size()), static_cast<int>(ref.size()),
                static_cast<int>(topic.size()), static_cast<int>(event.size()),
                static_cast<int>(metadata.size()), encoding}) +
         join_ref + ref + topic + event + metadata + body;
}

TEST(Frame, DecodesTextFramesOfBothVersions) {
  const Message v1 = decode_frame(
      ProtocolVersion::v1,
      {false,
       R"({"topic":"realtime:a","event":"phx_join","payload":{"x":1},"ref":"2","join_ref":"2"})"});
  const Message v2 =
      decode_frame(ProtocolVersion::v2, {false, R"(["2","2","realtime:a","phx_join",{"x":1}])"});
  // Both versions carry the same content in a different layout, so one set of expectations has to
  // hold for both.
  for (const Message& message : {v1, v2}) {
    EXPECT_EQ(message.join_ref, "2");
    EXPECT_EQ(message.ref, "2");
    EXPECT_EQ(message.topic, "realtime:a");
    EXPECT_EQ(message.event, "phx_join");
    EXPECT_EQ(message.payload, json({{"x", 1}}));
  }
  const Message heartbeat =
      decode_frame(ProtocolVersion::v2, {false, R"([null,"7","phoenix","heartbeat",{}])"});
  // The null in first place must leave join_ref unset, not turn it into an empty string or the
  // text null.
  EXPECT_FALSE(heartbeat.join_ref);
  EXPECT_EQ(heartbeat.ref, "7");
}

TEST(Frame, DecodesBinaryBroadcastPush) {
  const Message parsed =
      decode_frame(ProtocolVersion::v2, {true, broadcast_push("1", "3", "realtime:room", "cursor",
                                                              R"({"id":"m"})", 1, R"({"x":5})")});
  EXPECT_EQ(parsed.join_ref, "1");
  EXPECT_EQ(parsed.ref, "3");
  EXPECT_EQ(parsed.topic, "realtime:room");
  EXPECT_EQ(parsed.event, "broadcast");
  // The metadata's id ends up beside type, event and payload, and the body is parsed because the
  // encoding byte is 1.
  EXPECT_EQ(
      parsed.payload,
      json({{"type", "broadcast"}, {"event", "cursor"}, {"id", "m"}, {"payload", {{"x", 5}}}}));
}

TEST(Frame, DecodesRawBytePushAsBinaryPayload) {
  // A zero byte, bytes that are not valid UTF-8 and an opening brace: the body only survives
  // unchanged if nothing treats it as text or JSON. The empty refs and metadata also cover fields
  // of length zero.
  const std::string raw = bytes({0, 1, 0xff, '{', 0x80});
  const Message parsed = decode_frame(
      ProtocolVersion::v2, {true, broadcast_push("", "", "realtime:room", "blob", "", 0, raw)});
  ASSERT_TRUE(carries_bytes(parsed));
  const auto& data = parsed.payload["payload"].get_binary();
  EXPECT_EQ(std::string(data.begin(), data.end()), raw);
  EXPECT_EQ(parsed.payload["event"], "blob");
}

Message user_broadcast(std::string topic, json payload) {
  Message message;
  message.topic = std::move(topic);
  message.event = "broadcast";
  message.payload = std::move(payload);
  return message;
}

json raw_payload(const std::string& raw) {
  return json::binary(json::binary_t::container_type(raw.begin(), raw.end()));
}

// The client's kind 4: kind, topic, event and metadata lengths, encoding, the strings, payload.
TEST(Frame, EncodesUserBroadcastsAsTheClientReadsThem) {
  const std::string raw = bytes({0, 0xfe, 7});
  const Frame binary = encode_frame(
      ProtocolVersion::v2,
      user_broadcast("realtime:r", {{"type", "broadcast"}, {"event", "ev"}, {"payload", raw_payload(raw)}}));
  EXPECT_TRUE(binary.binary);
  // Kind 4, a topic of 10 bytes, an event of 2, no metadata, and encoding 0 for raw bytes. Below,
  // the JSON payload changes only the last header byte to 1.
  EXPECT_EQ(binary.data, bytes({4, 10, 2, 0, 0}) + "realtime:rev" + raw);

  const Frame json_frame = encode_frame(
      ProtocolVersion::v2,
      user_broadcast("realtime:r", {{"type", "broadcast"}, {"event", "ev"}, {"payload", {{"n", 1}}}}));
  EXPECT_TRUE(json_frame.binary);
  EXPECT_EQ(json_frame.data, bytes({4, 10, 2, 0, 1}) + "realtime:rev" + R"({"n":1})");

  const Frame with_meta = encode_frame(
      ProtocolVersion::v2, user_broadcast("realtime:r", {{"type", "broadcast"},
                                                         {"event", "ev"},
                                                         {"id", "m"},
                                                         {"payload", raw_payload(raw)}}));
  // The metadata length is 10, the size of the id object as text. The type key is not part of it,
  // although the payload holds one.
  EXPECT_EQ(with_meta.data, bytes({4, 10, 2, 10, 0}) + "realtime:rev" + R"({"id":"m"})" + raw);
}

TEST(Frame, KeepsTextFramesForJsonBroadcastsTheBinaryHeaderCannotHold) {
  // The first payload has a key beside the usual three, and the second an event name one byte over
  // the limit of 255. Neither holds raw bytes, so text remains possible.
  const json extra_keys = {{"type", "broadcast"}, {"event", "ev"}, {"id", "m"}, {"payload", 1}};
  const json long_event = {{"type", "broadcast"}, {"event", std::string(256, 'e')}, {"payload", 1}};
  for (const json& payload : {extra_keys, long_event}) {
    const Frame frame = encode_frame(ProtocolVersion::v2, user_broadcast("realtime:r", payload));
    EXPECT_FALSE(frame.binary);
    // Element 4 of the array is the payload, which has to arrive with its extra key or long event
    // intact.
    EXPECT_EQ(json::parse(frame.data)[4], payload);
  }
}

TEST(Frame, RefusesToEncodeRawBytesWhereTheyCannotTravel) {
  const json payload = {{"type", "broadcast"}, {"event", "ev"}, {"payload", raw_payload("ab")}};
  EXPECT_THROW(encode_frame(ProtocolVersion::v1, user_broadcast("realtime:r", payload)), FrameError);
  // The 256-byte topic rules out the binary form, and text is no way out for raw bytes, so the
  // encoder must throw rather than fall back.
  EXPECT_THROW(encode_frame(ProtocolVersion::v2, user_broadcast(std::string(256, 't'), payload)),
               FrameError);
}

TEST(Frame, RefusesMalformedFrames) {
  struct Case {
    const char* what;
    ProtocolVersion version;
    Frame frame;
  };
  // The binary cases are complete apart from the one thing they test. The truncated frame claims a
  // join_ref of 5 bytes but has only 2 after the header, the unknown kind has all 7 header bytes,
  // and the bad encoding is 9 where only 0 and 1 are known.
  const Case cases[] = {
      {"not json", ProtocolVersion::v2, {false, "[1,2"}},
      {"v2 object", ProtocolVersion::v2, {false, R"({"topic":"a","event":"b"})"}},
      {"v2 short array", ProtocolVersion::v2, {false, R"([null,null,"a","b"])"}},
      {"v1 array", ProtocolVersion::v1, {false, R"([null,null,"a","b",{}])"}},
      {"topic not string", ProtocolVersion::v2, {false, R"([null,null,5,"b",{}])"}},
      {"ref object", ProtocolVersion::v2, {false, R"([null,{},"a","b",{}])"}},
      {"binary on v1", ProtocolVersion::v1, {true, broadcast_push("", "", "t", "e", "", 1, "{}")}},
      {"binary truncated", ProtocolVersion::v2, {true, bytes({3, 5, 0, 1, 1, 0, 1}) + "ab"}},
      {"binary header short", ProtocolVersion::v2, {true, bytes({3, 0, 0})}},
      {"binary unknown kind", ProtocolVersion::v2, {true, bytes({4, 0, 0, 0, 0, 0, 1})}},
      {"binary bad encoding",
       ProtocolVersion::v2,
       {true, broadcast_push("", "", "t", "e", "", 9, "")}},
      {"binary bad json",
       ProtocolVersion::v2,
       {true, broadcast_push("", "", "t", "e", "", 1, "{")}},
  };
  for (const Case& c : cases) {
    EXPECT_THROW(decode_frame(c.version, c.frame), FrameError) << c.what;
  }
}

TEST(Frame, EncodesTextFramesOfBothVersions) {
  Message reply;
  reply.join_ref = "1";
  reply.ref = "1";
  reply.topic = "realtime:room";
  reply.event = "phx_reply";
  reply.payload = {{"status", "ok"}, {"response", json::object()}};
  const Frame v2 = encode_frame(ProtocolVersion::v2, reply);
  EXPECT_FALSE(v2.binary);
  EXPECT_EQ(json::parse(v2.data),
            json::parse(R"(["1","1","realtime:room","phx_reply",{"status":"ok","response":{}}])"));
  const Frame v1 = encode_frame(ProtocolVersion::v1, reply);
  EXPECT_EQ(json::parse(v1.data), json::parse(R"({"join_ref":"1","ref":"1","topic":"realtime:room",
      "event":"phx_reply","payload":{"status":"ok","response":{}}})"));
  // A text frame goes both ways, so decoding it must give the same payload again.
  EXPECT_EQ(decode_frame(ProtocolVersion::v1, v1).payload, reply.payload);
}

TEST(Frame, PeeksRefsOfFramesTooLargeToParse) {
  struct Case {
    const char* what;
    bool binary;
    std::string head, tail;
    std::optional<std::string> join_ref, ref, topic;
  };
  // Each head breaks off inside the frame, as for one too large to keep. The heartbeat has spaces
  // around its ref and a null join_ref that must stay unset. In the 1.0.0 object the topic comes
  // from the head and both refs from the tail, with ref written first. The binary head is cut in
  // the body, after the three fields that are read. Garbage must give three unset values, not an
  // exception.
  const Case cases[] = {
      {"v2 array", false, R"(["4","9","realtime:big","broadcast",{"payload":"xxxx)", "", "4", "9",
       "realtime:big"},
      {"v2 heartbeat", false, R"([null, "3" ,"phoenix","heartbeat")", "", std::nullopt, "3",
       "phoenix"},
      {"v1 object", false, R"({"topic":"realtime:big","event":"broadcast","payload":{"a":"xx)",
       R"(xxxx"}},"ref":"12","join_ref":"4"})", "4", "12", "realtime:big"},
      {"binary", true, broadcast_push("4", "9", "realtime:b", "e", "", 1, "{\"a\":"), "", "4", "9",
       "realtime:b"},
      {"garbage", false, "zzzz", "zzzz", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const FrameRefs refs = peek_frame_refs(c.binary, c.head, c.tail);
    EXPECT_EQ(refs.join_ref, c.join_ref) << c.what;
    EXPECT_EQ(refs.ref, c.ref) << c.what;
    EXPECT_EQ(refs.topic, c.topic) << c.what;
  }
}

TEST(Frame, ParsesProtocolVersions) {
  // An absent parameter arrives as an empty string and has to select a version, unlike an unknown
  // one, which gives no value.
  EXPECT_EQ(parse_protocol_version(""), ProtocolVersion::v1);
  EXPECT_EQ(parse_protocol_version("1.0.0"), ProtocolVersion::v1);
  EXPECT_EQ(parse_protocol_version("2.0.0"), ProtocolVersion::v2);
  EXPECT_FALSE(parse_protocol_version("3.0.0"));
}

}  // namespace
}  // namespace norvane::server::realtime
