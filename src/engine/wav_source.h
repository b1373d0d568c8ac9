#pragma once
// RIFF WAVE files as a source of the Player: plain PCM is read straight into
// the output blocks; any other format tag goes through the codec layer, which
// converts it to 16-bit PCM outside the decode lock. Tried last of the kinds,
// so a WAVE file that carries MPEG audio goes to the MP3 source first.

#include <array>
#include <memory>

#include "engine/source.h"
#include "engine/source_file.h"
#include "engine/wav_format.h"
#include "platform/audio/codec_stream.h"

namespace qv::engine {

class WavSource : public Source {
 public:
  // Source bytes converted per pass at most; a block alignment never exceeds it.
  static constexpr uint32_t kInputBytes = kMaxWavBlockAlign;

  SourceKind kind() const override { return SourceKind::Wav; }
  void addFilePatterns(std::vector<std::u16string>& patterns) const override {
    patterns.push_back(u"*.wav");
  }
  bool open(const std::u16string& path, DecoderClient& client) override;
  bool seek(int32_t ms, DecoderClient& client) override;
  void rewind(DecoderClient& client) override;
  void close() override;
  std::unique_ptr<Source> makeSibling() const override { return std::make_unique<WavSource>(); }
  uint32_t bitsPerSample() const override { return pcm_.bitsPerSample; }
  bool startDecoding(uint32_t blockCapacity) override;
  // PCM: one read of the free space, at most the data left. Other tags: the
  // whole source blocks whose PCM fits the free space, for convert.
  FillResult fill(uint8_t* destination, uint32_t space) override;
  FillResult convert(uint8_t* destination, uint32_t space) override;
  void resetAfterSeek() override;

 private:
  bool isPcm() const { return layout_.format.fields.formatTag == platform::kWaveFormatPcm; }
  bool readLayout(DecoderClient& client);
  uint32_t dataLeft() const;
  uint64_t pcmAllowed() const;
  FillResult fillPcm(uint8_t* destination, uint32_t space);
  FillResult readCompressed(uint32_t space);

  SourceFile file_;
  // Set by open and cleared by close (UI thread, under controlLock, no run alive).
  WavLayout layout_;
  platform::PcmFormat pcm_{};
  std::unique_ptr<platform::ConversionStream> stream_;  // used by the decoding thread only
  // Bytes of data consumed: under the Player's decodeLock (the decoding
  // thread's reads, seek on the UI thread).
  uint64_t dataRead_ = 0;
  // Decoding thread only: the source bytes of this pass, and whether they were
  // the last of the data.
  std::array<uint8_t, kInputBytes> input_{};
  uint32_t inputBytes_ = 0;
  bool allRead_ = false;
  // Decoding thread only: the PCM bytes delivered so far, which the "fact"
  // count bounds. After a seek (sought_, or data read moved from where the
  // last read ended) it is recounted from the data position, a block boundary.
  uint64_t pcmDelivered_ = 0;
  uint64_t readEnd_ = 0;
  bool sought_ = false;
};

}  // namespace qv::engine
