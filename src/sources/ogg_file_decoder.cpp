#include "sources/ogg_file_decoder.h"

#include <tremor/ivorbisfile.h>

#include <algorithm>
#include <climits>
#include <new>

#include "platform/system/files.h"

namespace qv::sources {

namespace {

int32_t clampToInt32(long value) {
  return static_cast<int32_t>(std::clamp<long>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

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
  return true;
}

void OggFileDecoder::close() {
  file_.reset();
}

int64_t OggFileDecoder::length() {
  if (!file_) return 0;
  ogg_int64_t total = ov_pcm_total(file_.get(), -1);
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
  // holds less than one frame; such room counts as too small.
  const vorbis_info* vi = ov_info(file_.get(), -1);
  uint32_t frameBytes = vi && vi->channels > 0 ? 2u * static_cast<uint32_t>(vi->channels) : 2u;
  if (space < std::max(minimumSpace, frameBytes)) return OggReadResult::NoRoom;
  int bitstream = 0;
  long n = ov_read(file_.get(), reinterpret_cast<char*>(destination),
                   static_cast<int>(std::min<uint32_t>(space, INT_MAX)), &bitstream);
  if (n > 0) {
    produced = static_cast<uint32_t>(std::min<long>(n, space));
    return OggReadResult::Decoded;
  }
  return n == 0 ? OggReadResult::EndOfStream : OggReadResult::Error;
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
