/*
 * Inflates and deflates raw streams with zlib, without a zlib header or checksum. Inflating goes
 * through a fixed chunk so that the size limit is checked before the output grows, while deflating
 * takes one call into a buffer sized for the worst case.
 */
#include <zlib.h>

#include "codec.hpp"

namespace norvane::engines::hwp {

bool inflate_raw(ByteView in, std::size_t cap, Bytes& out, std::string& error) {
  z_stream z{};
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) {
    error = "inflate could not start";
    return false;
  }
  // After a failure out keeps the part that was inflated before it.
  out.clear();
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  std::uint8_t chunk[16384];
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    z.next_out = chunk;
    z.avail_out = sizeof chunk;
    rc = inflate(&z, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) {
      error = rc == Z_BUF_ERROR ? "compressed stream is truncated" : "compressed stream is damaged";
      break;
    }
    const std::size_t produced = sizeof chunk - z.avail_out;
    // Tested before appending, so out never holds more than cap bytes; exactly cap is allowed.
    if (out.size() + produced > cap) {
      error = "compressed stream expands past its limit";
      rc = Z_DATA_ERROR;
      break;
    }
    out.insert(out.end(), chunk, chunk + produced);
    if (rc == Z_OK && produced == 0 && z.avail_in == 0) {
      error = "compressed stream is truncated";
      rc = Z_BUF_ERROR;
      break;
    }
  }
  inflateEnd(&z);
  return rc == Z_STREAM_END;
}

Bytes deflate_raw(ByteView in) {
  z_stream z{};
  deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // deflateBound covers the worst case, so the single Z_FINISH call has enough room.
  Bytes out(deflateBound(&z, static_cast<uLong>(in.size())));
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

}  // namespace norvane::engines::hwp
