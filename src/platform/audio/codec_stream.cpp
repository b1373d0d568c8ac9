#include "platform/audio/codec_stream.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/audio/pcm_output.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

namespace qv::platform {

namespace {

constexpr uint16_t kMaxChannels = 8;
constexpr uint32_t kMaxSampleRate = 768000;
constexpr uint32_t kPcmBytesPerSample = 2;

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

// FFmpeg's RIFF table gives one PCM codec per tag; the sample width picks the variant.
AVCodecID codecIdFor(uint16_t tag, uint16_t bitsPerSample) {
  const AVCodecTag* tables[] = {avformat_get_riff_audio_tags(), nullptr};
  AVCodecID id = av_codec_get_id(tables, tag);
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

// Plain PCM of a width the output takes plays as it is stored, whatever the width.
bool plainPcm(const WaveFormat& source) {
  return source.fields.formatTag == kWaveFormatPcm && isPlayableWidth(source.fields.bitsPerSample);
}

bool usableShape(const PcmFormat& f) {
  return f.channels >= 1 && f.channels <= kMaxChannels && f.sampleRate >= 1 &&
         f.sampleRate <= kMaxSampleRate && f.blockAlign != 0;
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

// Output PCM waiting for destination space: kept in order, taken from the front.
class HeldPcm {
 public:
  uint32_t size() const { return static_cast<uint32_t>(bytes_.size() - start_); }
  void clear() {
    bytes_.clear();
    start_ = 0;
  }
  void append(const uint8_t* data, size_t n) { bytes_.insert(bytes_.end(), data, data + n); }
  // Moves up to space bytes to destination; returns how many.
  uint32_t deliver(uint8_t* destination, uint32_t space) {
    uint32_t n = std::min(space, size());
    if (n == 0) return 0;
    std::memcpy(destination, bytes_.data() + start_, n);
    start_ += n;
    if (start_ == bytes_.size()) clear();
    return n;
  }

 private:
  std::vector<uint8_t> bytes_;
  size_t start_ = 0;
};

// Shared step bookkeeping: the header's destination, filled from the front.
struct Output {
  ConversionHeader& header;
  HeldPcm& held;
  void put(const uint8_t* data, size_t n) {
    uint32_t room = header.destinationLength - header.destinationUsed;
    if (n == 0) return;
    auto direct = static_cast<uint32_t>(std::min<size_t>(room, n));
    if (direct > 0) std::memcpy(header.destination + header.destinationUsed, data, direct);
    header.destinationUsed += direct;
    held.append(data + direct, n - direct);
  }
};

bool checkHeader(const ConversionHeader& header) {
  return (header.source || header.sourceLength == 0) &&
         (header.destination || header.destinationLength == 0);
}

// Whole blocks of a step, as a count of bytes.
uint32_t wholeBlocks(uint32_t bytes, uint32_t blockAlign) {
  return bytes - bytes % blockAlign;
}

class StreamBase : public ConversionStream {
 public:
  bool prepare(ConversionHeader& header) override {
    if (header.prepared || !checkHeader(header)) return false;
    header.prepared = true;
    return true;
  }
  bool unprepare(ConversionHeader& header) override {
    if (!header.prepared) return false;
    header.prepared = false;
    return true;
  }
  uint32_t heldBytes() const override { return held_.size(); }

 protected:
  // Starts a step: checks the header and moves held-back PCM out first.
  bool begin(ConversionHeader& header) {
    if (!header.prepared || !checkHeader(header)) return false;
    header.sourceUsed = 0;
    header.destinationUsed = held_.deliver(header.destination, header.destinationLength);
    return true;
  }
  // Source bytes in whole blocks of blockBytes whose blockOutput bytes each fit.
  uint32_t sourceBytesFitting(uint32_t outputBytes, uint32_t blockBytes,
                              uint64_t blockOutput) const {
    if (outputBytes <= held_.size() || blockOutput == 0) return 0;
    uint64_t blocks = (outputBytes - held_.size()) / blockOutput;
    uint64_t bytes = blocks * blockBytes;
    return bytes > UINT32_MAX ? UINT32_MAX - UINT32_MAX % blockBytes : static_cast<uint32_t>(bytes);
  }

  HeldPcm held_;
};

// Plain PCM to the same PCM: a copy, whole sample frames at a time.
class PcmCopyStream final : public StreamBase {
 public:
  explicit PcmCopyStream(uint16_t frameBytes) : frameBytes_(frameBytes) {}
  uint32_t sourceBytesFor(uint32_t outputBytes) const override {
    return sourceBytesFitting(outputBytes, frameBytes_, frameBytes_);
  }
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

class DecoderStream final : public StreamBase {
 public:
  bool start(const WaveFormat& source, AVCodecID id, const PcmFormat& pcm);
  uint32_t sourceBytesFor(uint32_t outputBytes) const override {
    return sourceBytesFitting(outputBytes, blockAlign_, blockOutputBytes_);
  }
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
  return true;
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
  AVCodecID id = codecIdFor(tag, source.fields.bitsPerSample);
  if (id == AV_CODEC_ID_NONE || framedStream(id) || !avcodec_find_decoder(id)) return false;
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
  auto stream = std::make_unique<DecoderStream>();
  if (!stream->start(source, codecIdFor(tag, source.fields.bitsPerSample), pcm)) return nullptr;
  return stream;
}

}  // namespace qv::platform
