#pragma once
// Outgoing mail: by SMTP when configured, else one JSON file per mail in DIR/outbox.
#include <stdexcept>
#include <string>

#include "app/settings.hpp"

namespace norvane::server::mail {

struct Mail {
  std::string to;
  std::string subject;
  std::string text;
};

// A recipient who got as many mails as the window allows; retry_after is in seconds.
struct TooManyMails : std::runtime_error {
  explicit TooManyMails(long long retry_after_)
      : std::runtime_error("too many mails to one address"), retry_after(retry_after_) {}
  long long retry_after;
};

class Mailer {
 public:
  explicit Mailer(const Settings& settings) : settings_(settings) {}
  // Throws when the mail cannot be handed over, TooManyMails past the recipient's limit (one
  // count per process, whichever mailer sends).
  void send(const Mail& mail) const;

 private:
  void send_smtp(const Mail& mail) const;
  void write_outbox(const Mail& mail) const;
  const Settings& settings_;
};

// "Name <a@b>" → "a@b".
std::string address_of(const std::string& mailbox);

}  // namespace norvane::server::mail
