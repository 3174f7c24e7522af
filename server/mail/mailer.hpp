#pragma once
// Outgoing mail: by SMTP when configured, else one JSON file per mail in DIR/outbox.
#include <string>

#include "app/settings.hpp"

namespace norvane::server::mail {

struct Mail {
  std::string to;
  std::string subject;
  std::string text;
};

class Mailer {
 public:
  explicit Mailer(const Settings& settings) : settings_(settings) {}
  // Throws when the mail cannot be handed over.
  void send(const Mail& mail) const;

 private:
  void send_smtp(const Mail& mail) const;
  void write_outbox(const Mail& mail) const;
  const Settings& settings_;
};

// "Name <a@b>" → "a@b".
std::string address_of(const std::string& mailbox);

}  // namespace norvane::server::mail
