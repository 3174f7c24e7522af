/*
 * Feeds whole bodies to MultipartReader in chunks of a fixed size and compares the parts that come
 * out. Good input must give the same parts at each chunk size, and malformed input must throw
 * MultipartError from either feed() or finish(). The boundary lookup in content types is tested
 * apart from the reader.
 */
#include "storage/multipart.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace norvane::server::storage {
namespace {

struct Collected {
  std::string name;
  bool is_file;
  std::string content_type;
  std::string body;
};

// Relies on the reader's order of calls: begin adds an entry and data appends to the latest one.
// finish() runs in here too, so a body that is cut short throws out of this function.
std::vector<Collected> read_in_chunks(const std::string& boundary, const std::string& body,
                                      std::size_t chunk) {
  std::vector<Collected> parts;
  MultipartReader reader(boundary,
                         {[&](const MultipartPart& part) {
                            auto type = part.headers.find("content-type");
                            parts.push_back({part.field_name, part.is_file,
                                             type == part.headers.end() ? "" : type->second, ""});
                          },
                          [&](std::string_view data) { parts.back().body += data; }, [] {}});
  // The temporary string from substr() lives until feed() returns, which is enough because the
  // reader copies the chunk into its own buffer.
  for (std::size_t i = 0; i < body.size(); i += chunk) reader.feed(body.substr(i, chunk));
  reader.finish();
  return parts;
}

// The shape the official client sends: a cacheControl field, then the file under an empty name.
const std::string kBoundary = "----formdata-undici-0123";
// Holds near misses of the real delimiter, which is a line break and six dashes before "formdata":
// one line break is followed by two dashes and one by four. The blank line checks that "\r\n\r\n"
// means nothing inside part data.
const std::string kFile = "%PDF-1.7\r\n--not-a-boundary\r\n\r\n----formdata-undici-012\r\nend";
// Built from the two constants above, which are initialized first because they stand earlier in
// this file.
const std::string kBody =
    "--" + kBoundary +
    "\r\nContent-Disposition: form-data; name=\"cacheControl\"\r\n\r\n3600\r\n"
    "--" +
    kBoundary +
    "\r\nContent-Disposition: form-data; name=\"\"; filename=\"blob\"\r\n"
    "Content-Type: application/pdf\r\n\r\n" +
    kFile + "\r\n--" + kBoundary + "--\r\n";

TEST(Multipart, ReadsFieldsAndFilesWhateverTheChunking) {
  // Single bytes split the delimiter at each possible place. The boundary has 24 characters, so
  // its size plus 3 is 27, one short of the 28-byte delimiter and equal to what the reader holds
  // back.
  for (const std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{7},
                                  kBoundary.size() + 3, std::size_t{64}, kBody.size()}) {
    const auto parts = read_in_chunks(kBoundary, kBody, chunk);
    ASSERT_EQ(parts.size(), 2u) << chunk;
    EXPECT_EQ(parts[0].name, "cacheControl");
    EXPECT_FALSE(parts[0].is_file);
    EXPECT_EQ(parts[0].body, "3600");
    EXPECT_EQ(parts[1].name, "");
    EXPECT_TRUE(parts[1].is_file);
    EXPECT_EQ(parts[1].content_type, "application/pdf");
    EXPECT_EQ(parts[1].body, kFile) << chunk;
  }
}

TEST(Multipart, RefusesMalformedBodies) {
  const std::string start = "--b\r\nContent-Disposition: form-data; name=\"x\"\r\n\r\n";
  // The first and last cases fail in finish(), the others in feed(). The 20000 header bytes exceed
  // the limit of 16384.
  const std::pair<const char*, std::string> cases[] = {
      {"no closing delimiter", start + "data"},
      {"bad delimiter tail", "--bXX"},
      {"header without colon", "--b\r\nbogus\r\n\r\nx\r\n--b--"},
      {"no disposition", "--b\r\nContent-Type: a/b\r\n\r\nx\r\n--b--"},
      {"headers never end", "--b\r\n" + std::string(20000, 'h')},
      {"empty", ""},
  };
  for (const auto& [what, body] : cases) {
    EXPECT_THROW(read_in_chunks("b", body, 5), MultipartError) << what;
  }
}

TEST(Multipart, FindsTheBoundaryOfFormDataOnly) {
  EXPECT_EQ(multipart_boundary("multipart/form-data; boundary=abc"), "abc");
  // Covers a type in mixed case, no space after the semicolon, and a quoted value that contains a
  // space.
  EXPECT_EQ(multipart_boundary("Multipart/Form-Data;boundary=\"a b\""), "a b");
  EXPECT_FALSE(multipart_boundary("multipart/form-data"));
  EXPECT_FALSE(multipart_boundary("application/pdf; boundary=abc"));
  EXPECT_FALSE(multipart_boundary("multipart/form-data; boundary="));
}

}  // namespace
}  // namespace norvane::server::storage
