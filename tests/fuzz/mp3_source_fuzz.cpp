// libFuzzer entry for MPEG audio files: the tag and header readers over the
// raw bytes, then the bytes as a file opened and played through the MP3 source
// on the offline device. An opened stream describes a real MPEG format, an
// estimate never divides by nothing, and the device gets whole sample frames.
// Inputs are kept small (-max_len), so a play is a few frames.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz_input.h"
#include "fuzz_play.h"
#include "sources/mp3_file_source.h"
#include "sources/mp3_frame_header.h"
#include "sources/mp3_tags.h"

namespace {

using namespace qv;
using fuzz::fail;

bool isMpegRate(int32_t rate) {
  for (int32_t r : {44100, 48000, 32000, 22050, 24000, 16000, 11025, 12000, 8000})
    if (rate == r) return true;
  return false;
}

void checkHeader(const sources::FrameHeader& h) {
  if (h.mpegVersion < 1 || h.mpegVersion > 3 || h.layer < 1 || h.layer > 3) fail("version/layer");
  if (h.channels < 1 || h.channels > 2 || !isMpegRate(h.sampleRate)) fail("channels/rate");
  if (h.frameBytes <= 0) fail("frame length");
  const int32_t samples = h.layer == 1 ? 384 : (h.layer == 3 && h.mpegVersion != 1 ? 576 : 1152);
  if (h.samplesPerFrame != samples) fail("samples per frame");
}

// The pure readers at the front, the back and every offset of the first bytes.
void readTags(const uint8_t* data, size_t size) {
  if (auto length = sources::id3v2TagLength(data, size);
      length && *length < static_cast<int64_t>(sources::kId3v2HeaderBytes))
    fail("ID3v2 length below its header");
  if (size >= sources::kApeFooterBytes) {
    const uint8_t* footer = data + size - sources::kApeFooterBytes;
    if (auto length = sources::apeTagLength(footer, sources::kApeFooterBytes);
        length && *length < static_cast<int64_t>(sources::kApeFooterBytes))
      fail("APE length below its footer");
  }
  if (size >= sources::kId3v1Bytes)
    (void)sources::isId3v1Tag(data + size - sources::kId3v1Bytes, sources::kId3v1Bytes);
  for (size_t at = 0; at + 4 <= size && at < 64; ++at) {
    auto header = sources::parseFrameHeader(sources::frameHeaderWord(data + at));
    if (!header) continue;
    checkHeader(*header);
    auto count = sources::vbrFrameCountInFrame(*header, data + at, size - at);
    if (count && *count == 0) fail("a VBR count of 0 taken");
    auto estimate = sources::estimateMp3Length(*header, static_cast<int64_t>(size - at), count);
    if (estimate.frameBytes <= 0 || estimate.totalSamples < 0) fail("length estimate");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  readTags(data, size);
  const std::string path = fuzz::writeInput("input.mp3", data, size);
  static fuzz::FuzzPlayer player([] {
    std::vector<std::unique_ptr<engine::Source>> kinds;
    kinds.push_back(std::make_unique<sources::Mp3FileSource>());
    return kinds;
  });
  const fuzz::Played run = player.play(path);
  if (!run.opened) return 0;
  const engine::StreamInfo& info = run.info;
  checkHeader({info.mpegVersion, info.layer, info.channels, info.sampleRate, info.bitrate,
               info.frameBytes, info.samplesPerFrame});
  if (run.partialFrames) fail("partial PCM frame");
  return 0;
}
