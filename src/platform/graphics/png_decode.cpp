// PNG pictures from memory through libpng. libpng reports errors by longjmp
// to the setjmp of the stage running; as with JPEGs, a stage's frame holds
// nothing with a destructor and the buffers live in the caller's frame.

#include <png.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/graphics/image_decode.h"

namespace qv::platform {

namespace {

// libpng allocates what an ancillary chunk's length claims, and inflates
// compressed text and profiles, before anything checks them: the ones not
// used here are never kept, and any other chunk's buffer stays below this.
constexpr png_alloc_size_t kChunkBytesMax = 1 << 20;
constexpr png_uint_32 kCachedChunksMax = 32;  // sPLT, text and unknown chunks kept
// Chunks of no use to the decode: passed over without a buffer.
constexpr char kIgnoredChunks[] =
    "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0sBIT\0sCAL\0sPLT\0sRGB\0"
    "tEXt\0tIME\0zTXt";  // each name ends in a zero byte, the last in the string's own
constexpr int kIgnoredChunkCount = sizeof kIgnoredChunks / 5;
// zlib's best case: a deflate stream never expands more than this.
constexpr uint64_t kDeflateRatioMax = 1032;

struct PngJob {
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::span<const uint8_t> bytes;
  size_t read = 0;
  // Known after the header.
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  bool interlaced = false;
  int passes = 1;  // of an interlaced picture: 7
  size_t rowBytes = 0;
  int channels = 0;  // 3 (RGB) or 4 (RGBA), 8 bits each
};

// libpng's read callback: bytes beyond the data are an error, never a short read.
void readFromMemory(png_structp png, png_bytep out, size_t count) {
  auto& job = *static_cast<PngJob*>(png_get_io_ptr(png));
  if (count > job.bytes.size() - job.read) png_error(png, "data ends");
  std::memcpy(out, job.bytes.data() + job.read, count);
  job.read += count;
}

[[noreturn]] void pngFailed(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

class PngRelease {
 public:
  explicit PngRelease(PngJob& job) : job_(job) {}
  ~PngRelease() { png_destroy_read_struct(&job_.png, job_.info ? &job_.info : nullptr, nullptr); }
  PngRelease(const PngRelease&) = delete;
  PngRelease& operator=(const PngRelease&) = delete;

 private:
  PngJob& job_;
};

// Keeps libpng's own allocations to what the pixel budget needs.
void limitPng(png_structp png, const ImageLimits& limits) {
  const auto side = static_cast<png_uint_32>(std::clamp<int64_t>(limits.maxPixels, 1, 0x7FFFFFFF));
  png_set_user_limits(png, side, side);
  png_set_chunk_malloc_max(png, kChunkBytesMax);
  png_set_chunk_cache_max(png, kCachedChunksMax);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER,
                              reinterpret_cast<png_const_bytep>(kIgnoredChunks),
                              kIgnoredChunkCount);
}

// Whether the bytes could hold the picture's rows at all: a file that cannot
// is refused before buffers are sized by its header.
bool rowsCanFit(const PngJob& job) {
  const uint64_t filtered = (uint64_t{png_get_rowbytes(job.png, job.info)} + 1) * job.height;
  return filtered <= uint64_t{job.bytes.size()} * kDeflateRatioMax;
}

// Reads the header, checks the budget and asks for 8-bit RGB or RGBA rows.
bool startPng(PngJob& job, const ImageLimits& limits) {
  if (setjmp(png_jmpbuf(job.png))) return false;
  png_set_read_fn(job.png, &job, readFromMemory);
  limitPng(job.png, limits);
  png_read_info(job.png, job.info);
  job.width = png_get_image_width(job.png, job.info);
  job.height = png_get_image_height(job.png, job.info);
  if (static_cast<int64_t>(job.width) * static_cast<int64_t>(job.height) > limits.maxPixels ||
      !rowsCanFit(job))
    return false;
  const int type = png_get_color_type(job.png, job.info);
  const int depth = png_get_bit_depth(job.png, job.info);
  if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(job.png);
  if (type == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(job.png);
  if (png_get_valid(job.png, job.info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(job.png);
  if (depth == 16) png_set_strip_16(job.png);
  if (!(type & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(job.png);
  job.passes = png_set_interlace_handling(job.png);
  job.interlaced = job.passes > 1;
  png_read_update_info(job.png, job.info);
  job.rowBytes = png_get_rowbytes(job.png, job.info);
  job.channels = png_get_channels(job.png, job.info);
  return job.channels == 3 || job.channels == 4;
}

// Every step-th pixel of a row from the middle of its group; transparent
// parts over black.
void convertRow(const uint8_t* in, int channels, int step, uint16_t* out, int width) {
  for (int x = 0; x < width; ++x) {
    const uint8_t* p = in + static_cast<size_t>(x * step + step / 2) * channels;
    Colour c{p[0], p[1], p[2]};
    if (channels == 4) {
      const unsigned a = p[3];
      c = {static_cast<uint8_t>((c.r * a + 127) / 255), static_cast<uint8_t>((c.g * a + 127) / 255),
           static_cast<uint8_t>((c.b * a + 127) / 255)};
    }
    out[x] = pack565(c);
  }
}

// Rows one by one into row (rowBytes), keeping every step-th into out.
bool readRowByRow(PngJob& job, int step, uint8_t* row, Surface& out) {
  if (setjmp(png_jmpbuf(job.png))) return false;
  for (png_uint_32 y = 0; y < job.height; ++y) {
    png_read_row(job.png, row, nullptr);
    const png_uint_32 kept = y / static_cast<png_uint_32>(step);
    if (y % step == static_cast<png_uint_32>(step / 2) &&
        kept < static_cast<png_uint_32>(out.height()))
      convertRow(row, job.channels, step, out.row(static_cast<int>(kept)), out.width());
  }
  return true;
}

// An interlaced picture comes in passes over every row. Only the kept rows
// are stored (kept: out's height rows of rowBytes), each gathering its pixels
// from every pass; the others go through row and are forgotten, so memory
// follows the decoded size, not the picture's.
bool readInterlaced(PngJob& job, int step, int passes, uint8_t* row, std::vector<uint8_t>& kept,
                    int keptRows) {
  if (setjmp(png_jmpbuf(job.png))) return false;
  for (int pass = 0; pass < passes; ++pass) {
    for (png_uint_32 y = 0; y < job.height; ++y) {
      const png_uint_32 index = y / static_cast<png_uint_32>(step);
      const bool keep = y % step == static_cast<png_uint_32>(step / 2) &&
                        index < static_cast<png_uint_32>(keptRows);
      png_read_row(job.png, keep ? kept.data() + index * job.rowBytes : row, nullptr);
    }
  }
  return true;
}

// The largest step that keeps the picture at least cover large; 1 when the
// picture is not larger than cover.
int chooseStep(png_uint_32 width, png_uint_32 height, Size cover) {
  const png_uint_32 across = width / static_cast<png_uint_32>(std::max(cover.width, 1));
  const png_uint_32 down = height / static_cast<png_uint_32>(std::max(cover.height, 1));
  return static_cast<int>(std::max<png_uint_32>(std::min(across, down), 1));
}

}  // namespace

std::optional<Surface> decodePngBytes(std::span<const uint8_t> bytes, const ImageRequest& request) {
  if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) return std::nullopt;
  PngJob job;
  job.bytes = bytes;
  job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, pngFailed, pngWarning);
  if (!job.png) return std::nullopt;
  PngRelease release(job);
  job.info = png_create_info_struct(job.png);
  if (!job.info || !startPng(job, request.limits)) return std::nullopt;

  const int step = chooseStep(job.width, job.height, request.cover);
  std::optional<Surface> out(std::in_place, static_cast<int>(job.width / step),
                             static_cast<int>(job.height / step));
  if (out->empty()) return std::nullopt;
  if (!job.interlaced) {
    std::vector<uint8_t> row(job.rowBytes);
    if (!readRowByRow(job, step, row.data(), *out)) return std::nullopt;
    return out;
  }
  std::vector<uint8_t> row(job.rowBytes);
  std::vector<uint8_t> kept(job.rowBytes * static_cast<size_t>(out->height()));
  if (!readInterlaced(job, step, job.passes, row.data(), kept, out->height())) return std::nullopt;
  for (int y = 0; y < out->height(); ++y)
    convertRow(kept.data() + job.rowBytes * static_cast<size_t>(y), job.channels, step, out->row(y),
               out->width());
  return out;
}

}  // namespace qv::platform
