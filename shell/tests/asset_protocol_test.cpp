/*
 * Checks how request paths become embedded files, how those files are served, and how the perfect
 * hash finds them. FakeTable compresses a map of files into one blob and builds the lookup table
 * over it, so the tests run the real lookup and decompression without the built assets. Most tests
 * share kFiles; the hash test generates its own, larger set.
 */
#include "assets/asset_protocol.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <map>

#include "assets/perfect_hash.hpp"

namespace norvane::shell {
namespace {

// A small table built the way the build step builds the real one.
class FakeTable {
 public:
  // Entries are packed back to back: if the first file compresses to 40 bytes, it has offset 0 and
  // the second has offset 40.
  explicit FakeTable(const std::map<std::string, std::string>& files) {
    for (const auto& [key, plain] : files) {
      // `size` goes into the encoder as the buffer's capacity and comes out as the compressed
      // length, which is why only that many bytes are appended below.
      size_t size = BrotliEncoderMaxCompressedSize(plain.size()) + 16;
      std::string compressed(size, '\0');
      BrotliEncoderCompress(5, 22, BROTLI_MODE_GENERIC, plain.size(),
                            reinterpret_cast<const uint8_t*>(plain.data()), &size,
                            reinterpret_cast<uint8_t*>(compressed.data()));
      keys_.push_back(key);
      entries_.push_back({"", blob_.size(), size, plain.size()});
      blob_ += compressed.substr(0, size);
    }
    // Keys are filled in once keys_ is complete, because a growing vector may move its strings and
    // invalidate views into them.
    for (size_t i = 0; i < keys_.size(); ++i) entries_[i].key = keys_[i];
    hash_ = build_perfect_hash(keys_);
    // Built last for the same reason: it points into blob_, which may move while it grows.
    table_ = {reinterpret_cast<const unsigned char*>(blob_.data()),
              entries_,
              hash_.bucket_seeds,
              hash_.slots,
              script_hashes_,
              document_hashes_};
  }
  EmbeddedTable& table() { return table_; }
  // Changing bytes in place reaches the table, which points at this buffer; growing the string
  // could leave that pointer dangling.
  std::string& blob() { return blob_; }

 private:
  std::vector<std::string> keys_;
  std::vector<EmbeddedFile> entries_;
  std::string blob_;
  PerfectHash hash_;
  // Script hashes belong in the policy of every document, whereas a document hash applies only to
  // the file it names.
  std::vector<std::string_view> script_hashes_{"sha256-AAA=", "sha256-BBB="};
  std::vector<DocumentHash> document_hashes_{{"/index.html", "sha256-LD="}};
  EmbeddedTable table_;
};

// Covers the shapes path resolution must tell apart: a page found without its .html, a folder with
// its own index and a name with a space. The font's length is given explicitly because its first
// byte is zero and would otherwise end the string.
const std::map<std::string, std::string> kFiles = {
    {"/index.html", "<!doctype html><div id=root></div>"},
    {"/assets/index-abc123.js", "export const answer = 42;\n"},
    {"/help.html", "<p>help</p>"},
    {"/docs/index.html", "<p>docs</p>"},
    {"/fonts/Nanum Gothic.ttf", std::string("\0\1\0\0", 4)},
};

// An exact file wins, then the .html page or the folder's index; whatever matches nothing gets
// /index.html, so the application's own routes load the application. That includes a missing image
// and a path with a broken escape. A trailing slash makes no difference.
TEST(AssetPaths, ResolutionTable) {
  FakeTable fake(kFiles);
  const auto exists = [&](std::string_view key) { return fake.table().find(key) != nullptr; };
  const std::pair<const char*, const char*> cases[] = {
      {"", "/index.html"},
      {"/", "/index.html"},
      {"/index.html", "/index.html"},
      {"/local", "/index.html"},
      {"/local/", "/index.html"},
      {"/p/8f1c/sheets/42/editor", "/index.html"},
      {"/assets/index-abc123.js", "/assets/index-abc123.js"},
      {"/assets/index-abc123.js/", "/assets/index-abc123.js"},
      {"/help", "/help.html"},
      {"/docs", "/docs/index.html"},
      {"/docs/", "/docs/index.html"},
      {"/fonts/Nanum%20Gothic.ttf", "/fonts/Nanum Gothic.ttf"},
      {"/og-missing.png", "/index.html"},
      {"/%E2%82%ZZ", "/index.html"},
  };
  for (const auto& [path, key] : cases) EXPECT_EQ(resolve_asset_key(path, exists), key) << path;
}

TEST(AssetPaths, PercentDecodingLeavesBrokenEscapesAlone) {
  // An encoded slash is decoded like any other byte, and hex digits may be lower case, as in the
  // three UTF-8 bytes of the euro sign below.
  EXPECT_EQ(percent_decode("/a%2Fb%20c"), "/a/b c");
  EXPECT_EQ(percent_decode("%e2%82%ac"), "\xe2\x82\xac");
  EXPECT_EQ(percent_decode("100%"), "100%");
  EXPECT_EQ(percent_decode("%4"), "%4");
  EXPECT_EQ(percent_decode("%zz"), "%zz");
}

TEST(AssetServing, DocumentsCarryThePolicyWithEveryHashAndModulesArePlain) {
  FakeTable fake(kFiles);
  // In each inner list the first item is the directive's name and the rest are its sources.
  const Policy policy = {{"default-src", "'self'"}, {"script-src", "'self'", "'wasm-unsafe-eval'"}};

  // "/local" is not a file but resolves to /index.html, so the document hash must follow the
  // resolved key and not the requested path.
  const auto route = serve_asset(fake.table(), policy, "/local");
  EXPECT_EQ(route.body, kFiles.at("/index.html"));
  EXPECT_EQ(route.media_type, "text/html; charset=utf-8");
  EXPECT_EQ(route.content_security_policy,
            "default-src 'self'; script-src 'self' 'wasm-unsafe-eval' 'sha256-AAA=' 'sha256-BBB=' "
            "'sha256-LD='");

  const auto help = serve_asset(fake.table(), policy, "/help");
  // An assertion rather than an expectation, since the next line dereferences the optional.
  ASSERT_TRUE(help.content_security_policy);
  EXPECT_EQ(help.content_security_policy->find("sha256-LD="), std::string::npos);

  const auto module = serve_asset(fake.table(), policy, "/assets/index-abc123.js");
  EXPECT_EQ(module.body, kFiles.at("/assets/index-abc123.js"));
  EXPECT_EQ(module.media_type, "text/javascript; charset=utf-8");
  EXPECT_FALSE(module.content_security_policy);

  EXPECT_EQ(serve_asset(fake.table(), policy, "/fonts/Nanum%20Gothic.ttf").body,
            kFiles.at("/fonts/Nanum Gothic.ttf"));
}

TEST(AssetServing, CorruptBytesAreAnErrorNotGarbage) {
  FakeTable fake(kFiles);
  // Flipping all bits after the table is built leaves keys and offsets intact, so the lookup still
  // succeeds and the failure has to come from decompression.
  for (auto& byte : fake.blob()) byte = static_cast<char>(~byte);
  EXPECT_THROW(serve_asset(fake.table(), {{"default-src", "'self'"}}, "/"), std::runtime_error);
}

// The type follows from the extension alone; these keys need not exist in a table. Text formats
// and JSON carry a charset, and unknown extensions fall back to plain bytes.
TEST(AssetServing, MediaTypes) {
  const std::pair<const char*, const char*> cases[] = {
      {"/a.mjs", "text/javascript; charset=utf-8"},
      {"/a.css", "text/css; charset=utf-8"},
      {"/a.wasm", "application/wasm"},
      {"/fonts/a.woff2", "font/woff2"},
      {"/a.ttf", "font/ttf"},
      {"/app-version.json", "application/json; charset=utf-8"},
      {"/shots/a.webp", "image/webp"},
      {"/sample.pdf", "application/pdf"},
      {"/fonts/OFL.txt", "text/plain; charset=utf-8"},
      {"/unknown.bin", "application/octet-stream"},
  };
  for (const auto& [key, type] : cases) EXPECT_EQ(media_type_for(key), type) << key;
}

TEST(PerfectHash, EveryKeyFoundAndOthersMissed) {
  std::map<std::string, std::string> files;
  // Keys run from chunk-0 to chunk-2999, which makes chunk-3000 below the nearest name that must
  // be missed. The contents are empty because only the lookup matters.
  for (int i = 0; i < 3000; ++i) files["/assets/chunk-" + std::to_string(i) + ".js"] = "";
  FakeTable fake(files);
  for (const auto& [key, _] : files) {
    const auto* file = fake.table().find(key);
    ASSERT_NE(file, nullptr) << key;
    EXPECT_EQ(file->key, key);
  }
  // A perfect hash also leads unknown keys to some slot, so a miss depends on comparing the stored
  // key.
  EXPECT_EQ(fake.table().find("/assets/chunk-3000.js"), nullptr);
  EXPECT_EQ(fake.table().find(""), nullptr);
  // Equal keys hash alike under any seed and can never get separate slots, so building must refuse
  // them.
  EXPECT_THROW(build_perfect_hash({"/a", "/a"}), std::invalid_argument);
}

}  // namespace
}  // namespace norvane::shell
