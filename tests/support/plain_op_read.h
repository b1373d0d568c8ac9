#pragma once
// The reference for Opus output: libopusfile driven the plainest way,
// op_open_file and op_read_stereo (op_read for a mono file) until it answers 0
// or an error. Header-only, for the test folders that link libopusfile.

#include <opusfile.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qv::test {

struct PlainOpusDecode {
  bool opened = false;
  int64_t totalSamples = 0;  // op_pcm_total(-1)
  int32_t bitrate = 0;       // op_bitrate(-1), bit/s
  int lastRead = 0;          // what ended the loop: 0 or a negative error
  int holes = 0;             // OP_HOLE answers read past
  std::vector<int16_t> samples;
};

// Decodes path to `channels` (1: op_read of a mono file, 2: op_read_stereo).
// With passHoles the loop reads on after OP_HOLE instead of ending there.
inline PlainOpusDecode plainOpRead(const std::string& path, int channels, bool passHoles = false) {
  PlainOpusDecode out;
  OggOpusFile* file = op_open_file(path.c_str(), nullptr);
  if (!file) return out;
  out.opened = true;
  out.totalSamples = op_pcm_total(file, -1);
  out.bitrate = op_bitrate(file, -1);
  std::vector<opus_int16> buffer(5760 * 2);
  for (;;) {
    int n = channels == 1 ? op_read(file, buffer.data(), static_cast<int>(buffer.size()), nullptr)
                          : op_read_stereo(file, buffer.data(), static_cast<int>(buffer.size()));
    if (n == OP_HOLE) ++out.holes;
    if (n == OP_HOLE && passHoles) continue;
    if (n <= 0) {
      out.lastRead = n;
      break;
    }
    out.samples.insert(out.samples.end(), buffer.begin(), buffer.begin() + n * channels);
  }
  op_free(file);
  return out;
}

}  // namespace qv::test
