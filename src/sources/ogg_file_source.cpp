#include "sources/ogg_file_source.h"

#include <algorithm>

namespace qv::sources {

using engine::DecodeResult;
using engine::FillResult;

namespace {

uint32_t toSampleCount(int64_t samples) {
  return static_cast<uint32_t>(std::clamp<int64_t>(samples, 0, UINT32_MAX));
}

}  // namespace

bool OggFileSource::open(const std::u16string& path) {
  if (!decoder_.open(path)) return false;
  int64_t total = decoder_.length();
  OggStreamInfo stream;
  if (total <= 0 || !decoder_.info(stream)) {
    decoder_.close();
    return false;
  }
  engine::StreamInfo info{};
  info.channels = stream.channels;
  info.sampleRate = stream.rate;
  info.bitrate = stream.bitrateNominal / 1000;
  player_.setStreamInfo(info, toSampleCount(total));
  return true;
}

// Reads decline less than 4096 bytes of room and blocks go on once less than
// that is free. Blocks smaller than that (mono at 11025 Hz or less) would then
// never take any PCM, so they are filled as far as a read can fill them.
uint32_t OggFileSource::minimumRoom() const {
  auto capacity = static_cast<uint32_t>(player_.runBlock().capacity);
  if (capacity >= OggFileDecoder::kMinimumReadSpace) return OggFileDecoder::kMinimumReadSpace;
  return decoder_.frameRoom();
}

DecodeResult OggFileSource::decodeLoop() {
  const uint32_t minimum = minimumRoom();
  if (minimum > static_cast<uint32_t>(player_.runBlock().capacity)) return DecodeResult::Failure;
  return player_.runBlockLoop(minimum, true, [this, minimum](uint8_t* destination, uint32_t space) {
    return fill(destination, space, minimum);
  });
}

FillResult OggFileSource::fill(uint8_t* destination, uint32_t space, uint32_t minimum) {
  uint32_t produced = 0;
  switch (decoder_.read(destination, space, produced, minimum)) {
    case OggReadResult::Decoded:
      return {produced, FillResult::Status::More};
    case OggReadResult::NoRoom:
    case OggReadResult::Gap:  // lost data: play on behind it
      return {0, FillResult::Status::More};
    case OggReadResult::EndOfStream:
      return {0, FillResult::Status::EndOfData};
    case OggReadResult::Error:
      break;
  }
  return {0, FillResult::Status::Failure};
}

bool OggFileSource::seek(int32_t ms) {
  if (!decoder_.isOpen()) return false;
  int64_t target = int64_t{ms} * player_.streamInfo().sampleRate / 1000;
  if (!decoder_.seekToSample(target)) return false;
  player_.sourceSought(toSampleCount(decoder_.tell()));
  return true;
}

void OggFileSource::rewind() {
  if (decoder_.isOpen()) seek(0);
}

void OggFileSource::close() {
  decoder_.close();
}

}  // namespace qv::sources
