#include "storage/upload.hpp"

#include <vector>

#include "storage/atomic_file.hpp"
#include "storage/multipart.hpp"
#include "storage/stored_headers.hpp"
#include "http/json_body.hpp"

namespace norvane::server::storage {
namespace {

constexpr std::size_t kChunk = 1 << 20;
constexpr std::size_t kMaxField = 64 * 1024;

template <typename Sink>
void pump(http::BodyReader& body, Sink&& sink) {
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
  if (!value.empty() && value.find_first_not_of("0123456789") == std::string::npos) {
    return "max-age=" + value;
  }
  return value;
}

std::string content_type_value(const std::string& value) {
  if (value.empty()) return "application/octet-stream";
  if (!acceptable_content_type(value))
    throw UploadError("the content type must be a media type such as application/pdf");
  return value;
}

}  // namespace

ReceivedFile receive_file(const http::Request& request, http::BodyReader& body,
                          const ObjectStore& store, const std::string& bucket) {
  ReceivedFile received;
  received.version = store.new_version(bucket);
  AtomicFileWriter writer(store.file_of(bucket, received.version));
  const std::string content_type = request.headers.value_or("content-type");

  if (const auto boundary = multipart_boundary(content_type)) {
    enum class Target { none, file, cache_control, metadata } target = Target::none;
    bool file_seen = false;
    std::string field;
    MultipartReader reader(
        *boundary, {[&](const MultipartPart& part) {
                      field.clear();
                      if (part.is_file || part.field_name.empty()) {
                        if (file_seen) throw UploadError("only one file part is accepted");
                        file_seen = true;
                        target = Target::file;
                        const auto type = part.headers.find("content-type");
                        received.content_type =
                            content_type_value(type == part.headers.end() ? "" : type->second);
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
                        if (field.size() + data.size() > kMaxField)
                          throw UploadError("form field too large");
                        field.append(data);
                      }
                    },
                    [&] {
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
    received.cache_control = cache_control_value(request.headers.value_or("cache-control"));
    pump(body, [&](std::string_view chunk) { writer.write(chunk); });
  }
  if (received.cache_control.empty()) received.cache_control = "max-age=3600";
  received.size = writer.size();
  writer.commit();
  return received;
}

}  // namespace norvane::server::storage
