/*
 * Produces a fixed PCM pattern for tests. open accepts only paths with the configured prefix and
 * reports the stream info; fill writes the pattern from position_ onward through expectedPcm; seek
 * moves position_ by milliseconds. Tests can call the same expectedPcm to work out the bytes a run
 * should deliver. The factory builds a new TestSource on each call and can hand it back through
 * made.
 */
#include "support/test_source.h"

#include <algorithm>

#include "platform/system/thread.h"

namespace qv::test {

int16_t testSample(uint64_t frame, uint32_t channel) {
  // A pattern that differs between neighbouring frames and channels, so a lost,
  // doubled or reordered block shows.
  return static_cast<int16_t>((frame * 37 + channel * 12345 + (frame >> 7) * 11) & 0xFFFF);
}

std::vector<uint8_t> expectedPcm(const TestSourceOptions& options, uint64_t first, uint64_t last) {
  std::vector<uint8_t> out;
  for (uint64_t f = first; f < last; ++f) {
    for (uint32_t c = 0; c < options.channels; ++c) {
      int16_t s = testSample(f, c);
      if (options.bitsPerSample == 8) {
        // 8-bit output is unsigned: the high byte plus 128, so sample -256 gives -1 + 128 = 127.
        out.push_back(static_cast<uint8_t>((s >> 8) + 128));
      } else {
        // 16-bit output is little-endian, low byte first.
        out.push_back(static_cast<uint8_t>(s & 0xFF));
        out.push_back(static_cast<uint8_t>((s >> 8) & 0xFF));
      }
    }
  }
  return out;
}

bool TestSource::open(const std::u16string& path, engine::DecoderClient& client) {
  if (path.rfind(options_.prefix, 0) != 0) return false;
  engine::StreamInfo info;
  info.channels = static_cast<int32_t>(options_.channels);
  info.sampleRate = static_cast<int32_t>(options_.sampleRate);
  client.setStreamInfo(info, options_.totalSamples);
  position_ = 0;
  open_ = true;
  return true;
}

engine::FillResult TestSource::fill(uint8_t* destination, uint32_t space) {
  if (options_.onFill) options_.onFill();
  if (options_.fillDelayMs) platform::sleepMs(options_.fillDelayMs);
  uint32_t frameBytes = options_.channels * options_.bitsPerSample / 8;
  // Only whole frames, capped by the frames left: with 2 channels of 16 bits a frame is 4 bytes,
  // so a space of 1000 bytes gives at most 250 frames.
  uint64_t frames = std::min<uint64_t>(space / frameBytes, options_.totalSamples - position_);
  if (options_.maxFramesPerFill) frames = std::min<uint64_t>(frames, options_.maxFramesPerFill);
  engine::FillResult result;
  // The fill whose range would reach failAtSample fails before writing anything, so position_ does
  // not move.
  if (options_.failAtSample >= 0 &&
      position_ + frames >= static_cast<uint64_t>(options_.failAtSample)) {
    result.status = engine::FillStatus::Failure;
    return result;
  }
  auto pcm = expectedPcm(options_, position_, position_ + frames);
  std::copy(pcm.begin(), pcm.end(), destination);
  position_ += frames;
  result.produced = static_cast<uint32_t>(pcm.size());
  // EndOfData comes with the last data, not on a later empty fill.
  if (position_ >= options_.totalSamples) result.status = engine::FillStatus::EndOfData;
  return result;
}

bool TestSource::startDecoding(uint32_t) {
  ++runsStarted;
  return true;
}

bool TestSource::seek(int32_t ms, engine::DecoderClient& client) {
  if (!open_) return false;
  // The product is taken in 64 bits so it cannot overflow: 500 ms at 44100 Hz gives sample 22050.
  position_ = uint64_t{static_cast<uint32_t>(ms)} * options_.sampleRate / 1000;
  client.sought(static_cast<uint32_t>(position_));
  return true;
}

void TestSource::rewind(engine::DecoderClient& client) {
  if (open_) seek(0, client);
}

engine::SourceFactory testSourceFactory(TestSourceOptions options, TestSource** made) {
  // The lambda holds its own copy of options, so every call builds a new source with the same
  // settings, and made points at the newest one.
  return [options, made] {
    std::vector<std::unique_ptr<engine::Source>> sources;
    auto source = std::make_unique<TestSource>(options);
    if (made) *made = source.get();
    sources.push_back(std::move(source));
    return sources;
  };
}

}  // namespace qv::test
