#include "sources/ogg_file_decoder.h"

#include <tremor/ivorbisfile.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "platform/system/files.h"

namespace qv::sources {

namespace {

int32_t clampToInt32(long value) {
  return static_cast<int32_t>(std::clamp<long>(value, INT32_MIN, INT32_MAX));
}

// The widest layout Vorbis names and the output takes; wider streams have no
// speaker order to play them in.
constexpr int kMaxChannels = 8;

// For 3 to 8 channels, the Vorbis channel that goes to each WAV channel:
// Vorbis puts the centre second and the LFE last (5.1: L C R rearL rearR LFE),
// WAV orders by speaker mask (5.1: L R C LFE rearL rearR). Up to two
// channels keep their order: their rows are empty.
constexpr uint8_t kWavFromVorbis[kMaxChannels + 1][kMaxChannels] = {
    {},
    {},
    {},
    {0, 2, 1},                 // L C R
    {0, 1, 2, 3},              // quad: the same order in both
    {0, 2, 1, 3, 4},           // L C R rearL rearR
    {0, 2, 1, 5, 3, 4},        // 5.1
    {0, 2, 1, 6, 5, 3, 4},     // 6.1: L C R sideL sideR rearC LFE
    {0, 2, 1, 7, 5, 6, 3, 4},  // 7.1: L C R sideL sideR rearL rearR LFE
};

}  // namespace

void reorderVorbisChannels(uint8_t* pcm, uint32_t bytes, int channels) {
  if (channels < 3 || channels > kMaxChannels) return;
  const auto frameBytes = 2u * static_cast<uint32_t>(channels);
  const uint8_t* order = kWavFromVorbis[channels];
  uint8_t frame[2 * kMaxChannels];
  for (uint32_t at = 0; at + frameBytes <= bytes; at += frameBytes) {
    std::memcpy(frame, pcm + at, frameBytes);
    for (int c = 0; c < channels; ++c) std::memcpy(pcm + at + 2 * c, frame + 2 * order[c], 2);
  }
}

void OggFileDecoder::Clear::operator()(OggVorbis_File* file) const {
  ov_clear(file);
  delete file;
}

OggFileDecoder::OggFileDecoder() = default;
OggFileDecoder::~OggFileDecoder() = default;

bool OggFileDecoder::open(const std::u16string& path) {
  close();
  if (path.empty()) return false;
  platform::CFile stream = platform::openCFile(path, "rb");
  if (!stream) return false;
  std::unique_ptr<OggVorbis_File> state(new (std::nothrow) OggVorbis_File{});
  if (!state) return false;
  if (ov_open(stream.get(), state.get(), nullptr, 0) != 0) {
    // Tremor has let go of the stream without closing it; clearing again with
    // no stream releases whatever it may have kept, and `stream` closes the file.
    state->datasource = nullptr;
    ov_clear(state.get());
    return false;
  }
  stream.release();  // ov_clear closes it from now on
  file_.reset(state.release());
  // Tremor leaves a chained file at its last link; reads start at the first.
  if (ov_streams(file_.get()) > 1) ov_pcm_seek(file_.get(), 0);
  learnLinks();
  if (channels_ > kMaxChannels) {  // refused here rather than failing once the output opens
    close();
    return false;
  }
  return true;
}

// Only one channel against two converts, and only at the same rate.
bool OggFileDecoder::playable(int channels, long rate) const {
  if (rate != rate_) return false;
  return channels == channels_ || (channels == 1 && channels_ == 2) ||
         (channels == 2 && channels_ == 1);
}

void OggFileDecoder::learnLinks() {
  const vorbis_info* first = ov_info(file_.get(), -1);
  channels_ = first && first->channels > 0 ? first->channels : 1;
  rate_ = first ? first->rate : 0;
  playableLinks_ = 0;
  doubles_ = false;
  int widest = channels_;
  const long links = ov_streams(file_.get());
  for (long i = 0; i < links; ++i) {
    const vorbis_info* vi = ov_info(file_.get(), static_cast<int>(i));
    if (!vi || !playable(vi->channels, vi->rate)) break;
    ++playableLinks_;
    widest = std::max(widest, vi->channels);
    doubles_ = doubles_ || vi->channels < channels_;
  }
  frameRoom_ = 2u * static_cast<uint32_t>(widest) * (doubles_ ? 2u : 1u);
}

// Turns `bytes` of a link's PCM with `channels` channels in place into the
// first link's channel count; answers the bytes that result. Samples are in
// the machine's order, as Tremor writes them.
uint32_t OggFileDecoder::fit(uint8_t* pcm, uint32_t bytes, int channels) const {
  const uint32_t frames = bytes / (2u * static_cast<uint32_t>(channels));
  if (channels == 1 && channels_ == 2) {
    for (uint32_t i = frames; i-- > 0;) {  // from the back: the output outgrows the input
      std::memcpy(pcm + 4 * i, pcm + 2 * i, 2);
      std::memcpy(pcm + 4 * i + 2, pcm + 2 * i, 2);
    }
    return frames * 4;
  }
  if (channels == 2 && channels_ == 1) {
    for (uint32_t i = 0; i < frames; ++i) {
      int16_t left, right;
      std::memcpy(&left, pcm + 4 * i, 2);
      std::memcpy(&right, pcm + 4 * i + 2, 2);
      const auto mixed = static_cast<int16_t>((left + right) >> 1);
      std::memcpy(pcm + 2 * i, &mixed, 2);
    }
    return frames * 2;
  }
  reorderVorbisChannels(pcm, bytes, channels);
  return bytes;
}

void OggFileDecoder::close() {
  file_.reset();
}

int64_t OggFileDecoder::length() {
  if (!file_) return 0;
  ogg_int64_t total = 0;
  if (playableLinks_ < ov_streams(file_.get())) {
    for (int i = 0; i < playableLinks_ && total >= 0; ++i) {
      const ogg_int64_t link = ov_pcm_total(file_.get(), i);
      total = link < 0 ? link : total + link;
    }
  } else {
    total = ov_pcm_total(file_.get(), -1);
  }
  return total > 0 ? total : 0;
}

bool OggFileDecoder::info(OggStreamInfo& info) {
  if (!file_) return false;
  const vorbis_info* vi = ov_info(file_.get(), -1);
  if (!vi) return false;
  info.version = vi->version;
  info.channels = vi->channels;
  info.rate = clampToInt32(vi->rate);
  info.bitrateUpper = clampToInt32(vi->bitrate_upper);
  info.bitrateNominal = clampToInt32(vi->bitrate_nominal);
  info.bitrateLower = clampToInt32(vi->bitrate_lower);
  info.bitrateWindow = clampToInt32(vi->bitrate_window);
  return true;
}

OggReadResult OggFileDecoder::read(uint8_t* destination, uint32_t space, uint32_t& produced,
                                   uint32_t minimumSpace) {
  produced = 0;
  if (!file_) return OggReadResult::Error;
  // ov_read answers 0, which reads as the end of the stream, when the room
  // holds less than one frame of the link it reads; such room counts as too small.
  if (space < std::max(minimumSpace, frameRoom_)) return OggReadResult::NoRoom;
  // A doubled link's PCM takes twice the bytes Tremor writes.
  const uint32_t request = std::min<uint32_t>(doubles_ ? space / 2 : space, INT_MAX);
  int bitstream = 0;
  long n = ov_read(file_.get(), reinterpret_cast<char*>(destination), static_cast<int>(request),
                   &bitstream);
  if (n == OV_HOLE) return OggReadResult::Gap;
  if (n < 0) return OggReadResult::Error;
  if (n == 0) return OggReadResult::EndOfStream;
  // The PCM is that of the link ov_read has just read from.
  const vorbis_info* vi = ov_info(file_.get(), -1);
  if (!vi || !playable(vi->channels, vi->rate)) return OggReadResult::EndOfStream;
  const auto bytes = static_cast<uint32_t>(std::min<long>(n, request));
  produced = fit(destination, bytes, vi->channels);
  return produced > 0 ? OggReadResult::Decoded : OggReadResult::EndOfStream;
}

bool OggFileDecoder::seekToSample(int64_t sample) {
  return file_ && ov_pcm_seek(file_.get(), sample) == 0;
}

int64_t OggFileDecoder::tell() {
  if (!file_) return 0;
  ogg_int64_t sample = ov_pcm_tell(file_.get());
  return sample > 0 ? sample : 0;
}

}  // namespace qv::sources
