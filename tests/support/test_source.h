#pragma once
// A source kind made for the tests: it produces known PCM, and can fail or be
// slow on demand.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/player.h"
#include "engine/source.h"

namespace qv::test {

struct TestSourceOptions {
  std::u16string prefix = u"test:";  // paths starting with it open
  uint32_t channels = 2;
  uint32_t sampleRate = 44100;
  uint32_t bitsPerSample = 16;
  uint32_t totalSamples = 44100;
  int64_t failAtSample = -1;      // the fill reaching this sample fails
  uint32_t fillDelayMs = 0;       // sleep per fill, outside nothing: a slow decoder
  uint32_t maxFramesPerFill = 0;  // 0: fill all the space given
  // Called on the decoding thread at the start of every fill; may be empty.
  std::function<void()> onFill = {};
};

// The 16-bit sample of a frame and channel; 8-bit sources use its high byte + 128.
int16_t testSample(uint64_t frame, uint32_t channel);

// The PCM the source produces for frames [first, last).
std::vector<uint8_t> expectedPcm(const TestSourceOptions& options, uint64_t first, uint64_t last);

class TestSource : public engine::Source {
 public:
  explicit TestSource(TestSourceOptions options) : options_(std::move(options)) {}
  engine::SourceKind kind() const override { return engine::SourceKind::Wav; }
  bool open(const std::u16string& path, engine::DecoderClient& client) override;
  bool seek(int32_t ms, engine::DecoderClient& client) override;
  void rewind(engine::DecoderClient& client) override;
  void close() override { open_ = false; }
  uint32_t bitsPerSample() const override { return options_.bitsPerSample; }
  bool startDecoding(uint32_t) override;
  engine::FillResult fill(uint8_t* destination, uint32_t space) override;

  std::atomic<int> runsStarted{0};

 private:
  TestSourceOptions options_;
  bool open_ = false;
  uint64_t position_ = 0;  // under the Player's decodeLock while a run lives
};

// A factory for a Player whose only source kind is one TestSource.
engine::SourceFactory testSourceFactory(TestSourceOptions options, TestSource** made = nullptr);

}  // namespace qv::test
