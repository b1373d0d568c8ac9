#pragma once
// MPEG audio files as a source of the Player: recognised by content, length
// from a Xing or VBRI tag or the first frame, decoded frame by frame straight
// into the output blocks. The stream runs from the first confirmed frame to the
// tags behind it; ID3v2 tags in front are skipped whole, a Xing, "Info" or VBRI
// frame is never played, and what an encoder's tag says it added before and
// after the music (with libmad's own delay) is cut from what plays.

#include <memory>
#include <optional>
#include <vector>

#include "engine/source.h"
#include "engine/source_file.h"
#include "sources/mp3_decoder_holder.h"
#include "sources/mp3_encoder_edges.h"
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
  std::unique_ptr<engine::Source> makeSibling() const override {
    return std::make_unique<Mp3FileSource>();
  }
  // The equalizer and the preamplifier act inside the decoder.
  bool takesPreamp() const override { return false; }
  void runStarting() override { decoder_.create(); }
  void runEnded() override { decoder_.destroy(); }
  // Allocates the input buffer, empty.
  bool startDecoding(uint32_t blockCapacity) override;
  // Blocks go on when full.
  uint32_t handOnBelow() const override { return 1; }
  // Reads more of the file into the input buffer when the decoder has used up
  // what it holds; at the file's end it adds libmad's guard bytes once, so the
  // last frame decodes, and the data ends when that is used up.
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
  size_t lostFrameBytes(const uint8_t* frame, size_t available) const;
  std::optional<EncoderEdges> encoderEdges(int64_t tagsEnd, const FrameHeader& header,
                                           const uint8_t* frame, size_t length);
  engine::FillResult endOfInput();
  uint32_t keepPlayed(uint8_t* pcm, size_t bytes);
  void askForInput();
  void forgetInput();

  engine::SourceFile file_;
  Mp3DecoderHolder decoder_;
  // Set by open on the UI thread while no run is alive; read by both threads after.
  FrameHeader first_{};      // first frame, with frameBytes the average used for seeking
  int64_t streamStart_ = 0;  // the first confirmed frame
  int64_t streamEnd_ = 0;    // where the tags behind the audio begin, or the file's end
  int64_t audioStart_ = 0;   // the first frame that holds audio
  PlayWindow window_;        // decoded samples that play, counted from audioStart_
  // Under decodeLock (seek, rewind, startDecoding, resetAfterSeek): the decoded
  // sample the file stands at, and the first that plays from there (a seek
  // decodes a few frames in front of its target to refill libmad's bit
  // reservoir and filter state, and discards them).
  int64_t startSample_ = 0;
  int64_t startPlaying_ = 0;

  // Decoding thread only: the input read from the file, the bytes of it not yet
  // decoded, whether the decoder holds samples that did not fit the last
  // space, and whether the next fill reads.
  std::unique_ptr<uint8_t[]> input_;
  size_t inputCapacity_ = 0;
  size_t inputFilled_ = 0;
  size_t inputConsumed_ = 0;
  bool pending_ = false;
  bool needInput_ = true;
  bool guardAdded_ = false;     // the file ended and the guard bytes follow its data
  bool finished_ = false;       // everything that plays was delivered
  int64_t decodedSamples_ = 0;  // decoded sample the next PCM from the decoder is
  int64_t playFrom_ = 0;        // no sample before this one plays
};

}  // namespace qv::sources
