/*
 * Turns MPEG audio frames into interleaved little-endian PCM through libmad, one frame per decode
 * call. A call decodes a frame into subband samples, scales them by per-subband gains when the
 * equalizer is on, synthesizes PCM, fits the channel count and writes as much as the output block
 * holds. Samples that did not fit stay in libmad's synth block, counted by pendingSamples_, and
 * the next call delivers them before decoding anything new. Gains are computed on any thread into
 * atomic words and read once per frame by the decoding thread.
 */
#include "sources/mp3_decoder.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace qv::sources {
namespace {

// quantise, store and the 64-bit products below rely on each sample being one 32-bit fixed-point
// word.
static_assert(sizeof(mad_fixed_t) == sizeof(int32_t), "libmad samples are 32-bit words");

constexpr double kMaxDecibels = 18.0;
// Spreads 40 dB over 63 slider steps: position 0 is +20 dB and position 63 is 20 - 63 * 40/63 =
// -20 dB.
constexpr double kDecibelsPerStep = 40.0 / 63.0;
// Just below 1.0 and exactly -1.0 in the 28-fraction-bit format (kUnityGain is 0x10000000): the
// clip range of quantise.
constexpr int64_t kSampleMax = 0x0FFFFFFF;
constexpr int64_t kSampleMin = -0x10000000;

bool validSampleWidth(int bits) {
  return bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Rounds to `bits` (at most 24), clips to libmad's [-1.0, 1.0) and drops the fraction bits.
// The sum is taken in 64 bits: an over-driven sample must clip, not overflow.
int32_t quantise(mad_fixed_t sample, int bits) {
  // Adds half of the lowest kept bit before the shift, so the result rounds. Example for 16 bits:
  // 1 << 12 is added, the clip keeps [-2^28, 2^28 - 1], and the shift by 13 gives [-32768, 32767].
  int64_t x = int64_t{sample} + (int64_t{1} << (28 - bits));
  x = std::clamp(x, kSampleMin, kSampleMax);
  return static_cast<int32_t>(x) >> (29 - bits);
}

uint8_t* store(int32_t value, int bitsPerSample, uint8_t* out) {
  switch (bitsPerSample) {
    // 8-bit output is unsigned: quantise gives -128..127 and adding 128 moves it to 0..255.
    case 8:
      *out++ = static_cast<uint8_t>(value + 128);
      break;
    case 16:
      *out++ = static_cast<uint8_t>(value);
      *out++ = static_cast<uint8_t>(value >> 8);
      break;
    case 24:
      *out++ = static_cast<uint8_t>(value);
      *out++ = static_cast<uint8_t>(value >> 8);
      *out++ = static_cast<uint8_t>(value >> 16);
      break;
    // The 24-bit value (convertSamples caps bits at 24) fills the top three bytes of the 32-bit
    // slot, with a zero low byte first.
    default: {
      const uint32_t shifted = static_cast<uint32_t>(value) << 8;
      *out++ = 0;
      *out++ = static_cast<uint8_t>(shifted >> 8);
      *out++ = static_cast<uint8_t>(shifted >> 16);
      *out++ = static_cast<uint8_t>(shifted >> 24);
      break;
    }
  }
  return out;
}

// libmad's rounding fixed-point multiply: gain to 12 fraction bits, sample to 16, product back at
// 28. Saturated instead of wrapping, so corrupt frames with huge subband values stay defined.
mad_fixed_t scaleSubbandSample(int32_t roundedGain, mad_fixed_t sample) {
  // Example: unity gain 0x10000000 rounds to 0x1000, so the product is the sample with its low 12
  // bits rounded off, back at 28 fraction bits.
  const int64_t product = int64_t{roundedGain} * ((int64_t{sample} + 0x800) >> 12);
  return static_cast<mad_fixed_t>(std::clamp<int64_t>(product, std::numeric_limits<int32_t>::min(),
                                                      std::numeric_limits<int32_t>::max()));
}

Mp3DecodeResult classifyError(const mad_stream& stream) {
  // A short buffer is not a stream fault: the caller only has to supply more bytes.
  if (stream.error == MAD_ERROR_BUFLEN) return Mp3DecodeResult::NeedMoreInput;
  if (MAD_RECOVERABLE(stream.error)) return Mp3DecodeResult::RecoverableError;
  return Mp3DecodeResult::FatalError;
}

}  // namespace

double positionToDecibels(int32_t position) {
  // The neutral position is taken as exactly 0 dB rather than the straight-line value, so a flat
  // setting gives exactly unity gain.
  if (position == engine::kEqualizerNeutral) return 0.0;
  return 20.0 - position * kDecibelsPerStep;
}

int32_t gainFromDecibels(double decibels) {
  const double capped = std::min(decibels, kMaxDecibels);
  // 10^(dB/20) scaled by 2^28 and rounded: 0 dB gives exactly 268435456, kUnityGain; the +18 dB
  // cap gives about 7.94 * 2^28, under the int32 limit of 8 * 2^28.
  return static_cast<int32_t>(std::pow(10.0, capped * 0.05) * 268435456.0 + 0.5);
}

void convertSamples(const mad_fixed_t* left, const mad_fixed_t* right, size_t count,
                    int bitsPerSample, uint8_t* output) {
  const int bits = std::min(bitsPerSample, 24);
  for (size_t i = 0; i < count; ++i) {
    output = store(quantise(left[i], bits), bitsPerSample, output);
    if (right != nullptr) output = store(quantise(right[i], bits), bitsPerSample, output);
  }
}

std::unique_ptr<Mp3Decoder> Mp3Decoder::create() {
  // The object holds about 40 KB of libmad state; a shortage is reported, not thrown.
  return std::unique_ptr<Mp3Decoder>(new (std::nothrow) Mp3Decoder());
}

Mp3Decoder::Mp3Decoder() {
  mad_stream_init(&stream_);
  mad_frame_init(&frame_);
  mad_synth_init(&synth_);
  // Every subband starts at unity and the equalizer stays off until computeSubbandGains runs, so a
  // fresh decoder leaves samples unchanged.
  for (auto& gain : gains_) gain.store(kUnityGain, std::memory_order_relaxed);
}

Mp3Decoder::~Mp3Decoder() {
  mad_synth_finish(&synth_);
  mad_frame_finish(&frame_);
  mad_stream_finish(&stream_);
}

void Mp3Decoder::computeSubbandGains(const engine::EqualizerSettings& settings) {
  const double preampDb = positionToDecibels(settings.preamp);
  for (int32_t k = 0; k < kSubbandCount; ++k) {
    // kSubbandToBand is 1-based, hence the - 1. Band and preamp decibels are added, and a sum
    // above +18 dB is capped by gainFromDecibels.
    const int32_t band = settings.band[kSubbandToBand[k] - 1];
    gains_[k].store(gainFromDecibels(positionToDecibels(band) + preampDb),
                    std::memory_order_relaxed);
  }
  equalizerOn_.store(settings.enabled != 0, std::memory_order_relaxed);
}

void Mp3Decoder::applyEqualizer() {
  // Loaded once per frame, so every row and channel of this frame uses the same gains even if
  // computeSubbandGains runs meanwhile.
  std::array<int32_t, kSubbandCount> rounded;
  for (int32_t k = 0; k < kSubbandCount; ++k) {
    const int64_t gain = gains_[k].load(std::memory_order_relaxed);
    // Rounds the 28-fraction-bit gain to the 12 fraction bits scaleSubbandSample expects.
    rounded[k] = static_cast<int32_t>((gain + 0x8000) >> 16);
  }
  const unsigned channels = MAD_NCHANNELS(&frame_.header);
  const unsigned rows = MAD_NSBSAMPLES(&frame_.header);
  for (unsigned ch = 0; ch < channels; ++ch) {
    for (unsigned row = 0; row < rows; ++row) {
      mad_fixed_t* samples = frame_.sbsample[ch][row];
      for (int32_t k = 0; k < kSubbandCount; ++k) {
        samples[k] = scaleSubbandSample(rounded[k], samples[k]);
      }
    }
  }
}

// Runs on the block just synthesized, before any of it is delivered; libmad
// sets the block's channel count afresh with every frame.
void Mp3Decoder::fitChannels(unsigned channels) {
  mad_pcm& pcm = synth_.pcm;
  if (pcm.channels == 1 && channels == 2) {
    std::copy_n(pcm.samples[0], pcm.length, pcm.samples[1]);
  } else if (pcm.channels == 2 && channels == 1) {
    for (unsigned i = 0; i < pcm.length; ++i) {
      pcm.samples[0][i] =
          static_cast<mad_fixed_t>((int64_t{pcm.samples[0][i]} + pcm.samples[1][i]) >> 1);
    }
  } else {
    // Equal counts, or 0 for each frame's own: the block stays as synthesized.
    return;
  }
  pcm.channels = static_cast<unsigned short>(channels);
}

size_t Mp3Decoder::deliver(size_t first, size_t available, uint8_t* output, size_t space,
                           int bits) {
  const mad_pcm& pcm = synth_.pcm;
  const size_t frameBytes = size_t{pcm.channels} * static_cast<size_t>(bits / 8);
  // A block with zero channels gives zero bytes per sample frame; nothing is written rather than
  // dividing by zero.
  if (frameBytes == 0) return 0;
  // Example: a 1152-sample 16-bit stereo block (4 bytes per sample frame) with 2000 bytes of space
  // writes min(500, 1152) = 500, leaving 652 pending.
  const size_t n = std::min(space / frameBytes, available);
  if (n == 0) return 0;
  const mad_fixed_t* right = pcm.channels == 2 ? pcm.samples[1] + first : nullptr;
  convertSamples(pcm.samples[0] + first, right, n, bits, output);
  return n;
}

Mp3DecodeResult Mp3Decoder::decode(const uint8_t* input, size_t inputLength, uint8_t* output,
                                   size_t outputCapacity, size_t& produced, size_t& consumed,
                                   int bitsPerSample, bool halfRate, unsigned outputChannels) {
  produced = 0;
  consumed = 0;
  if (!validSampleWidth(bitsPerSample)) return Mp3DecodeResult::FatalError;
  const size_t sampleBytes = static_cast<size_t>(bitsPerSample / 8);
  const size_t space = output != nullptr ? outputCapacity : 0;

  if (pendingSamples_ > 0) {
    // Carried-over samples are the tail of the last synthesized block.
    const size_t first = synth_.pcm.length - pendingSamples_;
    const size_t n = deliver(first, pendingSamples_, output, space, bitsPerSample);
    produced = n * synth_.pcm.channels * sampleBytes;
    pendingSamples_ -= static_cast<uint32_t>(n);
    if (pendingSamples_ > 0) return Mp3DecodeResult::OutputFull;
    // With no new input, finishing the carried-over samples counts as a completed frame; otherwise
    // a new frame fills the space left.
    if (inputLength == 0) return Mp3DecodeResult::FrameDone;
  }
  // libmad reads a null buffer as an error of its own; no input simply means no frame.
  if (input == nullptr || inputLength == 0) return Mp3DecodeResult::NeedMoreInput;

  mad_stream_buffer(&stream_, input, inputLength);
  // On failure consumed stays 0; classifyError tells the caller to wait for input, skip a byte, or
  // reset.
  if (mad_frame_decode(&frame_, &stream_) != 0) return classifyError(stream_);
  // The gains scale subband samples, so they must be applied between frame decoding and synthesis.
  if (equalizerOn_.load(std::memory_order_relaxed)) applyEqualizer();
  // Set or cleared on every frame, so a change of halfRate takes effect with the next frame.
  if (halfRate) {
    frame_.options |= MAD_OPTION_HALFSAMPLERATE;
  } else {
    frame_.options &= ~static_cast<int>(MAD_OPTION_HALFSAMPLERATE);
  }
  mad_synth_frame(&synth_, &frame_);
  fitChannels(outputChannels);
  consumed = static_cast<size_t>(stream_.next_frame - input);

  const size_t length = synth_.pcm.length;
  // Writes after any carried-over bytes produced earlier in this call, into the space that
  // remains.
  const size_t n = deliver(0, length, output + produced, space - produced, bitsPerSample);
  produced += n * synth_.pcm.channels * sampleBytes;
  pendingSamples_ = static_cast<uint32_t>(length - n);
  return pendingSamples_ > 0 ? Mp3DecodeResult::OutputFull : Mp3DecodeResult::FrameDone;
}

}  // namespace qv::sources
