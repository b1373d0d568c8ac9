// JPEG pictures through libjpeg's 6b interface. libjpeg reports errors by
// calling back; the callbacks here jump back (longjmp) to the stage that is
// running, whose frame holds nothing with a destructor, and the stage returns
// false. Objects with destructors live in the caller's frame, which no jump
// leaves.

#include <csetjmp>
#include <cstdio>

#include "platform/graphics/image_decode.h"
#include "platform/system/files.h"

// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>

namespace qv::platform {

namespace {

// How the decoded samples become colours.
enum class Samples { Grey, Rgb, Cmyk, InvertedCmyk };

struct JpegJob {
  jpeg_decompress_struct info{};
  jpeg_error_mgr errors{};
  jpeg_progress_mgr progress{};
  std::jmp_buf stage;
  int32_t maxScans = 0;
  Samples samples = Samples::Rgb;
};

JpegJob& jobOf(j_common_ptr info) {
  return *static_cast<JpegJob*>(info->client_data);
}

[[noreturn]] void leaveStage(j_common_ptr info) {
  std::longjmp(jobOf(info).stage, 1);
}

// Level -1 is a warning (corrupt data, a file cut short): the decode ends.
// Other levels are trace messages, ignored.
void onMessage(j_common_ptr info, int level) {
  if (level < 0) leaveStage(info);
}

void noOutput(j_common_ptr) {}

// Called at least once per scan while a file of several scans is read in.
void countScans(j_common_ptr info) {
  if (!info->is_decompressor) return;
  if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > jobOf(info).maxScans)
    leaveStage(info);
}

void prepare(JpegJob& job, int32_t maxScans) {
  job.info.err = jpeg_std_error(&job.errors);
  job.errors.error_exit = leaveStage;
  job.errors.emit_message = onMessage;
  job.errors.output_message = noOutput;
  job.info.client_data = &job;
  job.progress.progress_monitor = countScans;
  job.maxScans = maxScans;
}

// Releases libjpeg's object on every way out; harmless before it is created.
class JpegRelease {
 public:
  explicit JpegRelease(jpeg_decompress_struct& info) : info_(info) {}
  ~JpegRelease() { jpeg_destroy_decompress(&info_); }
  JpegRelease(const JpegRelease&) = delete;
  JpegRelease& operator=(const JpegRelease&) = delete;

 private:
  jpeg_decompress_struct& info_;
};

// The output colour space for the file's own; false for one we cannot show.
bool chooseSamples(JpegJob& job) {
  switch (job.info.jpeg_color_space) {
    case JCS_GRAYSCALE:
      job.info.out_color_space = JCS_GRAYSCALE;
      job.samples = Samples::Grey;
      return true;
    case JCS_YCbCr:
    case JCS_RGB:
      job.info.out_color_space = JCS_RGB;
      job.samples = Samples::Rgb;
      return true;
    case JCS_CMYK:
    case JCS_YCCK:
      // libjpeg turns YCCK into CMYK but not CMYK into RGB. Files with an
      // Adobe marker (Photoshop's) store CMYK inverted.
      job.info.out_color_space = JCS_CMYK;
      job.samples = job.info.saw_Adobe_marker ? Samples::InvertedCmyk : Samples::Cmyk;
      return true;
    default:
      return false;
  }
}

// The smallest scale M/8 whose output covers the wanted size; 8/8 when none does.
void chooseScale(jpeg_decompress_struct& info, Size cover) {
  for (unsigned m = 1; m <= 8; ++m) {
    info.scale_num = m;
    info.scale_denom = 8;
    jpeg_calc_output_dimensions(&info);
    if (static_cast<int64_t>(info.output_width) >= cover.width &&
        static_cast<int64_t>(info.output_height) >= cover.height)
      return;
  }
}

// Header, limits, scale and start. file, when not null, is read instead of bytes.
bool startJpeg(JpegJob& job, const ImageRequest& request, std::FILE* file,
               std::span<const uint8_t> bytes) {
  if (setjmp(job.stage)) return false;
  jpeg_create_decompress(&job.info);
  job.info.mem->max_memory_to_use = static_cast<long>(request.limits.maxDecoderBytes);
  job.info.progress = &job.progress;
  if (file)
    jpeg_stdio_src(&job.info, file);
  else
    jpeg_mem_src(&job.info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  if (jpeg_read_header(&job.info, TRUE) != JPEG_HEADER_OK) return false;
  const int64_t pixels =
      static_cast<int64_t>(job.info.image_width) * static_cast<int64_t>(job.info.image_height);
  if (pixels > request.limits.maxPixels) return false;
  if (!chooseSamples(job)) return false;
  chooseScale(job.info, request.cover);
  return jpeg_start_decompress(&job.info) != FALSE;
}

uint8_t scaled(unsigned a, unsigned b) {
  return static_cast<uint8_t>((a * b + 127) / 255);
}

void convertRow(const JSAMPLE* in, Samples samples, uint16_t* out, unsigned width) {
  for (unsigned x = 0; x < width; ++x) {
    Colour c;
    switch (samples) {
      case Samples::Grey:
        c = {in[x], in[x], in[x]};
        break;
      case Samples::Rgb:
        c = {in[3 * x], in[3 * x + 1], in[3 * x + 2]};
        break;
      case Samples::Cmyk: {
        const unsigned k = 255u - in[4 * x + 3];
        c = {scaled(255u - in[4 * x], k), scaled(255u - in[4 * x + 1], k),
             scaled(255u - in[4 * x + 2], k)};
        break;
      }
      case Samples::InvertedCmyk: {
        const unsigned k = in[4 * x + 3];
        c = {scaled(in[4 * x], k), scaled(in[4 * x + 1], k), scaled(in[4 * x + 2], k)};
        break;
      }
    }
    out[x] = pack565(c);
  }
}

// Every scanline into out (output_width x output_height), then the end of the file.
bool readJpegRows(JpegJob& job, Surface& out) {
  if (setjmp(job.stage)) return false;
  jpeg_decompress_struct& info = job.info;
  JSAMPARRAY row = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                             info.output_width * info.output_components, 1);
  while (info.output_scanline < info.output_height) {
    const int y = static_cast<int>(info.output_scanline);
    if (jpeg_read_scanlines(&info, row, 1) != 1) return false;
    convertRow(row[0], job.samples, out.row(y), info.output_width);
  }
  return jpeg_finish_decompress(&info) != FALSE;
}

std::optional<Surface> decodeJpeg(std::FILE* file, std::span<const uint8_t> bytes,
                                  const ImageRequest& request) {
  JpegJob job;
  prepare(job, request.limits.maxScans);
  JpegRelease release(job.info);
  if (!startJpeg(job, request, file, bytes)) return std::nullopt;
  // Within the pixel budget: the header was checked before the start.
  std::optional<Surface> out(std::in_place, static_cast<int>(job.info.output_width),
                             static_cast<int>(job.info.output_height));
  if (out->empty() || !readJpegRows(job, *out)) return std::nullopt;
  return out;
}

}  // namespace

std::optional<Surface> decodeJpegFile(std::u16string_view path, const ImageRequest& request) {
  const CFile file = openCFile(path, "rb");
  if (!file) return std::nullopt;
  return decodeJpeg(file.get(), {}, request);
}

std::optional<Surface> decodeJpegBytes(std::span<const uint8_t> bytes,
                                       const ImageRequest& request) {
  if (bytes.empty()) return std::nullopt;  // libjpeg's memory source refuses none
  return decodeJpeg(nullptr, bytes, request);
}

}  // namespace qv::platform
