/*
 * Turns batches of page error reports into rows of error_logs, one per fingerprint. The handler
 * checks and clips the body before it opens a transaction, so a malformed batch costs no database
 * work. One owner transaction then locks the caller's address hash, sums the last hour's events,
 * records the size of this batch and upserts its events. The limit check has to sit between the
 * lock and the insert, because error_ingest_events is both what it reads and what the batch adds
 * to.
 */
#include "functions/error_ingest.hpp"

#include "auth/secrets.hpp"
#include "db/pool.hpp"
#include "http/json_body.hpp"

namespace norvane::server::functions {

using nlohmann::json;

// Cuts at a UTF-8 boundary so a clipped text stays valid.
static std::string clipped(std::string text, std::size_t limit) {
  if (text.size() <= limit) return text;
  // The byte at end is the first one dropped. While it is a continuation byte (10xxxxxx) the cut
  // would split a character, so end moves back to that character's lead byte. With limit 4 and two
  // 3-byte characters, byte 4 is a continuation and byte 3 a lead, so 3 bytes stay.
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

std::string error_fingerprint(const std::string& message, const std::string& stack) {
  // A stack without a newline gives npos, and substr then takes it whole. The limits match those
  // in parse_error_batch, so raw and already clipped texts give the same hash.
  return auth::sha256_hex(clipped(message, 1000) + "|" +
                          clipped(stack.substr(0, stack.find('\n')), 4000));
}

std::variant<ErrorBatch, std::string> parse_error_batch(const json& body) {
  if (!body.is_object()) return std::string("body must be a JSON object");
  // Three outcomes: an absent or null field reads as empty text, a field of another type as
  // nullopt, and a string as itself. Callers can so treat a missing optional field as fine and
  // still refuse a number.
  auto text = [](const json& object, const char* key) -> std::optional<std::string> {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::string{};
    if (!it->is_string()) return std::nullopt;
    return it->get<std::string>();
  };
  ErrorBatch batch;
  auto session = text(body, "session_id");
  auto bundle = text(body, "bundle_hash");
  // size() counts bytes, so a session id in a multi-byte script reaches the limit with fewer than
  // 100 characters.
  if (!session || session->empty() || session->size() > 100)
    return std::string("session_id must be text of 1 to 100 characters");
  if (!bundle || bundle->size() > 100)
    return std::string("bundle_hash must be text of at most 100 characters");
  batch.session_id = *session;
  batch.bundle_hash = bundle->empty() ? "dev" : *bundle;
  auto events = body.find("events");
  if (events == body.end() || !events->is_array() || events->empty())
    return std::string("events must hold 1 to 10 events");
  if (events->size() > kMaxEventsPerBatch) return std::string("events must hold 1 to 10 events");
  // A batch is taken whole or not at all: the first bad event returns its error and drops those
  // parsed before it.
  for (const auto& event : *events) {
    if (!event.is_object()) return std::string("every event must be an object");
    auto message = text(event, "message"), stack = text(event, "stack"), url = text(event, "url"),
         route = text(event, "route"), level = text(event, "level");
    if (!message || message->empty()) return std::string("every event needs a message");
    if (!stack || !url || !route || !level) return std::string("event fields must be text");
    // An absent, null or empty level passes too, and the event is stored as "error" in either
    // case.
    if (*level != "error" && !level->empty()) return std::string("level must be \"error\"");
    ErrorEvent parsed{clipped(*message, 1000),
                      clipped(*stack, 4000),
                      clipped(*url, 1000),
                      clipped(*route, 300),
                      "error",
                      {}};
    parsed.fingerprint = error_fingerprint(parsed.message, parsed.stack);
    batch.events.push_back(std::move(parsed));
  }
  return batch;
}

Function error_ingest(Services& services) {
  auto& pool = services.pool;
  // The handler keeps references to the pool and the secret, so services must outlive the returned
  // Function.
  const auto& secret = services.settings.keys.jwt_secret;
  return {
      "error-ingest",
      [&pool, &secret](const http::Request& request, const auth::Caller& caller) -> http::Response {
        if (request.method != "POST") return function_error(405, "method_not_allowed", "Use POST");
        auto body = http::parse_client_json(request.body);
        auto parsed = parse_error_batch(body);
        if (auto* error = std::get_if<std::string>(&parsed))
          return function_error(400, "invalid_batch", *error);
        auto& batch = std::get<ErrorBatch>(parsed);
        // Keyed, so stored hashes do not give the addresses back.
        auto address_hash = auth::sha256_hex(secret + "|" + request.remote_address);
        http::Response response;
        pool.with_owner_transaction([&](PGconn* c) {
          // The lock lasts until the transaction ends. Without it, two batches from one address
          // could both read the old count and both pass the limit.
          db::exec(c, "select pg_advisory_xact_lock(hashtext('error-ingest:' || $1))",
                   {address_hash});
          // One scan serves both limits: the where clause takes rows matching either key and the
          // filters split the sums. A sum over no rows is null, so coalesce supplies the 0 that
          // stoll needs.
          auto counts = db::exec(
              c,
              "select coalesce(sum(events) filter (where session_id = $1), 0), "
              "coalesce(sum(events) filter (where address_hash = $2), 0) "
              "from public.error_ingest_events where (session_id = $1 or address_hash = $2) "
              "and created_at > now() - interval '1 hour'",
              {batch.session_id, address_hash});
          auto incoming = static_cast<long long>(batch.events.size());
          // The incoming events count towards the limit: with 55 in the last hour a batch of 5
          // reaches 60 and passes, while one of 6 makes 61 and is refused.
          if (std::stoll(counts.text(0, 0)) + incoming > kSessionEventsPerHour ||
              std::stoll(counts.text(0, 1)) + incoming > kAddressEventsPerHour) {
            response =
                function_error(429, "rate_limited", "Too many error reports; try again later");
            return false;
          }
          // Stores the number of events, not of requests, since the limits sum this column.
          db::exec(c,
                   "insert into public.error_ingest_events (session_id, address_hash, events) "
                   "values ($1, $2, $3::integer)",
                   {batch.session_id, address_hash, std::to_string(incoming)});
          // One row per fingerprint: the latest sighting's details, the count of all.
          for (const auto& event : batch.events)
            db::exec(
                c,
                "insert into public.error_logs (user_id, bundle_hash, fingerprint, level, message, "
                "stack, url, route) "
                "values ($1::uuid, $2, $3, $4, $5, nullif($6, ''), nullif($7, ''), nullif($8, '')) "
                "on conflict (fingerprint) do update set count = error_logs.count + 1, "
                "last_seen = now(), user_id = coalesce(excluded.user_id, error_logs.user_id), "
                "bundle_hash = excluded.bundle_hash, level = excluded.level, "
                "message = excluded.message, stack = excluded.stack, url = excluded.url, "
                "route = excluded.route",
                {caller.authenticated() ? std::optional<std::string>(caller.user_id) : std::nullopt,
                 batch.bundle_hash, event.fingerprint, event.level, event.message, event.stack,
                 event.url, event.route});
          // Counts events, not rows: two events with one fingerprint give accepted 2 though they
          // share a row.
          response = http::json_response(200, json{{"accepted", batch.events.size()}}.dump());
          return true;
        });
        return response;
      },
      64u << 10};
}

}  // namespace norvane::server::functions
