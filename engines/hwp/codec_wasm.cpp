// The page serves raw inflate and deflate; the result waits on its side until it is copied in.
#include "codec.hpp"

extern "C" {
// Returns the length of the result, or a negative value on failure, where -2 means the output
// would pass cap.
__attribute__((import_module("env"), import_name("nv_host_inflate"))) int nv_host_inflate(
    const std::uint8_t* in, std::size_t length, double cap);
__attribute__((import_module("env"), import_name("nv_host_deflate"))) int nv_host_deflate(
    const std::uint8_t* in, std::size_t length);
__attribute__((import_module("env"), import_name("nv_host_take"))) void nv_host_take(
    std::uint8_t* out);
}

namespace norvane::engines::hwp {

// The length comes back first so that out can be sized before nv_host_take fills it. Taking before
// the resize would write past the buffer.
bool inflate_raw(ByteView in, std::size_t cap, Bytes& out, std::string& error) {
  const int length = nv_host_inflate(in.data(), in.size(), static_cast<double>(cap));
  if (length < 0) {
    error =
        length == -2 ? "compressed stream expands past its limit" : "compressed stream is damaged";
    return false;
  }
  out.resize(static_cast<std::size_t>(length));
  nv_host_take(out.data());
  return true;
}

Bytes deflate_raw(ByteView in) {
  const int length = nv_host_deflate(in.data(), in.size());
  // A negative length, which reports failure, gives an empty result, so callers see no error.
  Bytes out(static_cast<std::size_t>(length < 0 ? 0 : length));
  nv_host_take(out.data());
  return out;
}

}  // namespace norvane::engines::hwp
