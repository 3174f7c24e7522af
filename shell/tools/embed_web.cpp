// Build step: compresses every file of the web build with Brotli into one blob and writes
// the C++ table that indexes it, with the content-security hashes of the scripts.
//   norvane-embed-web WEB_DIST OUT_CPP OUT_BLOB

#include <brotli/encode.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "assets/perfect_hash.hpp"

namespace fs = std::filesystem;
using norvane::shell::build_perfect_hash;

namespace {

struct Entry {
  std::string key;
  std::string plain;
  std::string compressed;
};

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

std::string brotli(const std::string& plain) {
  size_t size = BrotliEncoderMaxCompressedSize(plain.size());
  if (size == 0) size = plain.size() + 1024;
  std::string out(size, '\0');
  if (!BrotliEncoderCompress(9, 24, BROTLI_MODE_GENERIC, plain.size(),
                             reinterpret_cast<const uint8_t*>(plain.data()), &size,
                             reinterpret_cast<uint8_t*>(out.data()))) {
    throw std::runtime_error("brotli compression failed");
  }
  out.resize(size);
  return out;
}

std::string sha256_source(const std::string& text) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
  unsigned char encoded[64];
  const int length = EVP_EncodeBlock(encoded, digest, SHA256_DIGEST_LENGTH);
  return "sha256-" + std::string(reinterpret_cast<char*>(encoded), static_cast<size_t>(length));
}

bool ends_with(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string lowered(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Inline <script> blocks (no src attribute) of an HTML document. A plain scan rather than a
// regular expression: the standard library's matcher recurses per character.
std::vector<std::string> inline_scripts(const std::string& html) {
  const std::string lower = lowered(html);
  std::vector<std::string> blocks;
  for (size_t at = lower.find("<script"); at != std::string::npos;
       at = lower.find("<script", at + 1)) {
    const size_t tag_end = lower.find('>', at);
    if (tag_end == std::string::npos) break;
    const size_t close = lower.find("</script", tag_end);
    if (close == std::string::npos) break;
    const std::string attributes = " " + lower.substr(at + 7, tag_end - at - 7);
    const bool has_src = attributes.find(" src=") != std::string::npos ||
                         attributes.find("\tsrc=") != std::string::npos ||
                         attributes.find("\nsrc=") != std::string::npos;
    if (!has_src) blocks.push_back(html.substr(tag_end + 1, close - tag_end - 1));
    at = close;
  }
  return blocks;
}

// A C++ string literal; octal escapes cannot swallow the characters that follow them.
std::string literal(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_') {
      out += static_cast<char>(c);
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\%03o", c);
      out += escaped;
    }
  }
  return out + "\"";
}

void compress_all(std::vector<Entry>& entries) {
  const unsigned workers = std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::thread> threads;
  std::atomic<size_t> next{0};
  std::exception_ptr failure;
  std::mutex failure_mutex;
  for (unsigned w = 0; w < workers; ++w) {
    threads.emplace_back([&] {
      for (size_t i = next++; i < entries.size(); i = next++) {
        try {
          entries[i].compressed = brotli(entries[i].plain);
        } catch (...) {
          std::lock_guard lock(failure_mutex);
          failure = std::current_exception();
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace

int main(int argc, char** argv) try {
  if (argc != 4) {
    std::cerr << "usage: norvane-embed-web WEB_DIST OUT_CPP OUT_BLOB\n";
    return 2;
  }
  const fs::path dist = argv[1];
  if (!fs::is_regular_file(dist / "index.html")) {
    throw std::runtime_error("no index.html in the web build " + dist.string() +
                             " (run the web build first)");
  }
  std::vector<Entry> entries;
  for (const auto& item : fs::recursive_directory_iterator(dist)) {
    if (!item.is_regular_file()) continue;
    entries.push_back(
        {"/" + fs::relative(item.path(), dist).generic_string(), read_file(item.path()), ""});
  }
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.key < b.key; });
  compress_all(entries);

  std::vector<std::string> keys;
  for (const auto& e : entries) keys.push_back(e.key);
  const auto table = build_perfect_hash(keys);

  std::ofstream blob(argv[3], std::ios::binary);
  std::ostringstream files, script_hashes, document_hashes;
  std::string all_content;
  size_t offset = 0;
  for (const auto& e : entries) {
    blob.write(e.compressed.data(), static_cast<std::streamsize>(e.compressed.size()));
    files << "    {" << literal(e.key) << ", " << offset << "u, " << e.compressed.size() << "u, "
          << e.plain.size() << "u},\n";
    offset += e.compressed.size();
    all_content += e.key + '\n' + sha256_source(e.plain) + '\n';
    if (ends_with(e.key, ".js") || ends_with(e.key, ".mjs")) {
      script_hashes << "    " << literal(sha256_source(e.plain)) << ",\n";
    }
    if (ends_with(e.key, ".html")) {
      for (const auto& block : inline_scripts(e.plain)) {
        document_hashes << "    {" << literal(e.key) << ", " << literal(sha256_source(block))
                        << "},\n";
      }
    }
  }
  blob.write("", 1);  // keeps the blob non-empty and its end addressable
  if (!blob) throw std::runtime_error(std::string("cannot write ") + argv[3]);

  std::ostringstream seeds, slots;
  for (auto s : table.bucket_seeds) seeds << s << "u, ";
  for (auto s : table.slots) slots << s << ", ";

  std::ofstream out(argv[2]);
  out << "// Generated by norvane-embed-web; do not edit.\n"
      << "// Content digest: " << sha256_source(all_content) << "\n"
      << "#include \"assets/embedded_files.hpp\"\n\n"
      << "__asm__(\".section .rodata\\n.balign 16\\nnorvane_embedded_blob:\\n.incbin \\\""
      << fs::absolute(argv[3]).string() << "\\\"\\n.previous\\n\");\n"
      << "extern \"C\" const unsigned char norvane_embedded_blob[] "
         "__asm__(\"norvane_embedded_blob\");\n\n"
      << "namespace norvane::shell {\nnamespace {\n"
      << "const EmbeddedFile files[] = {\n"
      << files.str() << "};\n"
      << "const uint32_t bucket_seeds[] = {" << seeds.str() << "};\n"
      << "const int32_t slots[] = {" << slots.str() << "};\n"
      << "const std::string_view script_hashes[] = {\n"
      << script_hashes.str() << "    \"\"};\n"
      << "const DocumentHash document_hashes[] = {\n"
      << document_hashes.str() << "    {\"\", \"\"}};\n"
      << "}  // namespace\n\n"
      << "const EmbeddedTable& compiled_embedded_table() {\n"
      << "  static const EmbeddedTable table{norvane_embedded_blob, files, bucket_seeds, slots,\n"
      << "      std::span(script_hashes, std::size(script_hashes) - 1),\n"
      << "      std::span(document_hashes, std::size(document_hashes) - 1)};\n"
      << "  return table;\n}\n\n}  // namespace norvane::shell\n";
  if (!out) throw std::runtime_error(std::string("cannot write ") + argv[2]);
  std::cout << "embedded " << entries.size() << " files, " << offset << " compressed bytes\n";
  return 0;
} catch (const std::exception& error) {
  std::cerr << "norvane-embed-web: " << error.what() << "\n";
  return 1;
}
