/*
 * Reads a web build from its folder and prepares what an EmbeddedTable needs: compressed files,
 * script hashes and a perfect hash over the paths. The files are sorted first, then compressed in
 * parallel, then hashed from their plain text. LoadedWebTable joins the compressed parts into one
 * blob and exposes views over its own members, so the table it returns is valid only as long as
 * that object.
 */
#include "assets/web_bundle.hpp"

#include <brotli/encode.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace norvane::shell {
namespace {

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

std::string brotli(const std::string& plain, int quality) {
  size_t size = BrotliEncoderMaxCompressedSize(plain.size());
  // The library returns 0 when it can give no upper bound, so a margin over the plain size stands
  // in.
  if (size == 0) size = plain.size() + 1024;
  std::string out(size, '\0');
  if (!BrotliEncoderCompress(quality, 24, BROTLI_MODE_GENERIC, plain.size(),
                             reinterpret_cast<const uint8_t*>(plain.data()), &size,
                             reinterpret_cast<uint8_t*>(out.data()))) {
    throw std::runtime_error("brotli compression failed");
  }
  out.resize(size);
  return out;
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
  // Lowering keeps the length, so positions found here also fit the original. Blocks are cut from
  // the original because the hash must cover their exact bytes.
  const std::string lower = lowered(html);
  std::vector<std::string> blocks;
  for (size_t at = lower.find("<script"); at != std::string::npos;
       at = lower.find("<script", at + 1)) {
    const size_t tag_end = lower.find('>', at);
    if (tag_end == std::string::npos) break;
    const size_t close = lower.find("</script", tag_end);
    if (close == std::string::npos) break;
    // The 7 skips "<script". Whitespace is required before "src=", so an attribute such as
    // data-src does not make a block count as external.
    const std::string attributes = " " + lower.substr(at + 7, tag_end - at - 7);
    const bool has_src = attributes.find(" src=") != std::string::npos ||
                         attributes.find("\tsrc=") != std::string::npos ||
                         attributes.find("\nsrc=") != std::string::npos;
    if (!has_src) blocks.push_back(html.substr(tag_end + 1, close - tag_end - 1));
    // Resuming at the closing tag skips any "<script" text inside the block just read.
    at = close;
  }
  return blocks;
}

void compress_all(std::vector<WebBundleFile>& files, int quality) {
  // hardware_concurrency() may return 0, and with no worker nothing would be compressed.
  const unsigned workers = std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::thread> threads;
  std::atomic<size_t> next{0};
  std::exception_ptr failure;
  std::mutex failure_mutex;
  for (unsigned w = 0; w < workers; ++w) {
    threads.emplace_back([&] {
      // The atomic counter hands each index to one worker, so the writes to files[i] need no lock;
      // the vector itself must not change size meanwhile.
      for (size_t i = next++; i < files.size(); i = next++) {
        try {
          files[i].compressed = brotli(files[i].plain, quality);
        } catch (...) {
          // An exception may not leave a thread. Workers carry on with the remaining files, a
          // later failure replaces an earlier one, and the survivor is rethrown after all have
          // joined.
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

std::string sha256_source(const std::string& text) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
  // The 32 digest bytes encode to 44 Base64 characters and a terminating zero, which fits in 64.
  unsigned char encoded[64];
  const int length = EVP_EncodeBlock(encoded, digest, SHA256_DIGEST_LENGTH);
  return "sha256-" + std::string(reinterpret_cast<char*>(encoded), static_cast<size_t>(length));
}

WebBundle read_web_bundle(const fs::path& dist, int brotli_quality) {
  if (!fs::is_regular_file(dist / "index.html")) {
    throw std::runtime_error("no index.html in the web build " + dist.string() +
                             " (run the web build first)");
  }
  WebBundle bundle;
  for (const auto& item : fs::recursive_directory_iterator(dist)) {
    if (!item.is_regular_file()) continue;
    bundle.files.push_back(
        {"/" + fs::relative(item.path(), dist).generic_string(), read_file(item.path()), ""});
  }
  // Directory order is unspecified; sorting makes the same build give the same table each time.
  std::sort(bundle.files.begin(), bundle.files.end(),
            [](const WebBundleFile& a, const WebBundleFile& b) { return a.key < b.key; });
  compress_all(bundle.files, brotli_quality);

  std::vector<std::string> keys;
  for (const auto& file : bundle.files) {
    // The perfect hash stores positions in this list, so keys must follow the order of
    // bundle.files, and the files must not be reordered afterwards.
    keys.push_back(file.key);
    if (ends_with(file.key, ".js") || ends_with(file.key, ".mjs"))
      bundle.script_hashes.push_back(sha256_source(file.plain));
    if (ends_with(file.key, ".html")) {
      for (const auto& block : inline_scripts(file.plain))
        bundle.document_hashes.emplace_back(file.key, sha256_source(block));
    }
  }
  bundle.hash = build_perfect_hash(keys);
  return bundle;
}

LoadedWebTable::LoadedWebTable(WebBundle bundle) : bundle_(std::move(bundle)) {
  for (const auto& file : bundle_.files) {
    // The offset is the blob's length before this file is added: streams of 100 and 40 bytes get
    // offsets 0 and 100.
    files_.push_back({file.key, blob_.size(), file.compressed.size(), file.plain.size()});
    blob_ += file.compressed;
  }
  blob_.push_back('\0');  // keeps the blob non-empty and its end addressable
  for (auto& file : bundle_.files) {
    // Swapping with an empty string releases the memory, which clear() need not do. The sizes were
    // recorded above; the keys must stay, because files_ points at them.
    std::string().swap(file.plain);
    std::string().swap(file.compressed);
  }
  for (const auto& hash : bundle_.script_hashes) script_views_.push_back(hash);
  for (const auto& [document, hash] : bundle_.document_hashes)
    document_views_.push_back({document, hash});
  // Assembled last: growing the blob or the vectors after this could move their storage and leave
  // the table pointing at the old place.
  table_ = EmbeddedTable{reinterpret_cast<const unsigned char*>(blob_.data()), files_,
                         bundle_.hash.bucket_seeds, bundle_.hash.slots, script_views_,
                         document_views_};
}

}  // namespace norvane::shell
