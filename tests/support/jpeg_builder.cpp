/*
 * Builds JPEG bytes in memory with libjpeg for tests, then edits finished files to make unusual
 * ones. makeJpeg takes the colour space and scan layout from a JpegRecipe. It fills one row at a
 * time, converting each pixel with pixelSamples, and copies libjpeg's buffer into a vector.
 * withDeclaredSize rewrites the frame header's size, and withRepeatedLastScan duplicates the final
 * scan. Any libjpeg error aborts the process through failed.
 */
#include "support/jpeg_builder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>

namespace qv::test {

namespace {

using platform::Colour;

// Components of one pixel as the compressor takes them.
void pixelSamples(Colour c, JpegColours colours, JSAMPLE* out) {
  switch (colours) {
    case JpegColours::Rgb:
      out[0] = c.r, out[1] = c.g, out[2] = c.b;
      return;
    case JpegColours::Grey:
      // Grey writes only the red component; green and blue are ignored.
      out[0] = c.r;
      return;
    case JpegColours::PlainCmyk:
    case JpegColours::AdobeCmyk:
    case JpegColours::AdobeYcck: {
      const int most = std::max({c.r, c.g, c.b});
      const auto ink = [most](int v) { return most ? (most - v) * 255 / most : 0; };
      // Example (200, 100, 0): most 200 gives inks 0, 127, 255 and black 55. Pure black gives inks
      // 0 and black 255, with most guarding the division.
      const int cmyk[4] = {ink(c.r), ink(c.g), ink(c.b), 255 - most};
      // Adobe-marked CMYK and YCCK are written as 255 minus each value.
      const bool inverted = colours != JpegColours::PlainCmyk;
      for (int i = 0; i < 4; ++i) out[i] = static_cast<JSAMPLE>(inverted ? 255 - cmyk[i] : cmyk[i]);
      return;
    }
  }
}

// A test's own picture that libjpeg refuses is a fault of the test.
[[noreturn]] void failed(j_common_ptr info) {
  // With error_exit replaced, libjpeg never resumes after an error: the message is printed and the
  // process aborts.
  char text[JMSG_LENGTH_MAX];
  (*info->err->format_message)(info, text);
  std::fprintf(stderr, "makeJpeg: %s\n", text);
  std::abort();
}

}  // namespace

std::vector<uint8_t> makeJpeg(const JpegRecipe& recipe) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  // Set after jpeg_std_error fills in the default, and before creation, so errors during creation
  // also reach failed.
  errors.error_exit = failed;
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // libjpeg allocates buffer and sets size as it writes. Both are final only after
  // jpeg_finish_compress, and buffer is released with free.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(recipe.width);
  info.image_height = static_cast<JDIMENSION>(recipe.height);
  switch (recipe.colours) {
    case JpegColours::Rgb:
      info.input_components = 3, info.in_color_space = JCS_RGB;
      break;
    case JpegColours::Grey:
      info.input_components = 1, info.in_color_space = JCS_GRAYSCALE;
      break;
    default:
      // Every CMYK kind feeds four components as JCS_CMYK; YCCK is switched to after the defaults.
      info.input_components = 4, info.in_color_space = JCS_CMYK;
      break;
  }
  // jpeg_set_defaults derives the output colour space and Adobe marker from in_color_space, so the
  // two overrides below must follow it.
  jpeg_set_defaults(&info);
  if (recipe.colours == JpegColours::AdobeYcck) jpeg_set_colorspace(&info, JCS_YCCK);
  if (recipe.colours == JpegColours::PlainCmyk) info.write_Adobe_marker = FALSE;
  jpeg_set_quality(&info, recipe.quality, TRUE);
  // info.scan_info points into this vector, so it stays alive at function scope through
  // compression.
  std::vector<jpeg_scan_info> script;
  if (recipe.scans == JpegScans::Progressive) jpeg_simple_progression(&info);
  // One DC scan of all components, then one AC scan per component over coefficients 1 to 63. A
  // three-component picture therefore gets four scans.
  if (recipe.scans == JpegScans::SpectralOnly) {
    jpeg_scan_info dc{};
    dc.comps_in_scan = info.num_components;
    for (int c = 0; c < info.num_components; ++c) dc.component_index[c] = c;
    script.push_back(dc);
    for (int c = 0; c < info.num_components; ++c) {
      jpeg_scan_info ac{};
      ac.comps_in_scan = 1;
      ac.component_index[0] = c;
      ac.Ss = 1;
      ac.Se = 63;
      script.push_back(ac);
    }
    info.scan_info = script.data();
    info.num_scans = static_cast<int>(script.size());
  }
  jpeg_start_compress(&info, TRUE);
  // One reused row of width times components samples, e.g. 10 RGB pixels give 30.
  std::vector<JSAMPLE> row(static_cast<size_t>(recipe.width) * info.input_components);
  while (info.next_scanline < info.image_height) {
    const int y = static_cast<int>(info.next_scanline);
    for (int x = 0; x < recipe.width; ++x)
      pixelSamples(recipe.colour(x, y), recipe.colours,
                   &row[static_cast<size_t>(x) * info.input_components]);
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  // Copied before destroying and freeing, because buffer belongs to the memory destination.
  std::vector<uint8_t> bytes(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return bytes;
}

std::vector<uint8_t> solidJpeg(int width, int height, Colour colour) {
  JpegRecipe recipe;
  recipe.width = width;
  recipe.height = height;
  recipe.colour = [colour](int, int) { return colour; };
  return makeJpeg(recipe);
}

std::vector<uint8_t> withDeclaredSize(std::vector<uint8_t> jpeg, uint16_t width, uint16_t height) {
  // i + 9 < size keeps every index up to i + 8 inside the data.
  for (size_t i = 0; i + 9 < jpeg.size(); ++i) {
    // SOF0 (baseline), SOF1 (extended) or SOF2 (progressive): FF Cn, length,
    // precision, height, width.
    if (jpeg[i] == 0xFF && jpeg[i + 1] >= 0xC0 && jpeg[i + 1] <= 0xC2) {
      // Big-endian: a height of 320 (0x0140) becomes the bytes 01 40.
      jpeg[i + 5] = static_cast<uint8_t>(height >> 8), jpeg[i + 6] = static_cast<uint8_t>(height);
      jpeg[i + 7] = static_cast<uint8_t>(width >> 8), jpeg[i + 8] = static_cast<uint8_t>(width);
      return jpeg;
    }
  }
  // Reached when no FF C0 to FF C2 pair exists, e.g. for an empty vector.
  throw std::runtime_error("no frame header");
}

std::vector<uint8_t> withRepeatedLastScan(std::vector<uint8_t> jpeg, int extra) {
  // Entropy-coded data never holds FF DA (a data FF is followed by 00), so the
  // last FF DA starts the last scan, which runs to the end marker FF D9.
  size_t start = jpeg.size();
  for (size_t i = 0; i + 1 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) start = i;
  // The last two bytes are taken to be the end marker.
  const size_t end = jpeg.size() - 2;
  if (start >= end) throw std::runtime_error("no scan");
  const std::vector<uint8_t> scan(jpeg.begin() + static_cast<std::ptrdiff_t>(start),
                                  jpeg.begin() + static_cast<std::ptrdiff_t>(end));
  std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(end));
  // extra copies follow the original last scan, so extra 2 gives three of it in a row; zero or
  // less returns the input unchanged.
  for (int i = 0; i < extra; ++i) out.insert(out.end(), scan.begin(), scan.end());
  out.insert(out.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(end), jpeg.end());
  return out;
}

}  // namespace qv::test
