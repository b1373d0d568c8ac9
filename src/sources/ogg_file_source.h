#pragma once
// Ogg Vorbis files as a source of the Player: recognised by Tremor, decoded
// straight into the output blocks, seekable to the sample.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/source.h"
#include "sources/ogg_file_decoder.h"

namespace qv::sources {

class OggFileSource : public engine::Source {
 public:
  engine::SourceKind kind() const override { return engine::SourceKind::OggVorbis; }
  void addFilePatterns(std::vector<std::u16string>& patterns) const override {
    patterns.push_back(u"*.ogg");
  }
  bool open(const std::u16string& path, engine::DecoderClient& client) override;
  bool seek(int32_t ms, engine::DecoderClient& client) override;
  void rewind(engine::DecoderClient& client) override;
  void close() override;
  std::unique_ptr<engine::Source> makeSibling() const override {
    return std::make_unique<OggFileSource>();
  }
  // Finds the least room a read decodes into for blocks of this size; a block
  // is handed on once less is free.
  bool startDecoding(uint32_t blockCapacity) override;
  uint32_t handOnBelow() const override { return minimumRoom_; }
  // One read into the free space.
  engine::FillResult fill(uint8_t* destination, uint32_t space) override;

 private:
  // Open while this is the Player's current source. The decoding thread reads
  // through it under decodeLock; the UI thread seeks under the same lock and
  // opens and closes it only while no run is alive.
  OggFileDecoder decoder_;
  int32_t sampleRate_ = 0;       // of the open stream
  uint32_t minimumRoom_ = 4096;  // decoding thread only
};

}  // namespace qv::sources
