#pragma once
// The reference for Ogg Vorbis output: Tremor's file layer driven the plainest
// way, ov_open and ov_read until it answers 0 or an error. Header-only, for the
// test folders that link the sources layer (and with it Tremor).

#include <tremor/ivorbisfile.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace qv::test {

struct PlainOggDecode {
  bool opened = false;
  int channels = 0;
  long rate = 0;
  long bitrateNominal = 0;   // bit/s
  int64_t totalSamples = 0;  // ov_pcm_total(-1)
  long lastRead = 0;         // what ended the loop: 0 or a negative error
  int holes = 0;             // OV_HOLE answers read past
  std::vector<int16_t> samples;
};

// Decodes path from startSample (after ov_pcm_seek, when not 0). With passHoles
// the loop reads on after OV_HOLE (a gap in the data) instead of ending there.
inline PlainOggDecode plainOvRead(const std::string& path, int64_t startSample = 0,
                                  bool passHoles = false) {
  PlainOggDecode out;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return out;
  OggVorbis_File vf;
  if (ov_open(file, &vf, nullptr, 0) != 0) {
    std::fclose(file);
    return out;
  }
  out.opened = true;
  out.channels = ov_info(&vf, -1)->channels;
  out.rate = ov_info(&vf, -1)->rate;
  out.bitrateNominal = ov_info(&vf, -1)->bitrate_nominal;
  out.totalSamples = ov_pcm_total(&vf, -1);
  if (startSample != 0 && ov_pcm_seek(&vf, startSample) != 0) {
    ov_clear(&vf);
    out.opened = false;
    return out;
  }
  char buffer[4096];
  int bitstream = 0;
  for (;;) {
    long n = ov_read(&vf, buffer, sizeof buffer, &bitstream);
    if (n == OV_HOLE) ++out.holes;
    if (n == OV_HOLE && passHoles) continue;
    if (n <= 0) {
      out.lastRead = n;
      break;
    }
    for (long i = 0; i + 1 < n; i += 2)
      out.samples.push_back(static_cast<int16_t>(static_cast<uint8_t>(buffer[i]) |
                                                 (static_cast<uint8_t>(buffer[i + 1]) << 8)));
  }
  ov_clear(&vf);
  return out;
}

// Interleaved PCM of `from` channels made to fit `to` (one or two): a single
// channel doubled, two averaged.
inline std::vector<int16_t> fitChannels(const std::vector<int16_t>& samples, int from, int to) {
  if (from == to) return samples;
  std::vector<int16_t> out;
  if (to == 2) {
    for (int16_t s : samples) out.insert(out.end(), {s, s});
  } else {
    for (size_t i = 0; i + 1 < samples.size(); i += 2)
      out.push_back(static_cast<int16_t>((samples[i] + samples[i + 1]) >> 1));
  }
  return out;
}

// The PCM of `links`, files decoded alone one after the other, made to fit
// `channels`; totalSamples adds up their lengths.
inline PlainOggDecode plainLinks(const std::vector<std::string>& links, int channels) {
  PlainOggDecode out;
  out.opened = true;
  for (const std::string& link : links) {
    auto plain = plainOvRead(link);
    out.opened = out.opened && plain.opened;
    auto part = fitChannels(plain.samples, plain.channels, channels);
    out.samples.insert(out.samples.end(), part.begin(), part.end());
    out.totalSamples += plain.totalSamples;
  }
  return out;
}

}  // namespace qv::test
