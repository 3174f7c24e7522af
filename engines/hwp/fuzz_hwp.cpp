// libFuzzer entry points for the readers of outside input, one per build (NV_FUZZ_*): the
// compound file, the record tree with the section model over it, ZIP and XML.
#include <cstddef>
#include <cstdint>

#include "model.hpp"

using namespace norvane::engines::hwp;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ByteView input(data, size);
  std::string error;
#if defined(NV_FUZZ_CFB)
  read_compound_file(input, error);
#elif defined(NV_FUZZ_RECORDS)
  if (auto recs = parse_records(input, error, 100000, 64)) {
    Section section;
    parse_hwp_section(*recs, ReadLimits{}, section, error);
  }
#elif defined(NV_FUZZ_ZIP)
  ZipLimits limits;
  limits.max_total_bytes = limits.max_entry_bytes = 64u << 20;
  read_zip(input, error, limits);
#elif defined(NV_FUZZ_XML)
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto doc = parse_xml(text, error)) {
    // What we write must read back.
    if (!parse_xml(write_xml(*doc), error)) __builtin_trap();
  }
#endif
  return 0;
}
