#include "sources/ogg_file_source.h"

#include <algorithm>

namespace qv::sources {

using engine::FillResult;
using engine::FillStatus;

namespace {

uint32_t toSampleCount(int64_t samples) {
  return static_cast<uint32_t>(std::clamp<int64_t>(samples, 0, UINT32_MAX));
}

}  // namespace

bool OggFileSource::open(const std::u16string& path, engine::DecoderClient& client) {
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
  sampleRate_ = stream.rate;
  client.setStreamInfo(info, toSampleCount(total));
  return true;
}

// Reads decline less than 4096 bytes of room and blocks go on once less than
// that is free. Blocks smaller than that (mono at 11025 Hz or less) would then
// never take any PCM, so they are filled as far as a read can fill them.
bool OggFileSource::startDecoding(uint32_t blockCapacity) {
  minimumRoom_ = blockCapacity >= OggFileDecoder::kMinimumReadSpace
                     ? OggFileDecoder::kMinimumReadSpace
                     : decoder_.frameRoom();
  return minimumRoom_ <= blockCapacity;
}

FillResult OggFileSource::fill(uint8_t* destination, uint32_t space) {
  uint32_t produced = 0;
  switch (decoder_.read(destination, space, produced, minimumRoom_)) {
    case OggReadResult::Decoded:
      return {produced, FillStatus::More};
    case OggReadResult::NoRoom:
      return {0, FillStatus::More};
    case OggReadResult::Gap:
      return {0, FillStatus::Gap};
    case OggReadResult::EndOfStream:
      return {0, FillStatus::EndOfData};
    case OggReadResult::Error:
      break;
  }
  return {0, FillStatus::Failure};
}

bool OggFileSource::seek(int32_t ms, engine::DecoderClient& client) {
  if (!decoder_.isOpen()) return false;
  int64_t target = int64_t{ms} * sampleRate_ / 1000;
  if (!decoder_.seekToSample(target)) return false;
  client.sought(toSampleCount(decoder_.tell()));
  return true;
}

void OggFileSource::rewind(engine::DecoderClient& client) {
  if (decoder_.isOpen()) seek(0, client);
}

void OggFileSource::close() {
  decoder_.close();
  sampleRate_ = 0;
}

}  // namespace qv::sources
