// Compound file, ZIP and XML containers: round trips and the damaged files a reader must refuse.
#include <gtest/gtest.h>

#include "cfb.hpp"
#include "codec.hpp"
#include "xml.hpp"
#include "zip.hpp"

using namespace norvane::engines::hwp;

namespace {

// i * 7 alone repeats every 256 bytes, so i >> 8 adds one per block. With seed 1, bytes 0, 256 and
// 512 are 1, 2 and 3, and a swapped sector shows up in the comparison.
Bytes pattern(std::size_t n, std::uint8_t seed) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 7 + (i >> 8));
  return b;
}

std::string error_of_cfb(const Bytes& file) {
  std::string error;
  EXPECT_FALSE(read_compound_file(file, error).has_value());
  return error;
}

}  // namespace

TEST(HwpCompoundFile, RoundTripsMiniAndRegularStreamsInNestedStorages) {
  // Streams below 4096 bytes live in the mini stream, so 4095 and 4096 test both sides of that
  // border. The empty stream has no sectors at all.
  std::vector<CfbStream> streams = {
      {"FileHeader", pattern(256, 1)},
      {"DocInfo", pattern(5000, 2)},
      {"BodyText/Section0", pattern(4095, 3)},
      {"BodyText/Section1", pattern(4096, 4)},
      {"BinData/BIN0001.png", pattern(70000, 5)},
      {"Empty", {}},
  };
  // With these there are 46 streams, 3 storages and the root, 50 directory entries. At four to a
  // sector, the directory needs a chain of 13 sectors.
  for (int i = 0; i < 40; ++i)
    streams.push_back({"Many/S" + std::to_string(i), pattern(10 + i, 6)});
  const Bytes file = write_compound_file(streams);
  std::string error;
  auto read = read_compound_file(file, error);
  ASSERT_TRUE(read) << error;
  ASSERT_EQ(read->size(), streams.size());
  for (const CfbStream& want : streams) {
    // Looked up by path, since the reader need not keep the order of writing.
    auto it = std::find_if(read->begin(), read->end(),
                           [&](const CfbStream& s) { return s.path == want.path; });
    ASSERT_NE(it, read->end()) << want.path;
    EXPECT_EQ(it->data, want.data) << want.path;
  }
}

// 8 MiB is 16384 sectors of 512 bytes. One FAT sector maps 128 of them, so at least 128 FAT
// sectors are needed and the header lists just 109.
TEST(HwpCompoundFile, LargeFileNeedsDifatSectors) {
  // Over 109 FAT sectors (about 7 MB) the FAT list continues in DIFAT sectors.
  const std::vector<CfbStream> streams = {{"Big", pattern(8u << 20, 9)}};
  std::string error;
  auto read = read_compound_file(write_compound_file(streams), error);
  ASSERT_TRUE(read) << error;
  EXPECT_EQ(read->at(0).data, streams[0].data);
}

TEST(HwpCompoundFile, RefusesDamagedFiles) {
  const Bytes good = write_compound_file({{"A", pattern(9000, 1)}});
  // 1200 bytes leave the header, one whole sector and 176 bytes of the next.
  Bytes truncated(good.begin(), good.begin() + 1200);
  EXPECT_NE(error_of_cfb(truncated), "");
  EXPECT_EQ(error_of_cfb(Bytes(600, 0)), "not a compound file");

  // The stream's chain starts after FAT and directory; point its second sector back at it.
  Bytes cycle = good;
  ByteReader header(cycle);
  // The header holds the number of the first FAT sector at offset 76 and of the first directory
  // sector at 48. Sector n starts at (n + 1) * 512, because the header takes up the first 512
  // bytes.
  header.seek(76);
  const std::uint32_t fat_sector = header.u32();
  const std::size_t fat_at = (fat_sector + 1) * 512;
  std::uint32_t first_data = 0;
  {
    // Find the directory entry "A" and its start sector.
    header.seek(48);
    const std::uint32_t dir = header.u32();
    ByteReader d(cycle);
    // Directory entries are 128 bytes long and the root is the first, so "A" is the second; its
    // start sector is at offset 116.
    d.seek((dir + 1) * 512 + 128 + 116);
    first_data = d.u32();
  }
  // Each FAT entry is 4 bytes and names the next sector. This relies on the writer placing the
  // stream's 18 sectors in a row, so first_data + 1 is the second link.
  const std::size_t slot = fat_at + (first_data + 1) * 4;
  for (int i = 0; i < 4; ++i) cycle[slot + i] = static_cast<std::uint8_t>(first_data >> (8 * i));
  EXPECT_EQ(error_of_cfb(cycle), "compound file chain runs in a cycle");
}

TEST(HwpZip, RoundTripsStoredAndDeflatedEntries) {
  const std::vector<ZipEntry> entries = {
      {"mimetype", {'a', 'p', 'p'}, false},
      {"Contents/section0.xml", pattern(100000, 3), true},
      {"BinData/image1.png", pattern(300, 4), true},
  };
  const Bytes file = write_zip(entries);
  // mimetype comes first, stored: its bytes are readable at offset 30 + name length.
  EXPECT_EQ(std::string(file.begin() + 38, file.begin() + 41), "app");
  std::string error;
  auto read = read_zip(file, error);
  ASSERT_TRUE(read) << error;
  ASSERT_EQ(read->size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(read->at(i).name, entries[i].name);
    EXPECT_EQ(read->at(i).data, entries[i].data);
  }
}

TEST(HwpZip, RefusesDamagedArchives) {
  const Bytes good = write_zip({{"a.txt", pattern(2000, 1), false}});
  std::string error;
  Bytes flipped = good;
  // The data starts at 30 + 5 = 35, so this flips a content byte. The entry is stored, which
  // leaves the CRC as the check that notices.
  flipped[40] ^= 0xFF;
  EXPECT_FALSE(read_zip(flipped, error));
  EXPECT_EQ(error, "ZIP entry fails its CRC-32 check");
  // The cut removes the directory at the end of the archive, without which no entry can be found.
  EXPECT_FALSE(read_zip(Bytes(good.begin(), good.begin() + 500), error));
  EXPECT_EQ(error, "not a ZIP archive");

  // An entry that claims a small size but inflates far past it stops at the claim.
  const Bytes zeros(50u << 20, 0);
  Bytes bomb = write_zip({{"bomb.xml", zeros, true}});
  ZipLimits limits;
  // 1 MiB against 50 MiB of zeros, so the entry breaks the limit set here.
  limits.max_entry_bytes = 1u << 20;
  EXPECT_FALSE(read_zip(bomb, error, limits));
  EXPECT_EQ(error, "ZIP entry expands past its limit");
}

TEST(HwpInflate, StopsAtItsCap) {
  const Bytes packed = deflate_raw(Bytes(10u << 20, 'x'));
  Bytes out;
  std::string error;
  EXPECT_FALSE(inflate_raw(packed, 1u << 20, out, error));
  EXPECT_EQ(error, "compressed stream expands past its limit");
  // A cap equal to the real size must pass.
  EXPECT_TRUE(inflate_raw(packed, 10u << 20, out, error)) << error;
  EXPECT_EQ(out.size(), 10u << 20);
  // The cap is generous here, so the failure comes from the missing half.
  EXPECT_FALSE(inflate_raw(ByteView(packed).subspan(0, packed.size() / 2), 20u << 20, out, error));
}

TEST(HwpXml, KeepsUnknownContentInPlace) {
  const std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><hs:sec xmlns:hs=\"urn:s\" x:odd=\"1\">"
      "<!-- note --><hp:p id=\"3\"><hp:run><hp:t>A &amp; B &lt;&#44608;&#xAE40;&gt; "
      "&quot;q&apos;</hp:t>"
      "<zz:unknown deep=\"yes\"><![CDATA[raw <b>]]></zz:unknown></hp:run></hp:p>\n</hs:sec>";
  std::string error;
  auto doc = parse_xml(text, error);
  ASSERT_TRUE(doc) << error;
  XmlNode* root = root_element(*doc);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->local(), "sec");
  XmlNode* t = root->child("p")->child("run")->child("t");
  // 44608 and 0xAE40 are the same character in decimal and hexadecimal.
  EXPECT_EQ(t->own_text(), "A & B <김김> \"q'");
  const std::string written = write_xml(*doc);
  auto again = parse_xml(written, error);
  ASSERT_TRUE(again) << error;
  // Writing what was just read back must change nothing more.
  EXPECT_EQ(write_xml(*again), written);
  EXPECT_NE(written.find("<zz:unknown deep=\"yes\"><![CDATA[raw <b>]]></zz:unknown>"),
            std::string::npos);
  EXPECT_NE(written.find("x:odd=\"1\""), std::string::npos);
}

TEST(HwpXml, RefusesWhatItCannotReadSafely) {
  struct Case {
    std::string text, error;
  };
  const std::vector<Case> cases = {
      {"<!DOCTYPE x [<!ENTITY a \"b\">]><x>&a;</x>", "XML with a DOCTYPE is refused"},
      {"<x>&nbsp;</x>", "XML uses an undeclared entity"},
      {"<x><y></x>", "XML end tag does not match"},
      {"<x a=\"1\" a=\"2\"/>", "XML attribute appears twice"},
      {"<x>", "XML ends inside an element"},
      {"<x>&#0;</x>", "XML character reference is out of range"},
      {"<x>&#x1B;</x>", "XML character reference is out of range"},
      {"<x>a\x01b</x>", "XML has a control character"},
      {"<? ?><x/>", "XML instruction has no target"},
      {"<?><x/>", "XML instruction is not closed"},
      {"<!--><x/>", "XML comment is not closed"},
      {std::string(200, '<'), "XML element has no name"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(parse_xml(c.text, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
  // No tag is closed, yet the depth error is expected, so the limit has to apply while elements
  // open and not at the end of the text.
  std::string deep;
  for (int i = 0; i < 200; ++i) deep += "<a>";
  std::string error;
  EXPECT_FALSE(parse_xml(deep, error));
  EXPECT_EQ(error, "XML nests too deep");
}
