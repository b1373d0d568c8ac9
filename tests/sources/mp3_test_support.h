#pragma once
// Helpers for the MP3 decoder tests: fixture bytes, a feed loop over the holder as the file
// source drives it, an independent plain libmad loop to compare against, and PCM measurements.

#include <mad.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "sources/mp3_decoder_holder.h"
#include "sources/mp3_frame_header.h"
#include "support/fixtures.h"

namespace qv::sources::test {

inline std::vector<uint8_t> readFixture(const std::string& name) {
  std::ifstream in(qv::test::fixturePath(name), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Decodes a whole buffer through the holder in blocks of `blockBytes`, the way the file source
// does: find a plausible header, decode, skip a byte after an error, deliver carried-over samples
// with no input. Returns the PCM bytes. afterFrame, when given, is called with the number of
// frames and of PCM bytes delivered so far each time a frame's last sample has been delivered.
inline std::vector<uint8_t> decodeAll(Mp3DecoderHolder& holder, const std::vector<uint8_t>& in,
                                      size_t blockBytes = 4608, int bits = 16,
                                      const std::function<void(size_t, size_t)>& afterFrame = {}) {
  std::vector<uint8_t> out;
  std::vector<uint8_t> block(blockBytes);
  size_t pos = 0;
  bool pending = false;
  size_t frames = 0;
  for (int guard = 0; guard < 1000000; ++guard) {
    if (!pending) {
      while (pos + 4 <= in.size() && !isPlausibleFrameHeader(in.data() + pos)) ++pos;
      if (pos + 4 > in.size()) break;
    }
    size_t produced = 0, consumed = 0;
    const Mp3DecodeResult r =
        holder.decode(pending ? nullptr : in.data() + pos, pending ? 0 : in.size() - pos,
                      block.data(), block.size(), produced, consumed, bits, false);
    out.insert(out.end(), block.begin(), block.begin() + static_cast<ptrdiff_t>(produced));
    pos += consumed;
    switch (r) {
      case Mp3DecodeResult::FrameDone:
        pending = false;
        if (afterFrame) afterFrame(++frames, out.size());
        break;
      case Mp3DecodeResult::OutputFull:
        pending = true;
        break;
      case Mp3DecodeResult::FatalError:
        holder.reset();
        pos += 1;
        break;
      case Mp3DecodeResult::RecoverableError:
        pos += 1;
        break;
      case Mp3DecodeResult::NeedMoreInput:
        return out;
    }
  }
  return out;
}

// libmad used directly over the whole buffer, with the usual rounding to 16 bits. With
// outputChannels 1 or 2, frames of the other channel count are made to fit: a single channel
// doubled, two channels averaged.
inline std::vector<int16_t> plainLibmadDecode(const std::vector<uint8_t>& in,
                                              unsigned outputChannels = 0) {
  auto to16 = [](mad_fixed_t x) {
    x += 1 << (MAD_F_FRACBITS - 16);
    x = std::clamp<mad_fixed_t>(x, -MAD_F_ONE, MAD_F_ONE - 1);
    return static_cast<int16_t>(x >> (MAD_F_FRACBITS + 1 - 16));
  };
  mad_stream stream;
  mad_frame frame;
  mad_synth synth;
  mad_stream_init(&stream);
  mad_frame_init(&frame);
  mad_synth_init(&synth);
  mad_stream_buffer(&stream, in.data(), in.size());
  std::vector<int16_t> out;
  for (;;) {
    if (mad_frame_decode(&frame, &stream) != 0) {
      if (MAD_RECOVERABLE(stream.error)) continue;
      break;
    }
    mad_synth_frame(&synth, &frame);
    const unsigned channels = synth.pcm.channels;
    const unsigned wanted = outputChannels == 0 ? channels : outputChannels;
    for (unsigned i = 0; i < synth.pcm.length; ++i) {
      const mad_fixed_t left = synth.pcm.samples[0][i];
      const mad_fixed_t right = channels == 2 ? synth.pcm.samples[1][i] : left;
      if (wanted == channels) {
        for (unsigned ch = 0; ch < channels; ++ch) out.push_back(to16(synth.pcm.samples[ch][i]));
      } else if (wanted == 2) {
        out.insert(out.end(), {to16(left), to16(left)});
      } else {
        out.push_back(to16(static_cast<mad_fixed_t>((int64_t{left} + right) >> 1)));
      }
    }
  }
  mad_frame_finish(&frame);
  mad_stream_finish(&stream);
  return out;
}

inline std::vector<int16_t> toSamples16(const std::vector<uint8_t>& bytes) {
  std::vector<int16_t> samples(bytes.size() / 2);
  for (size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  }
  return samples;
}

// RMS in dB of one channel (or of all when channels is 1) of interleaved samples.
inline double rmsDecibels(const std::vector<int16_t>& samples, size_t channels, size_t channel) {
  double sum = 0;
  size_t count = 0;
  for (size_t i = channel; i < samples.size(); i += channels, ++count) {
    const double x = samples[i];
    sum += x * x;
  }
  return count == 0 ? -1000.0 : 10.0 * std::log10(sum / count + 1e-30);
}

}  // namespace qv::sources::test
