/*
 * Streams an upload into a new version file of a bucket while hashing it, counting it and keeping
 * its first bytes. receive_file takes either a raw body, whose type and cache control come from
 * the request headers, or a multipart form, whose parts supply them. Both paths send file bytes
 * through one RuledWriter, so the size and type rules apply alike. The order matters: the declared
 * type is checked before the first byte is written, the leading bytes after the last one, and
 * commit runs only when nothing has thrown.
 */
#include "storage/upload.hpp"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <vector>

#include "scan/file_signature.hpp"
#include "storage/atomic_file.hpp"
#include "storage/content_hash.hpp"
#include "storage/multipart.hpp"
#include "storage/stored_headers.hpp"
#include "http/json_body.hpp"

namespace norvane::server::storage {
namespace {

constexpr std::size_t kChunk = 1 << 20;
constexpr std::size_t kMaxField = 64 * 1024;

template <typename Sink>
void pump(http::BodyReader& body, Sink&& sink) {
  // One buffer serves every read, so the view handed to sink is valid only until sink returns.
  std::vector<char> buffer(kChunk);
  for (;;) {
    const std::size_t read = body.read(buffer.data(), buffer.size());
    if (read == 0) return;
    sink(std::string_view(buffer.data(), read));
  }
}

// The client sends a bare number of seconds in forms and a full header value otherwise.
std::string cache_control_value(const std::string& value) {
  if (!acceptable_cache_control(value))
    throw UploadError("cacheControl must be printable text of at most 255 characters");
  // "3600" becomes "max-age=3600". An empty value is passed on empty, and receive_file then puts
  // its default in.
  if (!value.empty() && value.find_first_not_of("0123456789") == std::string::npos) {
    return "max-age=" + value;
  }
  return value;
}

std::string content_type_value(const std::string& value) {
  // A missing type becomes application/octet-stream, which then fails declared() if the rules ask
  // for another type.
  if (value.empty()) return "application/octet-stream";
  if (!acceptable_content_type(value))
    throw UploadError("the content type must be a media type such as application/pdf");
  return value;
}

// Holds the file's bytes to the upload's rules as they pass to the writer; the first bytes
// are kept for the type check at the end.
class RuledWriter {
 public:
  RuledWriter(AtomicFileWriter& writer, const UploadRules& rules)
      : writer_(writer), rules_(rules) {}

  // Compares bare media types, so "Image/PNG; x=1" satisfies a rule of image/png. An empty rule
  // accepts every type.
  void declared(const std::string& content_type) const {
    if (!rules_.content_type.empty() &&
        bare_media_type(content_type) != bare_media_type(rules_.content_type))
      throw UploadWrongType("this upload must be of type " + rules_.content_type);
  }
  // Refuses a body by its announced length before any of it is read; without a length, only the
  // count in write applies.
  void expect_length(std::optional<std::uint64_t> length) const {
    if (length) check_total(*length);
  }
  void write(std::string_view data) {
    // Checked before writing: with a limit of 10 and 8 bytes already in, a chunk of 3 gives 11 and
    // throws with nothing of it written.
    check_total(writer_.size() + data.size());
    // The first bytes may arrive spread over several chunks, so head_ takes from each one just
    // what it still lacks.
    if (head_.size() < scan::kSignatureBytes)
      head_.append(data.substr(0, scan::kSignatureBytes - head_.size()));
    writer_.write(data);
    hash_.update(data);
  }
  std::string sha256_hex() { return hash_.hex(); }
  // Call after the last write, when head_ holds as much of the file's start as there is, up to
  // kSignatureBytes.
  void finish() const {
    if (rules_.content_type.empty()) return;
    // A rule naming a type that checked_file_type does not know is refused here too, as there is
    // no signature to compare.
    const auto type = checked_file_type(rules_.content_type);
    if (!type || !scan::matches_file_type(head_, *type))
      throw UploadWrongType("the file is not of type " + rules_.content_type);
  }

 private:
  void check_total(std::uint64_t bytes) const {
    if (rules_.max_bytes > 0 && bytes > rules_.max_bytes)
      throw UploadTooLarge("this upload may have at most " + std::to_string(rules_.max_bytes) +
                           " bytes");
  }

  // Both the file writer and the rules are held by reference and must outlive this object.
  AtomicFileWriter& writer_;
  const UploadRules& rules_;
  std::string head_;
  ContentHash hash_;
};

}  // namespace

std::string bare_media_type(std::string_view value) {
  value = value.substr(0, value.find(';'));
  while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back())))
    value.remove_suffix(1);
  while (!value.empty() && std::isspace(static_cast<unsigned char>(value.front())))
    value.remove_prefix(1);
  std::string out(value);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::optional<std::string> checked_file_type(std::string_view media_type) {
  const std::string type = bare_media_type(media_type);
  if (type == "application/pdf") return "pdf";
  if (type == "image/png") return "png";
  if (type == "image/jpeg") return "jpg";
  if (type == "image/webp") return "webp";
  return std::nullopt;
}

ReceivedFile receive_file(const http::Request& request, http::BodyReader& body,
                          const ObjectStore& store, const std::string& bucket,
                          const UploadRules& rules) {
  ReceivedFile received;
  received.version = store.new_version(bucket);
  AtomicFileWriter file_writer(store.file_of(bucket, received.version));
  RuledWriter writer(file_writer, rules);
  const std::string content_type = request.headers.value_or("content-type");

  if (const auto boundary = multipart_boundary(content_type)) {
    enum class Target { none, file, cache_control, metadata } target = Target::none;
    bool file_seen = false;
    std::string field;
    MultipartReader reader(
        *boundary, {[&](const MultipartPart& part) {
                      field.clear();
                      // A part without a field name counts as a file as well, so it too uses up
                      // the one file allowed.
                      if (part.is_file || part.field_name.empty()) {
                        if (file_seen) throw UploadError("only one file part is accepted");
                        file_seen = true;
                        target = Target::file;
                        const auto type = part.headers.find("content-type");
                        received.content_type =
                            content_type_value(type == part.headers.end() ? "" : type->second);
                        writer.declared(received.content_type);
                      } else if (part.field_name == "cacheControl") {
                        target = Target::cache_control;
                      } else if (part.field_name == "metadata") {
                        target = Target::metadata;
                      } else {
                        target = Target::none;
                      }
                    },
                    [&](std::string_view data) {
                      if (target == Target::file) {
                        writer.write(data);
                      } else if (target != Target::none) {
                        // Tested before appending, so field never grows beyond kMaxField however
                        // the data is split into pieces.
                        if (field.size() + data.size() > kMaxField)
                          throw UploadError("form field too large");
                        field.append(data);
                      }
                    },
                    [&] {
                      // A field is judged once its part ends, since its data may come in pieces. A
                      // repeated field replaces the earlier value.
                      if (target == Target::cache_control)
                        received.cache_control = cache_control_value(field);
                      if (target == Target::metadata) {
                        received.user_metadata = http::parse_client_json(field);
                        if (received.user_metadata.is_discarded())
                          throw UploadError("metadata is not JSON");
                      }
                      target = Target::none;
                    }});
    try {
      pump(body, [&](std::string_view chunk) { reader.feed(chunk); });
      reader.finish();
    } catch (const MultipartError& error) {
      throw UploadError(error.what());
    }
    if (!file_seen) throw UploadError("the form has no file part");
  } else {
    received.content_type = content_type_value(content_type);
    writer.declared(received.content_type);
    // Done for raw bodies only: the length of a multipart body also counts boundaries and other
    // fields, not just the file.
    writer.expect_length(body.content_length());
    received.cache_control = cache_control_value(request.headers.value_or("cache-control"));
    pump(body, [&](std::string_view chunk) { writer.write(chunk); });
  }
  writer.finish();
  // Set after both branches, so it covers a missing header, a missing form field and an empty
  // value alike.
  if (received.cache_control.empty()) received.cache_control = "max-age=3600";
  received.size = file_writer.size();
  received.sha256 = writer.sha256_hex();
  file_writer.commit();
  return received;
}

}  // namespace norvane::server::storage
