#include "platform/audio/codec_stream.h"

#include <cstring>

#include "platform/audio/codec_module.h"
#include "platform/audio/codec_steps.h"
#include "platform/audio/pcm_output.h"
#include "platform/system/dynamic_library.h"
#include "platform/system/files.h"

namespace qv::platform {

namespace {

using codec_steps::Output;
using codec_steps::StreamBase;
using codec_steps::wholeBlocks;

constexpr uint16_t kMaxChannels = 8;
constexpr uint32_t kMaxSampleRate = 768000;

// WAVE_FORMAT_EXTENSIBLE's extra bytes: valid bits (2), channel mask (4), then
// the subformat GUID, whose first two bytes are a plain format tag when the
// rest is the standard suffix.
constexpr size_t kExtensibleExtraBytes = 22;
constexpr size_t kSubformatAt = 6;
constexpr uint8_t kSubformatSuffix[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                          0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// The tag that selects the decoder: an extensible format's subformat.
bool effectiveTag(const WaveFormat& source, uint16_t& tag) {
  tag = source.fields.formatTag;
  if (tag != kWaveFormatExtensible) return true;
  if (source.extra.size() < kExtensibleExtraBytes) return false;
  const uint8_t* guid = source.extra.data() + kSubformatAt;
  if (std::memcmp(guid + 2, kSubformatSuffix, sizeof kSubformatSuffix) != 0) return false;
  tag = static_cast<uint16_t>(guid[0] | (guid[1] << 8));
  return tag != kWaveFormatExtensible;
}

// Plain PCM of a width the output takes plays as it is stored, whatever the width.
bool plainPcm(const WaveFormat& source) {
  return source.fields.formatTag == kWaveFormatPcm && isPlayableWidth(source.fields.bitsPerSample);
}

bool usableShape(const PcmFormat& f) {
  return f.channels >= 1 && f.channels <= kMaxChannels && f.sampleRate >= 1 &&
         f.sampleRate <= kMaxSampleRate && f.blockAlign != 0;
}

// Plain PCM to the same PCM: a copy, whole sample frames at a time.
class PcmCopyStream final : public StreamBase {
 public:
  explicit PcmCopyStream(uint16_t frameBytes) : frameBytes_(frameBytes) {}
  uint32_t sourceBytesFor(uint32_t outputBytes) const override {
    return sourceBytesFitting(outputBytes, frameBytes_, frameBytes_);
  }
  uint64_t blockOutputBytes() const override { return frameBytes_; }
  bool convert(ConversionHeader& header) override {
    if (!begin(header)) return false;
    uint32_t n = wholeBlocks(header.sourceLength, frameBytes_);
    Output{header, held_}.put(header.source, n);
    header.sourceUsed = n;
    return true;
  }
  void reset() override { held_.clear(); }

 private:
  uint16_t frameBytes_;
};

struct LoadedModule {
  DynamicLibrary library;
  const CodecModule* api = nullptr;
};

// Beside the executable in a program folder; under lib/quorvane/ of the
// prefix when the program is installed (bin/).
LoadedModule loadModule() {
  LoadedModule module{DynamicLibrary::load(programFolder() + kCodecModuleFile)};
  if (!module.library)
    module.library = DynamicLibrary::load(programFolder() + u"../lib/quorvane/" +
                                          std::u16string(kCodecModuleFile));
  auto entry = module.library.function<CodecModuleEntry>(kCodecModuleEntry);
  const CodecModule* api = entry ? entry() : nullptr;
  if (api && api->version == kCodecModuleVersion) module.api = api;
  return module;
}

// The codec module, loaded on first use and never unloaded (its streams' code
// lives in it); null when it is missing, lacks libavcodec or is of another
// version.
const CodecModule* codecModule() {
  static const LoadedModule* const loaded = new LoadedModule(loadModule());
  return loaded->api;
}

}  // namespace

bool suggestPcmFormat(const WaveFormat& source, PcmFormat& pcm) {
  if (!usableShape(source.fields)) return false;
  if (source.fields.formatTag == kWaveFormatPcm) {
    if (!plainPcm(source)) return false;
    pcm = makePcmFormat(source.fields.channels, source.fields.sampleRate,
                        source.fields.bitsPerSample);
    return true;
  }
  uint16_t tag = 0;
  if (!effectiveTag(source, tag)) return false;
  const CodecModule* module = codecModule();
  if (!module || !module->decodes(tag, source.fields.bitsPerSample)) return false;
  pcm = makePcmFormat(source.fields.channels, source.fields.sampleRate, 16);
  return true;
}

std::unique_ptr<ConversionStream> ConversionStream::open(const WaveFormat& source,
                                                         const PcmFormat& pcm) {
  PcmFormat suggested;
  if (!suggestPcmFormat(source, suggested) || !(suggested == pcm)) return nullptr;
  if (source.fields.formatTag == kWaveFormatPcm)
    return std::make_unique<PcmCopyStream>(pcm.blockAlign);
  uint16_t tag = 0;
  effectiveTag(source, tag);
  return std::unique_ptr<ConversionStream>(codecModule()->open(&source, tag, &pcm));
}

}  // namespace qv::platform
