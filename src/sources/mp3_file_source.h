#pragma once
// MPEG audio files as a source of the Player: recognised by content, length
// from a Xing or VBRI tag or the first frame, decoded frame by frame straight
// into the output blocks. The stream runs from the first confirmed frame to the
// tags behind it; ID3v2 tags in front are skipped whole.

#include <memory>
#include <vector>

#include "engine/source.h"
#include "engine/source_file.h"
#include "sources/mp3_decoder_holder.h"
#include "sources/mp3_frame_header.h"

namespace qv::sources {

class Mp3FileSource : public engine::Source {
 public:
  static constexpr size_t kInputBufferBytes = 16384;
  static constexpr size_t kSmallInputBufferBytes = 2048;

  engine::SourceKind kind() const override { return engine::SourceKind::Mp3; }
  void addFilePatterns(std::vector<std::u16string>& patterns) const override {
    patterns.push_back(u"*.mp3");
  }
  bool open(const std::u16string& path, engine::DecoderClient& client) override;
  bool seek(int32_t ms, engine::DecoderClient& client) override;
  void rewind(engine::DecoderClient& client) override;
  void close() override;
  // The equalizer and the preamplifier act inside the decoder.
  bool takesPreamp() const override { return false; }
  void runStarting() override { decoder_.create(); }
  void runEnded() override { decoder_.destroy(); }
  // Allocates the input buffer, empty.
  bool startDecoding(uint32_t blockCapacity) override;
  // Blocks go on when full.
  uint32_t handOnBelow() const override { return 1; }
  // Reads more of the file into the input buffer when the decoder has used up
  // what it holds; end of data when the file gives nothing more.
  engine::FillResult fill(uint8_t* destination, uint32_t space) override;
  // Decodes frames from the input buffer into the free space until it is full
  // or the buffer needs more input. Outside decodeLock: the buffer is the
  // decoding thread's and the decoder holder has its own lock.
  engine::FillResult convert(uint8_t* destination, uint32_t space) override;
  void resetAfterSeek() override;
  void setEqualizer(const engine::EqualizerSettings& settings) override {
    decoder_.setEqualizer(settings);
  }

 private:
  bool readInfo(engine::DecoderClient& client);
  int64_t leadingTagsEnd(int64_t fileSize);
  int64_t trailingTagsStart(int64_t streamStart, int64_t fileSize);
  bool findFirstFrame(int64_t from, int64_t& position, FrameHeader& header);
  bool confirmFirstFrame(int64_t& position, FrameHeader& header);
  bool isStreamFrame(const uint8_t* bytes) const;
  bool skipToMatchingFrame(const uint8_t* buffer, size_t available, size_t& consumed) const;
  void askForInput();
  void forgetInput();

  engine::SourceFile file_;
  Mp3DecoderHolder decoder_;
  // Set by open on the UI thread while no run is alive; read by both threads after.
  FrameHeader first_{};      // first frame, with frameBytes the average used for seeking
  int64_t streamStart_ = 0;  // the first confirmed frame
  int64_t streamEnd_ = 0;    // where the tags behind the audio begin, or the file's end

  // Decoding thread only: the input read from the file, the bytes of it not yet
  // decoded, whether the decoder holds samples that did not fit the last
  // space, and whether the next fill reads.
  std::unique_ptr<uint8_t[]> input_;
  size_t inputCapacity_ = 0;
  size_t inputFilled_ = 0;
  size_t inputConsumed_ = 0;
  bool pending_ = false;
  bool needInput_ = true;
};

}  // namespace qv::sources
