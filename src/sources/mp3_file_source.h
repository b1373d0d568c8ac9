#pragma once
// MPEG audio files as a source of the Player: recognised by content, length
// from a Xing or VBRI tag or the first frame, decoded frame by frame straight
// into the output blocks. The stream runs from the first confirmed frame to the
// tags behind it; ID3v2 tags in front are skipped whole.

#include <memory>
#include <vector>

#include "engine/player.h"
#include "engine/source.h"
#include "engine/source_file.h"
#include "sources/mp3_decoder_holder.h"
#include "sources/mp3_frame_header.h"

namespace qv::sources {

class Mp3FileSource : public engine::Source {
 public:
  static constexpr size_t kInputBufferBytes = 16384;
  static constexpr size_t kSmallInputBufferBytes = 2048;

  explicit Mp3FileSource(engine::Player& player) : player_(player) {}
  engine::SourceKind kind() const override { return engine::SourceKind::Mp3; }
  void addFilePatterns(std::vector<std::u16string>& patterns) const override {
    patterns.push_back(u"*.mp3");
  }
  bool open(const std::u16string& path) override;
  engine::DecodeResult decodeLoop() override;
  bool seek(int32_t ms) override;
  void rewind() override;
  void close() override;
  void runStarting() override { decoder_.create(); }
  void runEnded() override { decoder_.destroy(); }
  void resetAfterSeek() override { decoder_.reset(); }
  void setEqualizer(const engine::EqualizerSettings& settings) override {
    decoder_.setEqualizer(settings);
  }

  // Decodes as much of buffer[0, available) as it can into output blocks;
  // consumed counts the bytes used from the front. 0 when a stop or seek cut it
  // short, 1 when the buffer needs more input.
  int feed(const uint8_t* buffer, size_t available, size_t& consumed);

 private:
  bool readInfo();
  int64_t leadingTagsEnd(int64_t fileSize);
  int64_t trailingTagsStart(int64_t streamStart, int64_t fileSize);
  bool findFirstFrame(int64_t from, int64_t& position, FrameHeader& header);
  bool confirmFirstFrame(int64_t& position, FrameHeader& header);
  bool isStreamFrame(const uint8_t* bytes) const;
  bool skipToMatchingFrame(const uint8_t* buffer, size_t available, size_t& consumed) const;

  engine::Player& player_;
  engine::SourceFile file_;
  Mp3DecoderHolder decoder_;
  // Set by open on the UI thread while no run is alive; read by both threads after.
  FrameHeader first_{};      // first frame, with frameBytes the average used for seeking
  int64_t streamStart_ = 0;  // the first confirmed frame
  int64_t streamEnd_ = 0;    // where the tags behind the audio begin, or the file's end
};

}  // namespace qv::sources
