// The least a measurement must do, in process: decode the JPEG, Otsu, one labelling.
// Prints {"p50":ms,"p95":ms} over the rounds.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <opencv2/imgproc.hpp>
#include <vector>

#include <jpeglib.h>  // after <cstdio>: it uses FILE and size_t

// Decodes the whole image row by row into one grey matrix. The handler from jpeg_std_error ends
// the process on a fatal decoding error, so no failure is returned to main.
static cv::Mat decode(const std::vector<unsigned char>& bytes) {
  jpeg_decompress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes.data(), bytes.size());
  jpeg_read_header(&info, TRUE);
  // Set between reading the header, which fills in default parameters, and starting decompression,
  // which fixes them. Grey output is one byte per pixel, matching CV_8UC1.
  info.out_color_space = JCS_GRAYSCALE;
  jpeg_start_decompress(&info);
  cv::Mat out(static_cast<int>(info.output_height), static_cast<int>(info.output_width), CV_8UC1);
  // jpeg_read_scanlines advances output_scanline itself, so the loop needs no counter.
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = out.ptr(static_cast<int>(info.output_scanline));
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return out;
}

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  cv::setNumThreads(0);
  std::ifstream file(argv[1], std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), {});
  int rounds = std::atoi(argv[2]);
  std::vector<double> ms;
  for (int i = 0; i < rounds; ++i) {
    auto start = std::chrono::steady_clock::now();
    // The matrices are new in each round, so their allocation is part of the time.
    cv::Mat gray = decode(bytes), ink, labels, stats, centroids;
    // Otsu picks the threshold and ignores the 0; the inversion makes dark pixels the nonzero
    // foreground that labelling needs.
    cv::threshold(gray, ink, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
    cv::connectedComponentsWithStats(ink, labels, stats, centroids, 8, CV_32S);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(ms.begin(), ms.end());
  // With 10 rounds, p50 takes index 5 and p95 takes index 9, the slowest.
  auto at = [&](double p) { return ms[std::min(ms.size() - 1, static_cast<std::size_t>(p * ms.size()))]; };
  std::printf("{\"p50\":%.3f,\"p95\":%.3f}\n", at(0.5), at(0.95));
}
