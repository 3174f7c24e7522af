/*
 * Runs a background thread that claims due webhook deliveries in batches, posts each one and
 * records the outcome in the database. The loop in run repeats at once while batches come back
 * non-empty and otherwise sleeps for the period. Claiming, dropping and recording each use their
 * own transaction call, so no POST runs inside one of those callbacks.
 */
#include "app/webhook_dispatcher.hpp"

#include <iostream>

#include "app/http_client.hpp"
#include "app/settings.hpp"
#include "app/webhook_crypto.hpp"
#include "app/webhook_target.hpp"

namespace norvane::server {

namespace {

struct Delivery {
  std::string outbox_id, event_id, event_name, body, url, sealed;
  int attempts = 0;
  bool usable = false;
};

}  // namespace

// The thread starts inside the initializer list, so thread_ has to stay the last member: run uses
// the mutex and condition variable declared before it. The pool and settings are held by reference
// and must outlive this object.
WebhookDispatcher::WebhookDispatcher(db::Pool& pool, const WebhookSettings& settings, std::chrono::milliseconds period)
    : pool_(pool), settings_(settings), period_(period), thread_([this](std::stop_token stop) { run(stop); }) {}

// The stop request ends an idle wait at once, but a batch under way is finished first, because
// dispatch_due does not look at the stop token.
WebhookDispatcher::~WebhookDispatcher() {
  thread_.request_stop();
  if (thread_.joinable()) thread_.join();
}

void WebhookDispatcher::run(std::stop_token stop) {
  while (!stop.stop_requested()) {
    int sent = 0;
    try {
      // An exception leaves sent at 0, so the loop logs it and waits one period before trying
      // again.
      sent = dispatch_due();
    } catch (const std::exception& error) {
      if (stop.stop_requested()) return;
      std::clog << "webhook dispatch: " << error.what() << '\n';
    }
    if (sent > 0) continue;  // a full batch may have more behind it
    std::unique_lock lock(mutex_);
    // The predicate is constantly false, so only the timeout or a stop request ends the wait.
    wake_.wait_for(lock, stop, period_, [] { return false; });
  }
}

int WebhookDispatcher::dispatch_due() {
  std::vector<Delivery> due;
  pool_.with_owner_transaction([&](PGconn* c) {
    auto rows = db::exec(c,
                         "select outbox_id::text, event_id::text, event_name, body, attempts::text, url, "
                         "encode(secret_cipher, 'hex'), usable::text from public.claim_webhook_deliveries(20)");
    // The braces follow the field order of Delivery, not the column order: url is column 5 and
    // attempts column 4.
    for (int i = 0; i < rows.rows(); ++i)
      due.push_back({rows.text(i, 0), rows.text(i, 1), rows.text(i, 2), rows.text(i, 3), rows.text(i, 5),
                     rows.text(i, 6), std::stoi(rows.text(i, 4)), rows.text(i, 7) == "true"});
    return true;
  });
  for (const auto& delivery : due) {
    std::optional<long> status;
    std::string error;
    // A secret that does not open, for instance because the key setting changed, drops the
    // delivery just as an unusable row does.
    auto secret = delivery.usable ? open_webhook_secret(settings_.secret_key, delivery.sealed) : std::nullopt;
    if (!secret) {
      pool_.with_owner_transaction([&](PGconn* c) {
        db::exec(c, "select public.drop_webhook_delivery($1::uuid)", {delivery.outbox_id});
        return true;
      });
      continue;
    }
    auto target = check_webhook_target(delivery.url, settings_.allow_loopback);
    if (!target.target) {
      error = "address refused: " + target.error;
    } else {
      // The same string goes into the header and the signature; a receiver needs it unchanged to
      // recompute the HMAC.
      const std::string timestamp =
          std::to_string(std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count());
      PinnedPost post{target.target->url, target.target->host, target.target->address, target.target->port, {}, delivery.body};
      post.headers = {"Content-Type: application/json",
                      "User-Agent: Norvane-Webhooks/1",
                      "X-Norvane-Event: " + delivery.event_name,
                      "X-Norvane-Event-Id: " + delivery.event_id,
                      "X-Norvane-Delivery: " + delivery.outbox_id,
                      "X-Norvane-Timestamp: " + timestamp,
                      "X-Norvane-Signature: " + webhook_signature(*secret, timestamp, delivery.body)};
      auto answer = post_pinned(post);
      // Any HTTP answer counts as a status, even a 500; error is kept for requests that got none.
      // Exactly one of the two is therefore set when the outcome is recorded.
      if (answer.status > 0) status = answer.status;
      else error = answer.error.empty() ? "no answer" : answer.error;
    }
    pool_.with_owner_transaction([&](PGconn* c) {
      db::exec(c, "select public.record_webhook_delivery($1::uuid, $2::integer, $3)",
               {delivery.outbox_id, status ? std::optional(std::to_string(*status)) : std::nullopt,
                error.empty() ? std::nullopt : std::optional(error)});
      return true;
    });
  }
  // Counts claimed rows, including dropped and failed ones.
  return static_cast<int>(due.size());
}

}  // namespace norvane::server
