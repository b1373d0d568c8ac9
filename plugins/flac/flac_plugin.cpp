// FLAC files as a decoder plug-in, over libFLAC's stream decoder.
//
// Output keeps the file's precision: 8-bit files give 8-bit unsigned PCM,
// up to 16 bits 16-bit, up to 24 bits packed 24-bit, wider ones 32-bit (the
// player's device layer converts widths it cannot play). Samples of an odd
// depth (12, 20 bits) are shifted up to the output width.
//
// The player serialises every call on the open file (seek, start, decode and
// rewind never overlap; open and close come while no run is alive), so the
// state below has no lock.

#include <FLAC/stream_decoder.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "quorvane/decoder_plugin.h"

namespace {

constexpr unsigned kMaxChannels = 8;

struct Track {
  FLAC__StreamDecoder* decoder = nullptr;
  bool haveInfo = false;
  bool failed = false;   // a frame arrived that cannot be delivered
  bool seeking = false;  // libFLAC hands out the target frame cut to the target sample
  unsigned channels = 0;
  unsigned sampleRate = 0;
  unsigned sourceBits = 0;
  unsigned outBits = 0;
  unsigned minBlockSize = 0;  // of every frame but the last
  unsigned maxBlockSize = 0;
  uint64_t totalSamples = 0;     // 0: unknown
  uint64_t delivered = 0;        // sample frames handed out since the start or the last seek
  std::vector<uint8_t> pending;  // decoded PCM not yet handed out
  size_t pendingRead = 0;
  // A frame shorter than the minimum that ends before STREAMINFO's total: it
  // is the last one (and delivered) only if the stream ends after it.
  std::vector<uint8_t> heldShort;

  unsigned frameBytes() const { return channels * outBits / 8; }
};

Track track;

unsigned outputBitsFor(unsigned sourceBits) {
  if (sourceBits <= 8) return 8;
  if (sourceBits <= 16) return 16;
  if (sourceBits <= 24) return 24;
  return 32;
}

// The file-system bytes of a path. Lone surrogates 0xDC80..0xDCFF stand for
// the bytes of names that are not valid UTF-8.
bool nativePath(const char16_t* path, std::string& out) {
  for (size_t i = 0; path[i]; ++i) {
    char32_t c = path[i];
    if (c >= 0xD800 && c <= 0xDBFF && path[i + 1] >= 0xDC00 && path[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (path[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xDC80 && c <= 0xDCFF) {
      out += static_cast<char>(c - 0xDC00);
      continue;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      return false;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return true;
}

// A native FLAC stream starts with "fLaC", possibly after an ID3v2 tag. The
// check keeps other formats away from libFLAC, whose frame search would
// otherwise take an MPEG frame sync for its own. Also answers the file size.
bool looksLikeFlac(const std::string& path, long& fileSize) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  uint8_t head[10] = {};
  bool ok = std::fread(head, 1, 10, file) == 10;
  if (ok && std::memcmp(head, "ID3", 3) == 0) {
    long tagBytes = 10 + ((head[6] & 0x7F) << 21 | (head[7] & 0x7F) << 14 | (head[8] & 0x7F) << 7 |
                          (head[9] & 0x7F));
    if (head[5] & 0x10) tagBytes += 10;  // footer
    ok = std::fseek(file, tagBytes, SEEK_SET) == 0 && std::fread(head, 1, 4, file) == 4;
  }
  ok = ok && std::memcmp(head, "fLaC", 4) == 0;
  if (ok && std::fseek(file, 0, SEEK_END) == 0) fileSize = std::ftell(file);
  std::fclose(file);
  return ok;
}

void onMetadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void*) {
  if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO) return;
  const FLAC__StreamMetadata_StreamInfo& info = metadata->data.stream_info;
  track.haveInfo = true;
  track.channels = info.channels;
  track.sampleRate = info.sample_rate;
  track.sourceBits = info.bits_per_sample;
  track.outBits = outputBitsFor(info.bits_per_sample);
  track.minBlockSize = info.min_blocksize;
  track.maxBlockSize = info.max_blocksize;
  track.totalSamples = info.total_samples;
}

// A frame that STREAMINFO does not describe: another format, or a block size
// outside its bounds (only the last frame may be shorter). libFLAC would take
// STREAMINFO's word for it, playing at the wrong speed or filling the supposed
// gaps between frames with silence. A short frame that ends before the total
// may still be the last one, when the total is wrong: that is settled by
// whether another frame follows it.
enum class FrameFit { Agrees, ShortBeforeTotal, Disagrees };

FrameFit fitsStreamInfo(const FLAC__FrameHeader& header) {
  if (header.channels != track.channels || header.bits_per_sample != track.sourceBits ||
      header.sample_rate != track.sampleRate || header.blocksize > track.maxBlockSize)
    return FrameFit::Disagrees;
  if (header.blocksize >= track.minBlockSize || track.seeking) return FrameFit::Agrees;
  bool last = track.totalSamples == 0 ||
              header.number_type != FLAC__FRAME_NUMBER_TYPE_SAMPLE_NUMBER ||
              header.number.sample_number + header.blocksize >= track.totalSamples;
  return last ? FrameFit::Agrees : FrameFit::ShortBeforeTotal;
}

// Appends one frame to the pending PCM, interleaved, at the output width.
// A held short frame followed by another one was out of bounds after all.
FLAC__StreamDecoderWriteStatus onWrite(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                       const FLAC__int32* const buffer[], void*) {
  const FrameFit fit = fitsStreamInfo(frame->header);
  if (fit == FrameFit::Disagrees || !track.heldShort.empty()) {
    track.failed = true;
    return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
  }
  const unsigned bytes = track.outBits / 8;
  const unsigned shift = track.outBits - track.sourceBits;
  if (track.pendingRead == track.pending.size()) {
    track.pending.clear();
    track.pendingRead = 0;
  }
  std::vector<uint8_t>& into = fit == FrameFit::Agrees ? track.pending : track.heldShort;
  size_t at = into.size();
  try {
    into.resize(at + size_t{frame->header.blocksize} * track.channels * bytes);
  } catch (const std::bad_alloc&) {
    track.failed = true;
    return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
  }
  uint8_t* out = into.data() + at;
  for (unsigned i = 0; i < frame->header.blocksize; ++i) {
    for (unsigned c = 0; c < track.channels; ++c) {
      uint32_t v = static_cast<uint32_t>(buffer[c][i]) << shift;
      if (bytes == 1) {
        *out++ = static_cast<uint8_t>(v + 128);
        continue;
      }
      for (unsigned b = 0; b < bytes; ++b) *out++ = static_cast<uint8_t>(v >> (8 * b));
    }
  }
  return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

// Damaged frames are skipped by libFLAC itself; nothing to do here.
void onError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

void dropPending() {
  track.pending.clear();
  track.pendingRead = 0;
  track.heldShort.clear();
}

void closeFile() {
  if (track.decoder) FLAC__stream_decoder_delete(track.decoder);
  track = Track{};
}

// Moves to sample; a failed seek leaves libFLAC needing a flush first.
bool seekToSample(uint64_t sample) {
  dropPending();
  track.seeking = true;
  bool sought = FLAC__stream_decoder_seek_absolute(track.decoder, sample);
  track.seeking = false;
  if (sought) {
    track.delivered = sample;
    return true;
  }
  if (FLAC__stream_decoder_get_state(track.decoder) == FLAC__STREAM_DECODER_SEEK_ERROR)
    FLAC__stream_decoder_flush(track.decoder);
  return false;
}

bool supported() {
  return track.haveInfo && track.channels >= 1 && track.channels <= kMaxChannels &&
         track.sampleRate > 0 && track.sourceBits >= 4 && track.sourceBits <= 32;
}

int32_t openFile(const char16_t* path, PluginTrackInfo* info) {
  closeFile();
  std::string native;
  long fileSize = 0;
  if (!nativePath(path, native) || !looksLikeFlac(native, fileSize)) return 0;
  track.decoder = FLAC__stream_decoder_new();
  if (!track.decoder) return 0;
  // The first frame is decoded here (and kept for the first decode call), so a
  // file whose frames disagree with its STREAMINFO is refused at open. A short
  // first frame is the whole stream only if nothing follows it: one more is read.
  if (FLAC__stream_decoder_init_file(track.decoder, native.c_str(), onWrite, onMetadata, onError,
                                     nullptr) != FLAC__STREAM_DECODER_INIT_STATUS_OK ||
      !FLAC__stream_decoder_process_until_end_of_metadata(track.decoder) || !supported() ||
      !FLAC__stream_decoder_process_single(track.decoder) || track.failed ||
      (!track.heldShort.empty() &&
       (!FLAC__stream_decoder_process_single(track.decoder) || track.failed))) {
    closeFile();
    return 0;
  }
  uint64_t durationMs = track.totalSamples * 1000 / track.sampleRate;
  if (durationMs > INT32_MAX) durationMs = INT32_MAX;
  info->channels = static_cast<int32_t>(track.channels);
  info->sampleRate = static_cast<int32_t>(track.sampleRate);
  info->bitsPerSample = static_cast<int32_t>(track.outBits);
  info->durationMs = static_cast<int32_t>(durationMs);
  int64_t kbits = durationMs ? fileSize * 8 / static_cast<int64_t>(durationMs) : 0;  // bits/ms
  info->bitrate = static_cast<int32_t>(kbits > INT32_MAX ? INT32_MAX : kbits);
  return 1;
}

// Lands exactly on the sample the player computes for ms, so the player's
// position and the audio agree.
int32_t seek(int32_t ms) {
  if (!track.decoder || ms < 0) return -1;
  auto target = static_cast<uint64_t>(static_cast<double>(track.sampleRate) * ms * 0.001);
  if (track.totalSamples && target >= track.totalSamples) return -1;
  uint64_t before = track.delivered;
  if (seekToSample(target)) return ms;
  seekToSample(before);  // playback goes on where it was
  return -1;
}

int32_t start() {
  return track.decoder != nullptr && !track.failed;
}

// Sample frames still to deliver: up to STREAMINFO's total when it is known,
// whatever more the frames hold.
uint64_t framesLeft() {
  if (track.totalSamples == 0) return UINT64_MAX;
  return track.totalSamples > track.delivered ? track.totalSamples - track.delivered : 0;
}

// Fills the block with whole frames, decoding as many FLAC frames as it takes.
int32_t decode(OutputBlockHeader* block) {
  block->filled = 0;
  if (!track.decoder || track.failed) return PluginDecodeError;
  const uint32_t frameBytes = track.frameBytes();
  uint32_t room = block->length - block->length % frameBytes;
  const bool reachesTheTotal = framesLeft() <= room / frameBytes;
  if (reachesTheTotal) room = static_cast<uint32_t>(framesLeft()) * frameBytes;
  uint32_t filled = 0;
  for (;;) {
    size_t available = track.pending.size() - track.pendingRead;
    size_t n = available < room - filled ? available : room - filled;
    if (n) {
      std::memcpy(block->data + filled, track.pending.data() + track.pendingRead, n);
      track.pendingRead += n;
      filled += static_cast<uint32_t>(n);
    }
    if (filled == room) break;
    const bool ended =
        FLAC__stream_decoder_get_state(track.decoder) == FLAC__STREAM_DECODER_END_OF_STREAM;
    if (ended && !track.heldShort.empty()) {  // it was the last frame: it plays
      track.pending.insert(track.pending.end(), track.heldShort.begin(), track.heldShort.end());
      track.heldShort.clear();
      continue;
    }
    if (ended) {
      block->filled = filled;
      track.delivered += filled / frameBytes;
      return PluginDecodeEnd;
    }
    if (!FLAC__stream_decoder_process_single(track.decoder) || track.failed)
      return PluginDecodeError;
  }
  block->filled = filled;
  track.delivered += filled / frameBytes;
  return reachesTheTotal ? PluginDecodeEnd : PluginDecodeMore;
}

void rewindFile() {
  if (!track.decoder || seekToSample(0)) return;
  // A stream that cannot seek back starts over from its metadata.
  dropPending();
  track.delivered = 0;
  FLAC__stream_decoder_reset(track.decoder);
  FLAC__stream_decoder_process_until_end_of_metadata(track.decoder);
}

void nothing() {}
void deinit() {
  closeFile();
}
uint32_t capabilities() {
  return CapOpensFiles | CapSeeks;
}
void setEqualizer(const int32_t*) {}

DecoderInterface table = {
    DECODER_INTERFACE_VERSION,
    DECODER_INTERFACE_TYPE,
    0,
    nothing,  // init
    deinit,
    capabilities,
    nothing,
    setEqualizer,
    nothing,
    nothing,
    nothing,
    nothing,
    openFile,
    seek,
    start,
    decode,
    rewindFile,
    closeFile,
    nothing,
    nothing,
    nothing,  // streamOpen
    nothing,  // streamDecode
    nothing,  // streamClose
};

}  // namespace

extern "C" DECODER_EXPORT DecoderInterface* mapGetDecoder(void) {
  return &table;
}

extern "C" DECODER_EXPORT const char16_t* mapGetFilePatterns(void) {
  return u"*.flac";
}
