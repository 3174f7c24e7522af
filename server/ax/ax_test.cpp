/*
 * Feeds small made-up inputs to the image reader, the streaming body reader, the scale, floor and
 * text parsers, the request checks, the worker pool and the review rules, and compares the results
 * with fixed answers. The helpers at the top encode images in memory and turn a thrown AxError
 * into a status number. The floor and standards tests read their cases from JSON files in the test
 * data folder and fail without them. Many tests are tables in which a zero or an empty string
 * stands for "no result".
 */
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <webp/encode.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <opencv2/imgproc.hpp>

#include "ax/body_stream.hpp"
#include "ax/errors.hpp"
#include "ax/floor_codes.hpp"
#include "ax/image_input.hpp"
#include "ax/plan_reading.hpp"
#include "ax/request_fields.hpp"
#include "ax/review_rules.hpp"
#include "ax/scale.hpp"
#include "ax/standards.hpp"
#include "ax/text_keys.hpp"
#include "ax/worker_pool.hpp"

using namespace norvane::server::ax;

namespace {

std::string png_bytes(int width, int height, std::uint8_t grey) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width * height), grey);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_GRAY;
  png_alloc_size_t size = 0;
  // With no buffer, libpng only reports the space needed in size; the second call then writes the
  // image.
  png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
  std::string out(size, '\0');
  png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr);
  // The second call sets size to the bytes really written, so the string is cut to that.
  out.resize(size);
  return out;
}

// Grey or RGB pixels as a JPEG (colour as libjpeg stores it by default: chroma at half size).
std::string jpeg_of(const cv::Mat& pixels, bool progressive = false) {
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  // Starting from null and 0 makes libjpeg allocate the buffer itself; this function then owns it
  // and releases it with free.
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(pixels.cols);
  info.image_height = static_cast<JDIMENSION>(pixels.rows);
  info.input_components = pixels.channels();
  info.in_color_space = pixels.channels() == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&info);
  // Has to come after jpeg_set_defaults, which would reset the scan script, and before compression
  // starts.
  if (progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  // jpeg_write_scanlines advances next_scanline, so the loop needs no counter of its own.
  while (info.next_scanline < info.image_height) {
    // libjpeg's row type is not const, although compression only reads the row.
    JSAMPROW line = const_cast<JSAMPROW>(pixels.ptr(static_cast<int>(info.next_scanline)));
    jpeg_write_scanlines(&info, &line, 1);
  }
  jpeg_finish_compress(&info);
  // buffer and size are final only after jpeg_finish_compress, and the copy must be made before
  // free.
  std::string out(reinterpret_cast<char*>(buffer), size);
  jpeg_destroy_compress(&info);
  free(buffer);
  return out;
}

// cv::Mat takes rows before columns, so height comes first.
std::string jpeg_bytes(int width, int height, std::uint8_t grey) { return jpeg_of(cv::Mat(height, width, CV_8UC1, cv::Scalar(grey))); }

// Lossless RGB with rows of width * 3 bytes. The encoder allocates the output, which must go back
// through WebPFree.
std::string webp_bytes(int width, int height) {
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width * height * 3), 40);
  std::uint8_t* out = nullptr;
  auto size = WebPEncodeLosslessRGB(rgb.data(), width, height, width * 3, &out);
  std::string bytes(reinterpret_cast<char*>(out), size);
  WebPFree(out);
  return bytes;
}

// A PNG signature and IHDR declaring any size, with nothing after it.
std::string png_header_only(unsigned width, unsigned height) {
  // The length is given because the literal contains NULs: 8 bytes of signature, 4 of chunk length
  // and 4 of chunk name.
  std::string out("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  // PNG numbers are big-endian: 8192 (0x2000) is written as 00 00 20 00.
  for (unsigned v : {width, height})
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xff);
  // Completes the 13 bytes of IHDR after two 4-byte sizes: bit depth 8, grey, then three zero
  // settings.
  return out + std::string("\x08\x00\x00\x00\x00", 5);
}

// Gathers bits and emits a character for each six. "A" (0x41) gives 16, "Q", and keeps the bits
// 01; those are padded to 010000, another "Q", and "==" fills the group to four. Old bits
// overflowing out of buffer do no harm, as only the lowest ones are read.
std::string base64(const std::string& bytes) {
  static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned buffer = 0;
  int bits = 0;
  for (unsigned char c : bytes) {
    buffer = (buffer << 8) | c;
    bits += 8;
    while (bits >= 6) out += alphabet[(buffer >> (bits -= 6)) & 63];
  }
  if (bits > 0) out += alphabet[(buffer << (6 - bits)) & 63];
  while (out.size() % 4) out += '=';
  return out;
}

// 200 stands for "nothing thrown". Exceptions of other types pass through and fail the test.
int status_of(const std::function<void()>& check) {
  try {
    check();
  } catch (const AxError& error) {
    return error.status;
  }
  return 200;
}

}  // namespace

TEST(AxImages, SniffsTheFormatAndSizeFromTheHeaderAndDecodesToGrey) {
  // Width and height differ, so swapping them would show, and both are odd, so no format can rely
  // on even sizes.
  struct Case {
    std::string bytes;
    ImageFormat format;
  } cases[] = {{png_bytes(31, 17, 200), ImageFormat::png}, {jpeg_bytes(31, 17, 200), ImageFormat::jpeg},
               {webp_bytes(31, 17), ImageFormat::webp}};
  for (const auto& c : cases) {
    auto header = read_image_header(c.bytes);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->format, c.format);
    EXPECT_EQ(header->width, 31);
    EXPECT_EQ(header->height, 17);
    auto gray = decode_gray(c.bytes, *header);
    ASSERT_EQ(gray.size(), cv::Size(31, 17));
    EXPECT_EQ(gray.type(), CV_8UC1);
    // A truncated file is refused by the decoder, not half read.
    EXPECT_TRUE(decode_gray(c.bytes.substr(0, c.bytes.size() / 2), *header).empty());
  }
  // Near misses: RIFF is also the container of WebP, but this one holds WAVE. The explicit lengths
  // keep the bytes after the NULs.
  for (std::string other : {std::string("GIF89a\x01\x00\x01\x00", 10), std::string("RIFF\0\0\0\0WAVEfmt ", 16),
                            std::string("%PDF-1.7"), std::string()})
    EXPECT_FALSE(read_image_header(other)) << other;
}

TEST(AxImages, APartDecodesToTheWholesPixelsAndDamageBeyondItIsStillFound) {
  cv::Mat colour(75, 100, CV_8UC3);
  // Noise from a fixed seed is the same on every run and differs from pixel to pixel, so a part
  // taken one pixel off would not match.
  cv::RNG(3).fill(colour, cv::RNG::UNIFORM, 0, 256);
  cv::line(colour, {0, 10}, {99, 60}, cv::Scalar(0, 0, 0), 3);
  cv::Mat grey;
  cv::cvtColor(colour, grey, cv::COLOR_RGB2GRAY);
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {{"grey", jpeg_of(grey)}, {"colour", jpeg_of(colour)}, {"progressive, decoded whole", jpeg_of(colour, true)}};
  for (const auto& c : cases) {
    auto header = read_image_header(c.bytes);
    ASSERT_TRUE(header) << c.name;
    auto whole = decode_gray(c.bytes, *header);
    ASSERT_EQ(whole.size(), cv::Size(100, 75)) << c.name;
    // An offset that lies on no 8-pixel block edge, a part ending exactly at the lower right
    // corner, the last single pixel, and the whole image.
    for (cv::Rect part : {cv::Rect(17, 9, 40, 30), cv::Rect(64, 48, 36, 27), cv::Rect(99, 74, 1, 1), cv::Rect(0, 0, 100, 75)}) {
      auto pixels = decode_gray(c.bytes, *header, part);
      ASSERT_EQ(pixels.size(), part.size()) << c.name;
      // The largest difference of any pixel must be 0, so a part has to equal the same area of the
      // full decode exactly, not just closely.
      EXPECT_EQ(cv::norm(pixels, whole(part), cv::NORM_INF), 0) << c.name << " " << part;
    }
    // The cut removes the last fifth of the file while the part asked for lies in the top ten
    // rows, so reading just enough for the part would miss the damage.
    EXPECT_TRUE(decode_gray(c.bytes.substr(0, c.bytes.size() * 4 / 5), *header, {0, 0, 20, 10}).empty()) << c.name;
  }
}

TEST(AxImages, LimitsComeFromTheDeclaredSize) {
  // Two limits are pinned: a side of 8192 passes and 8193 does not, and 36,000,000 pixels pass
  // while 40,960,000 do not, even with both sides allowed.
  struct Case {
    unsigned width, height;
    bool within;
  } cases[] = {{8192, 4000, true}, {8193, 10, false}, {10, 8193, false}, {6400, 6400, false}, {6000, 6000, true}};
  for (const auto& c : cases) {
    // A header alone is enough, because the size is judged before any pixel is decoded.
    auto header = read_image_header(png_header_only(c.width, c.height));
    ASSERT_TRUE(header);
    EXPECT_EQ(within_image_limits(*header), c.within) << c.width << "x" << c.height;
  }
}

TEST(AxImages, Base64) {
  EXPECT_EQ(decode_base64("aGVsbG8="), "hello");
  // Line breaks are skipped and missing padding is accepted.
  EXPECT_EQ(decode_base64("aGVs\nbG8"), "hello");
  EXPECT_FALSE(decode_base64("aGVs*G8="));
  // Nothing but white space may follow the padding.
  EXPECT_FALSE(decode_base64("aGVsbG8=x"));
  // One character carries six bits, too few for a byte.
  EXPECT_FALSE(decode_base64("a"));
  EXPECT_EQ(decode_base64(""), "");
  EXPECT_EQ(decode_base64(" \tQQ==\r\n"), "A");
  EXPECT_FALSE(decode_base64("QQ\xc3\xa9=="));  // a character past ASCII
  // Covers all 256 byte values, so a mistake with bytes from 0x80 up, where char may be negative,
  // would show.
  std::string every_byte(256, '\0');
  for (int i = 0; i < 256; ++i) every_byte[static_cast<std::size_t>(i)] = static_cast<char>(i);
  EXPECT_EQ(decode_base64("AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4OTo7PD0+P0BBQkNERUZHSElKS0xNTk9QUVJTVFVWV1hZWltcXV5fYGFiY2RlZmdoaWprbG1ub3BxcnN0dXZ3eHl6e3x9fn+AgYKDhIWGh4iJiouMjY6PkJGSk5SVlpeYmZqbnJ2en6ChoqOkpaanqKmqq6ytrq+wsbKztLW2t7i5uru8vb6/wMHCw8TFxsfIycrLzM3Oz9DR0tPU1dbX2Nna29zd3t/g4eLj5OXm5+jp6uvs7e7v8PHy8/T19vf4+fr7/P3+/w=="), every_byte);
}

// Parsed as routes read bodies: in chunks of the given size.
nlohmann::json streamed(const std::string& text, std::size_t chunk) {
  Base64FieldStream stream;
  for (std::size_t at = 0; at < text.size(); at += chunk) stream.feed(std::string_view(text).substr(at, chunk));
  // The last argument turns parse errors into a discarded value instead of an exception, and
  // images are attached only to a body that parsed.
  auto body = nlohmann::json::parse(stream.json_text(), nullptr, false);
  if (!body.is_discarded()) attach_images(body, stream.images());
  return body;
}

TEST(AxBodyStream, DecodesImageFieldsWhileReadingAndLeavesEverythingElseAsSent) {
  const std::string png = png_bytes(9, 7, 200);
  // Mixes real image fields, plain and nested, with look-alikes: a key without the suffix, a key
  // written with an escape, and a quoted field name inside a string value.
  const std::string text = R"({"pageImageBase64" : ")" + base64(png) +
                           R"(", "userPrompt": "QUJD", "pages": [{"imageBase64":"QUI="}, {"imageBase64":"QUJD"}, {"imageBase64":"QUJDQUJD QUJD"}],)"
                           R"( "\u0041Base64": "QUJD", "note": "a \"Base64\": \"QUJD\"", "beforeImageBase64": null})";
  // Small chunks split keys, escapes and groups of four base64 characters at different places; the
  // answers must not depend on where.
  for (std::size_t chunk : {1u, 2u, 3u, 5u, 4096u}) {
    const auto body = streamed(text, chunk);
    ASSERT_FALSE(body.is_discarded()) << chunk;
    EXPECT_EQ(page_image(body, "pageImageBase64").bytes, png) << chunk;
    // get_binary throws unless the field holds bytes, so this also proves that the text was
    // replaced.
    const auto bytes_at = [&](int page) {
      const auto& binary = body["pages"][page]["imageBase64"].get_binary();
      return std::string(binary.begin(), binary.end());
    };
    EXPECT_EQ(bytes_at(0), "AB") << chunk;
    EXPECT_EQ(bytes_at(1), "ABC") << chunk;
    EXPECT_EQ(bytes_at(2), "ABCABCABC") << chunk;
    // Its value is valid base64, but the key does not end in "Base64", so it stays text.
    EXPECT_EQ(body["userPrompt"], "QUJD");
    EXPECT_EQ(body["ABase64"], "QUJD");  // an escaped key names no image field
    EXPECT_EQ(body["note"], "a \"Base64\": \"QUJD\"");
    EXPECT_FALSE(optional_page_image(body, "beforeImageBase64"));
  }
}

TEST(AxBodyStream, GivesBackTextThatIsNoBase64ForTheFieldsOwnCheck) {
  // Each value begins with valid base64, so the stream has already accepted some characters when
  // the trouble appears and must restore them too.
  struct Case {
    const char* value;
    const char* text;  // what the field holds after reading
  } cases[] = {
      {"QUJDRE***", "QUJDRE***"},
      {"QUJD\\/A", "QUJD\\/A"},
      {"QUJDR", "QUJDR"},
      {"QQ==QQ", "QQ==QQ"},
      {"QUJDQUJD QU*", "QUJDQUJD QU*"},
  };
  for (const auto& c : cases)
    for (std::size_t chunk : {3u, 4096u}) {
      const auto body = streamed(std::string(R"({"pageImageBase64":")") + c.value + "\"}", chunk);
      ASSERT_FALSE(body.is_discarded()) << c.value;
      // The expected text goes through the JSON parser as well, so that the escaped slash is
      // compared as the plain "/" it stands for.
      EXPECT_EQ(body["pageImageBase64"], nlohmann::json::parse(std::string("\"") + c.text + "\"")) << c.value << " " << chunk;
      EXPECT_THROW(page_image(body, "pageImageBase64"), AxError) << c.value;
    }
  // An unfinished string must stay broken JSON and not be closed by the stream.
  EXPECT_TRUE(streamed(R"({"pageImageBase64":"QUJD)", 2).is_discarded());
}

TEST(AxScale, WrittenScales) {
  // With a separator, ratios outside the presets count, as 1/95 shows. Without one, the digits
  // after the leading 1 must be a preset: "1100" beside the label reads as 1:100, while "1250"
  // gives nothing. A labelled scale wins over an earlier bare one, and a time such as 11:30 is no
  // scale.
  struct Case {
    const char* text;
    double ratio;  // 0: none
    bool named;
  } cases[] = {{"S=1/95", 95, true},         {"SCALE 1:1,000", 1000, true}, {"축척 : 1/50", 50, true},
               {"1/75", 75, false},          {"scale: 1 : 200", 200, true}, {"A1 1:100  A3 1:200", 100, false},
               {"회의 11:30", 0, false},      {"SCALE : NONE", 0, false},    {"2.1/4", 0, false},
               {"1:0", 0, false},            {"A3 1:200 SCALE 1/100", 100, true},
               // The separator lost beside the label: a preset only, and never without the label.
               {"축척 1100", 100, true},       {"SCALE:150", 50, true},       {"S=1 200", 200, true},
               {"축척 11000", 1000, true},     {"축척 1250", 0, false},       {"SCALE 100", 0, false},
               {"축척 11100", 0, false},       {"1100", 0, false},            {"축척 1100.5", 0, false}};
  for (const auto& c : cases) {
    auto scale = parse_scale_text(c.text);
    if (c.ratio == 0) {
      EXPECT_FALSE(scale) << c.text;
      // Skips the checks below, which would dereference an empty result.
      continue;
    }
    ASSERT_TRUE(scale) << c.text;
    EXPECT_EQ(scale->ratio, c.ratio) << c.text;
    EXPECT_EQ(scale->named, c.named) << c.text;
  }
  EXPECT_TRUE(parse_scale_text("축척 1100")->separator_lost);
  EXPECT_FALSE(parse_scale_text("축척 1:100")->separator_lost);
  EXPECT_EQ(nearest_preset(95), 100);
  // 75 lies 25 away from both 50 and 100.
  EXPECT_EQ(nearest_preset(75), 50);  // a tie goes to the first preset
  // Beyond the largest preset the largest is returned.
  EXPECT_EQ(nearest_preset(5000), 1000);
}

TEST(AxScale, DimensionsRaiseOrLowerTheConfidence) {
  WrittenScale written{100, true};
  // The baseline: a labelled scale with no dimensions to check it.
  EXPECT_EQ(estimate_scale(written, {})->confidence, 0.7);
  // Three dimensions close to 1:100 confirm the written scale and raise the confidence.
  EXPECT_EQ(estimate_scale(written, {99.2, 100.9, 100.1})->confidence, 0.95);
  // Three that agree on about 1:200 contradict it. The confidence falls, but an estimate is still
  // returned.
  EXPECT_EQ(estimate_scale(written, {200, 201, 199})->confidence, 0.4);
  // Two agreeing pairs check nothing.
  EXPECT_EQ(estimate_scale(written, {200, 201, 120})->confidence, 0.7);
  // Three of the four agree near 50, and the stray 120 does not prevent a proposal. It must stay
  // below the 0.7 of an unchecked written scale.
  auto alone = estimate_scale(std::nullopt, {49.6, 50.3, 50.9, 120});
  ASSERT_TRUE(alone);
  EXPECT_EQ(alone->text, "1:50");
  EXPECT_NEAR(alone->confidence, 0.525, 1e-9);
  EXPECT_LT(alone->confidence, 0.7);
  // One pair, or two, or agreeing dimensions far from any standard ratio propose nothing.
  EXPECT_FALSE(estimate_scale(std::nullopt, {}));
  EXPECT_FALSE(estimate_scale(std::nullopt, {10.2}));
  EXPECT_FALSE(estimate_scale(std::nullopt, {101, 102, 240}));
  // These agree with one another, but 80 is far from both 50 and 100.
  EXPECT_FALSE(estimate_scale(std::nullopt, {80, 80.5, 81}));
  // About two percent off is still close enough to be named 1:100.
  EXPECT_EQ(estimate_scale(std::nullopt, {101.5, 102, 102.4})->text, "1:100");
  // 3,600 mm over a line of 102.04 pt at 0.3528 mm a point is 1:100.
  EXPECT_NEAR(ratio_from_dimension(3600, 102.04), 100, 0.01);
}

TEST(AxFloors, GoldenTableSharedWithTheWebApplication) {
  std::ifstream file(NORVANE_AX_TESTDATA "/floor_codes.json");
  // A missing file reads as empty and makes parse throw, so the test cannot pass with no cases
  // run.
  auto table = nlohmann::json::parse(file);
  for (const auto& row : table["cases"])
    EXPECT_EQ(parse_floor_codes(row[0].get<std::string>()), row[1].get<std::vector<std::string>>()) << row[0];
}

TEST(AxRequests, FieldChecks) {
  auto image = base64(png_bytes(8, 8, 255));
  nlohmann::json good = {{"pageImageBase64", image},
                         {"regionPolygon", {{{"x", 0.1}, {"y", 0.1}}, {{"x", 0.5}, {"y", 0.1}}, {{"x", 0.5}, {"y", 0.4}}}},
                         {"pageSizePt", {{"width", 2384}, {"height", 1684}}},
                         {"question", "축척은?"}};
  // Works on a copy of the good body, so each case has exactly one field changed and its status
  // can be put down to that field.
  auto with = [&](const std::string& key, nlohmann::json value) {
    auto body = good;
    body[key] = std::move(value);
    return body;
  };
  // 2,000 syllables take 6,000 bytes and must still pass: the limit on the question counts
  // characters, not bytes.
  std::string hangul_2000;
  for (int i = 0; i < 2000; ++i) hangul_2000 += "가";
  struct Case {
    std::string name;
    nlohmann::json body;
    int status;
  } cases[] = {
      {"good", good, 200},
      {"not base64", with("pageImageBase64", "***"), 400},
      {"not an image", with("pageImageBase64", base64("GIF89a......")), 400},
      {"too many pixels", with("pageImageBase64", base64(png_header_only(7000, 7000))), 413},
      {"two points", with("regionPolygon", {{{"x", 0}, {"y", 0}}, {{"x", 1}, {"y", 1}}}), 400},
      {"outside 0..1", with("regionPolygon", {{{"x", 0}, {"y", 0}}, {{"x", 1.2}, {"y", 0}}, {{"x", 1}, {"y", 1}}}), 400},
      {"not a number", with("regionPolygon", {{{"x", "0"}, {"y", 0}}, {{"x", 1}, {"y", 0}}, {{"x", 1}, {"y", 1}}}), 400},
      {"zero width", with("pageSizePt", {{"width", 0}, {"height", 10}}), 400},
      {"negative ppm", with("pdfPointsPerMm", -1), 400},
      {"blank question", with("question", "  "), 400},
      {"2,000 characters", with("question", hangul_2000), 200},
      {"2,001 characters", with("question", std::string(2001, 'a')), 400},
  };
  for (const auto& c : cases)
    EXPECT_EQ(status_of([&] {
                // Runs the checks one after another on the same body; the first that throws
                // decides the status. Both sides of the 7000 by 7000 image are under 8192, so its
                // 413 comes from 49,000,000 pixels.
                page_image(c.body, "pageImageBase64");
                normalised_polygon(c.body, "regionPolygon");
                page_size(c.body);
                points_per_mm(c.body);
                question_text(c.body);
              }),
              c.status)
        << c.name;
}

TEST(AxText, DimensionValuesRebarMarksAndCoverNotes) {
  // A comma or a point is a thousands mark only before exactly three digits: "10.800" is 10800,
  // while "4.00" and "36,00" are nothing. Mixing both marks, a leading zero, an attached unit and
  // the small value 90 are refused too.
  struct Value {
    const char* word;
    double mm;
  } values[] = {{"3600", 3600}, {"3,600", 3600}, {"12,000", 12000}, {"36,00", 0}, {"90", 0}, {"0360", 0}, {"3600㎜", 0}, {"1,2000", 0},
                {"10.800", 10800}, {"4.00", 0}, {"1,200.000", 0}};
  for (const auto& v : values) EXPECT_EQ(dimension_value(v.word).value_or(0), v.mm) << v.word;

  // An H or S before the D is dropped and so is a spacing after "@", but "AD22" is refused. In
  // these cases a bar has two digits: "D1" and "D100" give none.
  struct Mark {
    const char* word;
    const char* bar;  // "" for none
  } marks[] = {{"HD22@200", "D22"}, {"SD25", "D25"}, {"D40", "D40"}, {"D1", ""}, {"DWG", ""}, {"AD22", ""}, {"D100", ""}};
  for (const auto& m : marks) EXPECT_EQ(rebar_mark(m.word).value_or(""), m.bar) << m.word;

  // One label serves both members, and the notes come in the order of the text. Without a word for
  // the exposure, the slab counts as indoor.
  auto notes = cover_notes("피복두께: 슬래브 15, 보 40");
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0].member_type, "slab_wall_joist");
  EXPECT_EQ(notes[0].exposure, "no_earth_indoor");
  EXPECT_EQ(notes[0].declared_mm, 15);
  EXPECT_EQ(notes[1].member_type, "beam_column");
  // "옥외 노출" (exposed outdoors) changes the exposure class.
  EXPECT_EQ(cover_notes("옥외 노출 벽 COVER 30")[0].exposure, "earth_exposed");
  // Names a slab and a number, but as a thickness, so it must not be taken for concrete cover.
  EXPECT_TRUE(cover_notes("슬래브 두께 200").empty());
}

// The same cases check the calculation panel's reading of the tables.
TEST(AxText, StandardsTablesMatchTheSharedCases) {
  std::ifstream file(NORVANE_AX_TESTDATA "/structural_cases.json");
  auto cases = nlohmann::json::parse(file);
  // A null mass in the shared file means that the bar is not in the table.
  for (const auto& c : cases.at("rebar")) EXPECT_EQ(rebar_listed(c.at("bar")), !c.at("unitMassKgM").is_null()) << c.at("bar");
  for (const auto& c : cases.at("cover")) {
    // An absent minimum is a valid answer and must match null in the file. Elsewhere -1 stands in
    // for it, so that a missing value cannot equal a listed cover.
    auto minimum = minimum_cover_mm(c.at("exposure"), c.at("memberType"));
    if (c.at("minMm").is_null()) EXPECT_FALSE(minimum) << c.dump();
    else EXPECT_EQ(minimum.value_or(-1), c.at("minMm").get<double>()) << c.dump();
  }
  EXPECT_EQ(rebar_standard().standard, "KS D 3504");
  EXPECT_EQ(cover_standard().version, "2022 (작성 시점)");
}

TEST(AxText, ThicknessIsReadFromTheNotes) {
  // The result is in metres whatever was written: 200 is read as millimetres and gives 0.2, while
  // 0.24 is already metres.
  struct Case {
    const char* line;
    double metres;  // 0: none
  } cases[] = {{"SLAB THK 200", 0.2}, {"T=150", 0.15}, {"슬래브 두께 0.24", 0.24}, {"THK. 180mm", 0.18}, {"거실", 0}};
  for (const auto& c : cases) {
    PageText text;
    text.lines.push_back({c.line, {}});
    EXPECT_EQ(written_thickness(text).value_or(0), c.metres) << c.line;
  }
}

TEST(AxText, KeysAreFoundWhateverTheSpaces) {
  EXPECT_EQ(text_after("도면 명: 1층 평면도", kTitleKeys), "1층 평면도");
  EXPECT_EQ(text_after("DWG. No. A-101", kNumberKeys), "A-101");
  // A key with nothing after it gives empty text, which is not the same as the nullopt below for a
  // line without the key.
  EXPECT_EQ(text_after("도면번호", kNumberKeys), "");
  EXPECT_FALSE(text_after("SCALE 1:50", kNumberKeys));
  EXPECT_EQ(rejoin_floor_words("지하 2 층 평면도"), "지하2층 평면도");
  EXPECT_EQ(rejoin_floor_words("1 층 평면도"), "1층 평면도");
  // Left as it was, unlike the Korean floor words above, whose number is joined to the word 층.
  EXPECT_EQ(rejoin_floor_words("A동 3 F"), "A동 3 F");
}

TEST(AxWorkers, QueuedWorkRunsOnFreedWorkersAndAFullPoolRefuses) {
  std::mutex mutex;
  std::condition_variable changed;
  int started = 0, finished = 0;
  bool release = false;
  // Occupies a worker until release is set. Waiting gives up the mutex, so other jobs and the test
  // can go on; once release is true, later jobs run straight through.
  auto blocking = [&](OcrEngine&) {
    std::unique_lock lock(mutex);
    ++started;
    changed.notify_all();
    changed.wait(lock, [&] { return release; });
    ++finished;
    changed.notify_all();
  };
  auto until = [&](auto done) {
    // The time limit turns a lost job into a failed check instead of a test that hangs.
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(10), done);
  };
  auto free_all = [&] {
    std::lock_guard lock(mutex);
    release = true;
    changed.notify_all();
  };
  {
    // Two workers and room for one queued job. The pool sits in an inner scope, so it is destroyed
    // before the mutex, the condition and the counters that its jobs use.
    WorkerPool pool(2, 1, "/nonexistent");
    // Room grows as the workers start; a started pool takes two at once.
    auto submit_when_room = [&] {
      // Tries for about ten seconds, 1000 times with 10 ms between.
      for (int tries = 0; tries < 1000; ++tries) {
        if (pool.try_submit(blocking)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      return false;
    };
    // Waits for each job to start before going on. Otherwise a job still in the queue could take
    // the one place that the next checks depend on.
    bool both = submit_when_room() && until([&] { return started == 1; }) && submit_when_room() &&
                until([&] { return started == 2; });
    // EXPECT and not ASSERT: returning here would skip free_all and destroy the pool while its
    // jobs still wait for release.
    EXPECT_TRUE(both);
    EXPECT_TRUE(both && pool.try_submit(blocking));   // waits in the queue
    EXPECT_FALSE(both && pool.try_submit(blocking));  // both busy, the queue full
    free_all();
    EXPECT_TRUE(until([&] { return finished == 3; }));
    // One at a time after that, each on whichever worker is idle, none lost.
    for (int i = 0; i < 20; ++i) {
      ASSERT_TRUE(pool.try_submit(blocking));
      // Three jobs finished earlier, so job i brings the count to 4 + i. Waiting for it each time
      // leaves the pool idle before the next one.
      ASSERT_TRUE(until([&] { return finished == 4 + i; }));
    }
  }  // stops with both workers waiting
  // Three blocking jobs and twenty single ones; the refused job never ran.
  EXPECT_EQ(started, 23);
}

TEST(AxReview, LengthToleranceGrowsForShortSpans) {
  // A3 at 1:100 sent at 1,024 px: about 41 mm a pixel.
  double mm_per_px = 1191.0 / 1024 * kMmPerPoint * 100;
  // One pixel is about 4% of a 1,000 mm span but only 0.4% of 10,800 mm, so the short span is
  // allowed more than 150 mm and the long one less than 756 mm.
  EXPECT_GT(length_tolerance_mm(1000, mm_per_px), 0.15 * 1000);
  EXPECT_LT(length_tolerance_mm(10800, mm_per_px), 0.07 * 10800);
  EXPECT_LT(length_tolerance_mm(10800, mm_per_px) / 10800, length_tolerance_mm(1000, mm_per_px) / 1000);
}

TEST(AxReview, TitleBlockFieldsAreMissingOnlyWhereTheBlockWasRead) {
  // Three rows of text marks in the title block corner of a 1,000 px page.
  PlanReading page;
  page.gray = cv::Mat(700, 1000, CV_8UC1, cv::Scalar(255));
  page.plan.size = page.gray.size();
  page.plan.text = cv::Mat::zeros(page.gray.size(), CV_8UC1);
  // Twenty marks a row, with rows starting at y = 450, 510 and 570. The word boxes used below each
  // span one such row completely.
  for (int row = 0; row < 3; ++row)
    for (int x = 700; x < 900; x += 10) page.plan.text(cv::Rect(x, 450 + row * 60, 6, 8)).setTo(255);
  // Replaces the words and rebuilds the lines from them, but leaves the rest of page alone, so
  // crop_wanted carries over from one call to the next until it is reset.
  auto rules_for = [&](std::vector<Word> words) {
    page.text.words = std::move(words);
    page.text.lines = join_lines(page.text.words);
    std::vector<std::string> rules;
    for (const auto& finding : text_findings(page)) rules.push_back(finding.rule_id + "/" + finding.category);
    return rules;
  };
  // Only the first row read: the number and the scale were not seen, not left out.
  EXPECT_EQ(rules_for({{"도면명: 평면도", {698, 448, 204, 12}, 90}}),
            std::vector<std::string>{"title-block-unreadable/unreadable"});
  // Every row read, confidently, and neither field among them.
  EXPECT_EQ(rules_for({{"도면명: 평면도", {698, 448, 204, 12}, 90},
                       {"설계: 김철수", {698, 508, 204, 12}, 90},
                       {"검토: 이영희", {698, 568, 204, 12}, 90}}),
            (std::vector<std::string>{"title-block-scale/missing", "title-block-number/missing"}));
  // Every row read, but from a block too small here, whose crop is asked for: unread.
  page.text.crop_wanted = cv::Rect(690, 440, 220, 150);
  EXPECT_EQ(rules_for({{"도면명: 평면도", {698, 448, 204, 12}, 90},
                       {"설계: 김철수", {698, 508, 204, 12}, 90},
                       {"검토: 이영희", {698, 568, 204, 12}, 90}}),
            std::vector<std::string>{"title-block-unreadable/unreadable"});
  // Cleared so that the next case depends on confidence alone: two rows at 30 leave the block
  // unread, even though the third gives a scale at 90.
  page.text.crop_wanted.reset();
  // Read but guessed at: unread.
  EXPECT_EQ(rules_for({{"SAB 1S", {698, 448, 204, 12}, 30}, {"BAS", {698, 508, 204, 12}, 30}, {"축척 1:100", {698, 568, 204, 12}, 90}}),
            std::vector<std::string>{"title-block-unreadable/unreadable"});
}
