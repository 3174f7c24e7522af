#pragma once
// Checks of text that users choose and others read: addresses, names, mail lines.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace norvane::server::auth {

// Longest name, in characters, a user may give: it is shown in lists and mails.
inline constexpr std::size_t kMaxNameLength = 100;

// The code points of UTF-8 text, or nullopt when it is not valid UTF-8.
std::optional<std::size_t> code_point_count(std::string_view text);
// NUL and other control characters (C0, DEL, C1) and the bidirectional controls that make text
// read differently from how it is stored.
bool has_hidden_characters(std::string_view text);
// An address by the usual mailbox syntax: a dot-atom local part, an "@" and a domain of two or
// more labels; letters beyond ASCII (internationalised addresses) count as letters.
bool is_mailbox(std::string_view address);
// An address whose local part, or one of whose domain labels, mixes letters of different
// scripts the way look-alikes of other addresses do ("аdmin@example.com" with a Cyrillic "а"),
// by Unicode's restriction levels and mixed-script confusables.
bool mixes_scripts(std::string_view address);
// Text for one line of a mail: hidden characters become spaces, runs of spaces one, at most
// max_code_points; invalid UTF-8 gives the empty text.
std::string one_line(std::string_view text, std::size_t max_code_points);

}  // namespace norvane::server::auth
