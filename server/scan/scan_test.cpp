/*
 * Tests the upload scan from the inside out: the signature check on bare strings, the scanner on
 * real files without and with an engine, then the naming rules that decide which stored writes get
 * scanned. The scanner tests write small files into a TempDir and compare verdicts. The engine
 * test builds its own signature folder of one line, so it needs no installed database.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "scan/file_signature.hpp"
#include "scan/scanner.hpp"
#include "scan/stored_write.hpp"

namespace fs = std::filesystem;
using namespace norvane::server::scan;

namespace {

// The standard anti-virus test file, assembled so that this source is not itself flagged.
std::string test_virus() {
  return std::string("X5O!P%@AP[4\\PZX54(P^)7CC)7}$") + "EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*";
}

// Two lowercase digits per byte, high half first: 'X' (0x58) becomes "58". Looping over unsigned
// char keeps bytes above 0x7F from giving a negative index.
std::string hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

// The process id and the object's own address make the folder name, so test processes running side
// by side do not share one.
struct TempDir {
  fs::path path =
      fs::temp_directory_path() / ("scan-test-" + std::to_string(::getpid()) + "-" +
                                   std::to_string(reinterpret_cast<std::uintptr_t>(this)));
  TempDir() { fs::create_directories(path); }
  ~TempDir() { fs::remove_all(path); }
  fs::path write(const std::string& name, const std::string& bytes) const {
    // The stream is a temporary that closes at the end of this statement, so the bytes are in the
    // file before a scan opens it.
    std::ofstream(path / name, std::ios::binary) << bytes;
    return path / name;
  }
};

}  // namespace

TEST(FileSignature, MatchesEachDrawingTypeAndNothingElse) {
  struct Case {
    std::string head, type;
    bool match;
  };
  // Heads with zero bytes inside are built with an explicit length, because a plain literal would
  // end at the first zero. "0\nSECTIONS" matches since only the prefix is compared, while
  // "0SECTION" lacks the line break after the group code.
  const Case cases[] = {
      {"%PDF-1.7\n", "pdf", true},
      {"\n\n  junk then %PDF-1.4", "pdf", true},
      {"\xFF\xD8\xFF\xE0JFIF", "pdf", false},
      {"\xFF\xD8\xFF\xE0JFIF", "jpg", true},
      {"%PDF-1.7", "jpg", false},
      {std::string("\x89PNG\r\n\x1a\n", 8) + "IHDR", "png", true},
      {std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), "webp", true},
      {std::string("RIFF\x10\0\0\0WAVEfmt ", 16), "webp", false},
      {"RIFF", "webp", false},
      {"ISO-10303-21;\nHEADER;", "ifc", true},
      {"  0\r\nSECTION\r\n  2\r\nHEADER", "dxf", true},
      {"999\nmade by hand\n  0\nSECTION", "dxf", true},
      {"0\nSECTIONS", "dxf", true},
      {"0SECTION", "dxf", false},
      {std::string("AutoCAD Binary DXF\r\n\x1a\0", 22), "dxf", true},
      {"%PDF-1.7", "exe", false},
      {"", "pdf", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(matches_file_type(c.head, c.type), c.match) << c.type << ": " << c.head;
}

TEST(Scanner, TypeAndSizeChecksWithoutSignatures) {
  TempDir dir;
  // The limit of 96 bytes lies between the samples: c.pdf has 5 + 120 = 125 bytes and is too
  // large, d.pdf has 9 + 68 = 77 and gets as far as the type check.
  const Scanner scanner({}, 96);
  EXPECT_EQ(scanner.scan(dir.write("a.pdf", "%PDF-1.4 tiny"), "pdf").verdict, Verdict::clean);
  EXPECT_EQ(scanner.scan(dir.write("b.pdf", "\xFF\xD8\xFF\xE0 jpeg"), "pdf").verdict,
            Verdict::type_mismatch);
  EXPECT_EQ(scanner.scan(dir.write("c.pdf", "%PDF-" + std::string(120, 'x')), "pdf").verdict,
            Verdict::too_large);
  EXPECT_EQ(scanner.scan(dir.path / "missing.pdf", "pdf").verdict, Verdict::unreadable);
  // Without signatures the test virus passes: only type and size are known.
  EXPECT_EQ(scanner.scan(dir.write("d.pdf", "%PDF-1.4\n" + test_virus()), "pdf").verdict,
            Verdict::clean);
}

TEST(Scanner, SignaturesFindTheTestVirusInsideAPdf) {
  TempDir dir;
  const fs::path signatures = dir.path / "db";
  fs::create_directories(signatures);
  // The fields are name, target type (0 is any file), offset (* is anywhere) and the pattern in
  // hex. The match must work at any offset because the PDF header comes first.
  std::ofstream(signatures / "test.ndb") << "Norvane.Test.Eicar:0:*:" << hex(test_virus()) << '\n';
  const Scanner scanner(signatures, 1 << 20);
  ASSERT_TRUE(scanner.has_signatures());
  const auto infected =
      scanner.scan(dir.write("v.pdf", "%PDF-1.4\n" + test_virus() + "\n%%EOF\n"), "pdf");
  EXPECT_EQ(infected.verdict, Verdict::infected);
  // rfind from position 0 is a prefix test; the engine may add a suffix to the names of signatures
  // that are not official ones.
  EXPECT_EQ(infected.signature.rfind("Norvane.Test.Eicar", 0), 0u) << infected.signature;
  EXPECT_EQ(scanner.scan(dir.write("ok.pdf", "%PDF-1.4\nclean drawing\n%%EOF\n"), "pdf").verdict,
            Verdict::clean);
}

TEST(StoredWrite, GuardsDrawingsDocumentsAndAttachmentsByTheirNames) {
  const std::string p = "0b6f2a1e-8c3d-4f5a-9b7c-1d2e3f4a5b6c",
                    s = "9a8b7c6d-5e4f-4a3b-8c2d-1e0f9a8b7c6d";
  EXPECT_EQ(guarded_file_type("drawings", p + "/" + s + "__v3.pdf"), "pdf");
  EXPECT_EQ(guarded_file_type("drawings", p + "/thumb_" + s + ".jpg"), "jpg");
  EXPECT_EQ(guarded_file_type("drawings", p + "/doc_" + s + ".xlsx"), "xlsx");
  EXPECT_EQ(guarded_file_type("drawings", p + "/issue_" + s + "__" + s + "_inline.jpeg"), "jpg");
  EXPECT_EQ(guarded_file_type("drawings", p + "/submittal_" + s + "__" + s + ".hwp"), "hwp");
  // The name fits the record pattern, but dwg is not a known extension, so the result is empty.
  EXPECT_FALSE(guarded_file_type("drawings", p + "/rfi_" + s + "__" + s + ".dwg"));
  // An attachment needs a second UUID after the double underscore; "x" is none.
  EXPECT_FALSE(guarded_file_type("drawings", p + "/issue_" + s + "__x.jpg"));
  EXPECT_FALSE(guarded_file_type("drawings", "quarantine/" + s + "/" + p));
  EXPECT_FALSE(guarded_file_type("other", p + "/" + s + "__v3.pdf"));
  EXPECT_EQ(guarded_file_type("drawings", p + "/survey_1f-vert__1-1__" + s + ".JPG"), "jpg");
  // The first dot belongs to the stem; only what follows the last one is the extension.
  EXPECT_EQ(guarded_file_type("drawings", p + "/survey_a.b__1-2__" + s + ".heic"), "heic");
  EXPECT_EQ(guarded_file_type("drawings", p + "/rptimg_" + s + "__photo-1__" + s + ".png"), "png");
  EXPECT_EQ(guarded_file_type("drawings", p + "/tplpart_" + s + "__" + s + ".pptx"), "pptx");
  EXPECT_EQ(guarded_file_type("drawings", p + "/tplpart_" + s + "__" + s + ".html"), kNoKnownType);

  TempDir dir;
  // With no signature folder, the file type alone decides the cases below.
  const Scanner scanner({}, 1 << 20);
  EXPECT_TRUE(refuse_stored_write(scanner, "drawings", p + "/thumb_" + s + ".jpg",
                                  dir.write("t", "%PDF-1.4")));
  EXPECT_FALSE(refuse_stored_write(scanner, "drawings", p + "/thumb_" + s + ".jpg",
                                   dir.write("u", "\xFF\xD8\xFF\xDB")));
  // A record file with an unknown extension has no type to hold it to, so it is not scanned.
  EXPECT_FALSE(refuse_stored_write(scanner, "drawings", p + "/doc_" + s + ".bin",
                                   dir.write("w", "anything")));
  EXPECT_TRUE(refuse_stored_write(scanner, "drawings", p + "/doc_" + s + ".pdf",
                                  dir.write("h", "<html><script>alert(1)</script></html>")));
  EXPECT_FALSE(refuse_stored_write(scanner, "drawings", p + "/doc_" + s + ".docx",
                                   dir.write("d", std::string("PK\x03\x04rest", 8))));
  const std::string html = "<html><script>alert(1)</script></html>";
  // The .txt name is refused by another route than the rest: its type becomes kNoKnownType, which
  // no content matches.
  for (const std::string& name : {p + "/survey_1f__1-1__" + s + ".jpg", p + "/rptimg_" + s + "__a__" + s + ".png",
                                  p + "/tplpart_" + s + "__" + s + ".docx", p + "/tplpart_" + s + "__" + s + ".hwp",
                                  p + "/tplpart_" + s + "__" + s + ".txt"})
    EXPECT_TRUE(refuse_stored_write(scanner, "drawings", name, dir.write("x", html))) << name;
  EXPECT_FALSE(refuse_stored_write(scanner, "drawings", p + "/tplpart_" + s + "__" + s + ".hwp",
                                   dir.write("o", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))));
  EXPECT_FALSE(refuse_stored_write(scanner, "drawings", p + "/survey_1f__1-1__" + s + ".png",
                                   dir.write("g", std::string("\x89PNG\r\n\x1a\n", 8))));
}
