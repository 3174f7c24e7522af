/*
 * Delivers a mail over SMTP through libcurl or, when no smtp_url is set, as a JSON file in the
 * outbox folder. send() is the way in: it refuses line breaks in the headers, asks the limiter
 * about the recipient, and only then picks the route. Failures reach the caller as exceptions.
 */
#include "mail/mailer.hpp"

#include <curl/curl.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "app/runtime_files.hpp"
#include "auth/jwt.hpp"
#include "auth/rate_limiter.hpp"
#include "auth/secrets.hpp"

namespace norvane::server::mail {

// Turns "Name <box>" into "box"; text without such a pair comes back unchanged. The search for '>'
// starts at '<', so an earlier stray '>' does no harm.
std::string address_of(const std::string& mailbox) {
  auto open = mailbox.find('<');
  auto close = mailbox.find('>', open == std::string::npos ? 0 : open);
  if (open == std::string::npos || close == std::string::npos) return mailbox;
  return mailbox.substr(open + 1, close - open - 1);
}

// A line break in the recipient would end its header line and turn the rest into headers of their
// own.
static void refuse_header_breaks(const Mail& mail) {
  for (const auto* field : {&mail.to, &mail.subject})
    if (field->find_first_of("\r\n") != std::string::npos)
      throw std::invalid_argument("mail header holds a line break");
}

static auth::RateLimiter& recipient_limiter(const AuthLimits& limits) {
  // Static, so the whole process shares one limiter, built with the limits of the first call;
  // those of later calls are not read.
  static auth::RateLimiter limiter(
      {limits.mails_per_recipient, std::chrono::seconds(limits.window_seconds)});
  return limiter;
}

void Mailer::send(const Mail& mail) const {
  refuse_header_breaks(mail);
  // Counts by bare address, so another display name does not bring a new budget.
  if (auto wait = recipient_limiter(settings_.auth_limits).take(address_of(mail.to)))
    throw TooManyMails(*wait);
  if (settings_.smtp_url.empty())
    write_outbox(mail);
  else
    send_smtp(mail);
}

static std::string iso_now() {
  auto now = std::chrono::system_clock::now();
  std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&seconds));
  return text;
}

void Mailer::write_outbox(const Mail& mail) const {
  static std::atomic<unsigned> sequence{0};
  auto folder = settings_.data_dir / "outbox";
  std::filesystem::create_directories(folder);
  auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::system_clock::now().time_since_epoch())
                    .count();
  char name[64];
  // Thirteen padded digits of milliseconds make names sort by time; the sequence number tells
  // apart mails written in the same millisecond.
  std::snprintf(name, sizeof name, "%013lld-%06u.json", static_cast<long long>(millis),
                sequence++ % 1000000);
  nlohmann::json body{{"to", mail.to},
                      {"from", settings_.mail_from},
                      {"subject", mail.subject},
                      {"text", mail.text},
                      {"created_at", iso_now()}};
  // Mails carry sign-in links: owner-only, like the secrets.
  write_file_atomic(folder / name, body.dump(2) + "\n", 0600);
}

namespace {

struct Upload {
  std::string data;
  std::size_t sent = 0;
};

// Read callback for curl: hands out at most what fits the buffer and remembers the position. Once
// all is sent it returns 0, which curl takes as the end of the mail.
std::size_t read_upload(char* buffer, std::size_t size, std::size_t count, void* user) {
  auto* upload = static_cast<Upload*>(user);
  std::size_t n = std::min(size * count, upload->data.size() - upload->sent);
  std::memcpy(buffer, upload->data.data() + upload->sent, n);
  upload->sent += n;
  return n;
}

std::string encoded_word(const std::string& text) {
  return "=?UTF-8?B?" + [&] {
    // Standard base64 for MIME.
    std::string b64 = auth::base64url_encode(text);
    // Swaps the two characters in which the URL alphabet differs, then pads to a multiple of four:
    // six characters gain two '='.
    for (char& c : b64) c = c == '-' ? '+' : c == '_' ? '/' : c;
    while (b64.size() % 4) b64.push_back('=');
    return b64;
  }() + "?=";
}

}  // namespace

void Mailer::send_smtp(const Mail& mail) const {
  Upload upload;
  upload.data =
      "From: " + settings_.mail_from + "\r\nTo: " + mail.to +
      "\r\nSubject: " + encoded_word(mail.subject) + "\r\nMessage-ID: <" + auth::random_token() +
      "@norvane>\r\nMIME-Version: 1.0\r\n"
      "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n";
  // SMTP lines end in CRLF, so a lone '\n' gains a '\r' while an existing pair stays as it is:
  // "a\nb" becomes "a\r\nb".
  for (std::size_t i = 0; i < mail.text.size(); ++i) {
    if (mail.text[i] == '\n' && (i == 0 || mail.text[i - 1] != '\r')) upload.data += '\r';
    upload.data += mail.text[i];
  }
  upload.data += "\r\n";
  std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) throw std::runtime_error("mail: curl failed to initialise");
  // curl does not copy this list, so it must live until the transfer is over.
  curl_slist* recipients = curl_slist_append(nullptr, ("<" + address_of(mail.to) + ">").c_str());
  std::string from = "<" + address_of(settings_.mail_from) + ">";
  curl_easy_setopt(curl.get(), CURLOPT_URL, settings_.smtp_url.c_str());
  if (!settings_.smtp_user.empty()) {
    curl_easy_setopt(curl.get(), CURLOPT_USERNAME, settings_.smtp_user.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_PASSWORD, settings_.smtp_password.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
  }
  curl_easy_setopt(curl.get(), CURLOPT_MAIL_FROM, from.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_MAIL_RCPT, recipients);
  curl_easy_setopt(curl.get(), CURLOPT_READFUNCTION, read_upload);
  curl_easy_setopt(curl.get(), CURLOPT_READDATA, &upload);
  curl_easy_setopt(curl.get(), CURLOPT_UPLOAD, 1L);
  // Seconds for the whole transfer, so a stuck mail server cannot hold the caller for longer.
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 30L);
  CURLcode result = curl_easy_perform(curl.get());
  // Freed before the result is checked, so the throw below does not leak it.
  curl_slist_free_all(recipients);
  if (result != CURLE_OK)
    throw std::runtime_error(std::string("mail could not be sent: ") + curl_easy_strerror(result));
}

}  // namespace norvane::server::mail
