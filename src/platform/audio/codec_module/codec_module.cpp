// The decoders for compressed WAV over libavcodec, built as the codec module
// (a library the platform loads on first use): the format tag picks the decoder
// through FFmpeg's RIFF tag table, the format chunk's extra bytes are its
// extradata, the block alignment its packet size. Output is interleaved signed
// 16-bit little-endian.

#include "platform/audio/codec_module.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

#include "platform/audio/codec_steps.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

namespace qv::platform {

namespace {

using codec_steps::HeldPcm;
using codec_steps::Output;
using codec_steps::StreamBase;
using codec_steps::wholeBlocks;

constexpr uint32_t kPcmBytesPerSample = 2;

struct RiffTag {
  uint16_t tag;
  const char* codec;
};
constexpr RiffTag kRiffAudioTags[] = {
#include "riff_audio_tags.inc"
};

// The decoder named for a tag by FFmpeg's RIFF table, copied at build time (no
// libavformat at run time); the table is sorted by tag.
AVCodecID riffCodec(uint16_t tag) {
  auto entry = std::lower_bound(std::begin(kRiffAudioTags), std::end(kRiffAudioTags), tag,
                                [](const RiffTag& t, uint16_t value) { return t.tag < value; });
  if (entry == std::end(kRiffAudioTags) || entry->tag != tag) return AV_CODEC_ID_NONE;
  const AVCodecDescriptor* descriptor = avcodec_descriptor_get_by_name(entry->codec);
  return descriptor ? descriptor->id : AV_CODEC_ID_NONE;
}

// The RIFF table gives one PCM codec per tag; the sample width picks the variant.
AVCodecID codecIdFor(uint16_t tag, uint16_t bitsPerSample) {
  AVCodecID id = riffCodec(tag);
  if (id == AV_CODEC_ID_PCM_S16LE) {
    switch (bitsPerSample) {
      case 8:
        return AV_CODEC_ID_PCM_U8;
      case 16:
        return AV_CODEC_ID_PCM_S16LE;
      case 24:
        return AV_CODEC_ID_PCM_S24LE;
      case 32:
        return AV_CODEC_ID_PCM_S32LE;
      default:
        return AV_CODEC_ID_NONE;
    }
  }
  if (id == AV_CODEC_ID_PCM_F32LE && bitsPerSample == 64) return AV_CODEC_ID_PCM_F64LE;
  return id;
}

// Framed streams: their frames are not the format's blocks (MPEG audio in WAVE
// has a block alignment of 1), so whole-block steps cannot feed them.
bool framedStream(AVCodecID id) {
  switch (id) {
    case AV_CODEC_ID_MP1:
    case AV_CODEC_ID_MP2:
    case AV_CODEC_ID_MP3:
    case AV_CODEC_ID_AAC:
    case AV_CODEC_ID_AC3:
    case AV_CODEC_ID_EAC3:
    case AV_CODEC_ID_DTS:
      return true;
    default:
      return false;
  }
}

struct ContextDeleter {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct PacketDeleter {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameDeleter {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct ParametersDeleter {
  void operator()(AVCodecParameters* p) const { avcodec_parameters_free(&p); }
};

int16_t clip16(int64_t v) {
  return static_cast<int16_t>(std::clamp<int64_t>(v, -32768, 32767));
}

int16_t fromFloat(double v) {
  if (!std::isfinite(v)) return 0;
  return clip16(std::llround(std::clamp(v, -2.0, 2.0) * 32768.0));
}

// Sample i of channel c of a decoded frame as signed 16-bit.
int16_t sampleOf(const AVFrame& frame, int c, int i, int channels) {
  auto format = static_cast<AVSampleFormat>(frame.format);
  bool planar = av_sample_fmt_is_planar(format) != 0;
  const uint8_t* base = frame.extended_data[planar ? c : 0];
  size_t index = planar ? static_cast<size_t>(i) : static_cast<size_t>(i) * channels + c;
  switch (av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_U8:
      return static_cast<int16_t>((base[index] - 128) * 256);
    case AV_SAMPLE_FMT_S16:
      return reinterpret_cast<const int16_t*>(base)[index];
    case AV_SAMPLE_FMT_S32:  // round to the nearest 16-bit step
      return clip16((int64_t{reinterpret_cast<const int32_t*>(base)[index]} + 0x8000) >> 16);
    case AV_SAMPLE_FMT_FLT:
      return fromFloat(reinterpret_cast<const float*>(base)[index]);
    case AV_SAMPLE_FMT_DBL:
      return fromFloat(reinterpret_cast<const double*>(base)[index]);
    default:
      return 0;
  }
}

bool convertibleSampleFormat(int format) {
  switch (av_get_packed_sample_fmt(static_cast<AVSampleFormat>(format))) {
    case AV_SAMPLE_FMT_U8:
    case AV_SAMPLE_FMT_S16:
    case AV_SAMPLE_FMT_S32:
    case AV_SAMPLE_FMT_FLT:
    case AV_SAMPLE_FMT_DBL:
      return true;
    default:
      return false;
  }
}

class DecoderStream final : public StreamBase {
 public:
  bool start(const WaveFormat& source, AVCodecID id, const PcmFormat& pcm);
  uint32_t sourceBytesFor(uint32_t outputBytes) const override {
    return sourceBytesFitting(outputBytes, blockAlign_, blockOutputBytes_);
  }
  uint64_t blockOutputBytes() const override { return blockOutputBytes_; }
  bool convert(ConversionHeader& header) override;
  void reset() override {
    avcodec_flush_buffers(context_.get());
    held_.clear();
  }

 private:
  bool decodePacket(const uint8_t* data, uint32_t size, Output& out);
  bool takeFrames(Output& out);
  void emit(const AVFrame& frame, Output& out);

  std::unique_ptr<AVCodecContext, ContextDeleter> context_;
  std::unique_ptr<AVPacket, PacketDeleter> packet_;
  std::unique_ptr<AVFrame, FrameDeleter> frame_;
  std::vector<uint8_t> scratch_;  // one frame as interleaved 16-bit
  uint16_t channels_ = 0;
  uint32_t blockAlign_ = 0;
  uint64_t blockOutputBytes_ = 0;
  // Sample-frame codecs (one block is one sample frame: A-law, float, ...) take
  // a step's blocks as one packet; block codecs (ADPCM, GSM) one block each.
  bool batchBlocks_ = false;
};

bool DecoderStream::start(const WaveFormat& source, AVCodecID id, const PcmFormat& pcm) {
  const AVCodec* codec = avcodec_find_decoder(id);
  if (!codec) return false;
  context_.reset(avcodec_alloc_context3(codec));
  packet_.reset(av_packet_alloc());
  frame_.reset(av_frame_alloc());
  if (!context_ || !packet_ || !frame_) return false;
  const PcmFormat& f = source.fields;
  AVCodecContext& c = *context_;
  c.sample_rate = static_cast<int>(f.sampleRate);
  av_channel_layout_default(&c.ch_layout, f.channels);
  c.block_align = f.blockAlign;
  c.bit_rate = int64_t{f.avgBytesPerSec} * 8;
  c.bits_per_coded_sample = f.bitsPerSample;
  c.codec_tag = f.formatTag;
  if (!source.extra.empty()) {
    c.extradata =
        static_cast<uint8_t*>(av_mallocz(source.extra.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!c.extradata) return false;
    std::memcpy(c.extradata, source.extra.data(), source.extra.size());
    c.extradata_size = static_cast<int>(source.extra.size());
  }
  if (avcodec_open2(&c, codec, nullptr) < 0) return false;
  if (c.ch_layout.nb_channels != pcm.channels) return false;

  std::unique_ptr<AVCodecParameters, ParametersDeleter> parameters(avcodec_parameters_alloc());
  if (!parameters || avcodec_parameters_from_context(parameters.get(), &c) < 0) return false;
  int samplesPerBlock = av_get_audio_frame_duration2(parameters.get(), f.blockAlign);
  if (samplesPerBlock <= 0) return false;  // not a codec of independent fixed blocks
  channels_ = pcm.channels;
  blockAlign_ = f.blockAlign;
  blockOutputBytes_ = uint64_t(samplesPerBlock) * pcm.channels * kPcmBytesPerSample;
  batchBlocks_ = samplesPerBlock == 1;
  return true;
}

void DecoderStream::emit(const AVFrame& frame, Output& out) {
  size_t count = static_cast<size_t>(frame.nb_samples) * channels_;
  scratch_.resize(count * kPcmBytesPerSample);
  uint8_t* at = scratch_.data();
  for (int i = 0; i < frame.nb_samples; ++i) {
    for (int c = 0; c < channels_; ++c) {
      auto s = static_cast<uint16_t>(sampleOf(frame, c, i, channels_));
      *at++ = static_cast<uint8_t>(s & 0xFF);
      *at++ = static_cast<uint8_t>(s >> 8);
    }
  }
  out.put(scratch_.data(), scratch_.size());
}

bool DecoderStream::takeFrames(Output& out) {
  for (;;) {
    int result = avcodec_receive_frame(context_.get(), frame_.get());
    if (result == AVERROR(EAGAIN)) return true;
    if (result < 0) return false;
    bool usable = frame_->ch_layout.nb_channels == channels_ &&
                  convertibleSampleFormat(frame_->format) && frame_->nb_samples >= 0;
    if (usable) emit(*frame_, out);
    av_frame_unref(frame_.get());
    if (!usable) return false;
  }
}

bool DecoderStream::decodePacket(const uint8_t* data, uint32_t size, Output& out) {
  if (av_new_packet(packet_.get(), static_cast<int>(size)) < 0) return false;
  std::memcpy(packet_->data, data, size);
  int result = avcodec_send_packet(context_.get(), packet_.get());
  if (result == AVERROR(EAGAIN)) {  // frames first, then the packet again
    if (!takeFrames(out)) {
      av_packet_unref(packet_.get());
      return false;
    }
    result = avcodec_send_packet(context_.get(), packet_.get());
  }
  av_packet_unref(packet_.get());
  return result >= 0 && takeFrames(out);
}

bool DecoderStream::convert(ConversionHeader& header) {
  if (!begin(header)) return false;
  Output out{header, held_};
  uint32_t whole = wholeBlocks(header.sourceLength, blockAlign_);
  if (whole > static_cast<uint32_t>(std::numeric_limits<int>::max() - 1)) return false;
  uint32_t packetBytes = batchBlocks_ ? whole : blockAlign_;
  for (uint32_t at = 0; at < whole; at += packetBytes) {
    if (!decodePacket(header.source + at, packetBytes, out)) return false;
    header.sourceUsed = at + packetBytes;
  }
  // The data's last block cut short: block codecs decode what it holds. A
  // tail the decoder rejects (too short for a block header) is passed over.
  if (header.endOfData && !batchBlocks_ && whole < header.sourceLength) {
    decodePacket(header.source + whole, header.sourceLength - whole, out);
    header.sourceUsed = header.sourceLength;
  }
  return true;
}

bool decodes(uint16_t tag, uint16_t bitsPerSample) {
  AVCodecID id = codecIdFor(tag, bitsPerSample);
  return id != AV_CODEC_ID_NONE && !framedStream(id) && avcodec_find_decoder(id);
}

ConversionStream* open(const WaveFormat* source, uint16_t tag, const PcmFormat* pcm) {
  if (!source || !pcm) return nullptr;
  auto stream = std::make_unique<DecoderStream>();
  if (!stream->start(*source, codecIdFor(tag, source->fields.bitsPerSample), *pcm)) return nullptr;
  return stream.release();
}

constexpr CodecModule kModule{kCodecModuleVersion, decodes, open};

}  // namespace

}  // namespace qv::platform

extern "C" __attribute__((visibility("default"))) const qv::platform::CodecModule* qvCodecModule() {
  return &qv::platform::kModule;
}
