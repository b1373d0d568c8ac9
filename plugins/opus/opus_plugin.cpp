// Ogg Opus files as a decoder plug-in, over libopusfile.
//
// Opus always decodes at 48 kHz. Output is 16-bit: mono when every link of
// the file is mono, otherwise stereo, with more channels downmixed by
// op_read_stereo. libopusfile reads the file through the stdio callbacks
// below, which check every count it hands them.
//
// The player serialises every call on the open file (seek, start, decode and
// rewind never overlap; open and close come while no run is alive), so the
// state below has no lock.

#include <opusfile.h>
#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "quorvane/decoder_plugin.h"

namespace {

constexpr int32_t kRate = 48000;
// Enough for op_test to see the first page whole: an Ogg page is at most
// 27 + 255 + 255 * 255 bytes.
constexpr size_t kProbeBytes = 65536;
// The longest Opus packet, 120 ms, per channel: what one op_read can give.
constexpr int kReadFrames = 5760;

struct Track {
  std::FILE* file = nullptr;  // owned by `opus` once it is open
  OggOpusFile* opus = nullptr;
  int channels = 0;           // of the output: 1 or 2
  int64_t totalSamples = -1;  // per channel; negative: unknown
  bool ended = false;         // the data ended, or an error the library cannot pass
};

Track track;
int16_t pcm[kReadFrames * 2];  // one read's samples, before they go out little-endian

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

// ---- The stream libopusfile reads through ----

int readBytes(void* stream, unsigned char* data, int count) {
  if (count <= 0) return 0;
  auto* file = static_cast<std::FILE*>(stream);
  size_t got = std::fread(data, 1, static_cast<size_t>(count), file);
  if (got > static_cast<size_t>(count)) return -1;
  if (got == 0 && std::ferror(file)) return -1;
  return static_cast<int>(got);
}

int seekBytes(void* stream, opus_int64 offset, int whence) {
  if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return -1;
  if (offset != static_cast<off_t>(offset)) return -1;
  return fseeko(static_cast<std::FILE*>(stream), static_cast<off_t>(offset), whence) == 0 ? 0 : -1;
}

opus_int64 tellBytes(void* stream) {
  return ftello(static_cast<std::FILE*>(stream));
}

int closeStream(void* stream) {
  return std::fclose(static_cast<std::FILE*>(stream));
}

const OpusFileCallbacks kCallbacks = {readBytes, seekBytes, tellBytes, closeStream};

// ---- Opening ----

void closeFile() {
  if (track.opus) {
    op_free(track.opus);  // closes the file too
  } else if (track.file) {
    std::fclose(track.file);
  }
  track = Track{};
}

// The first bytes of the file, when op_test takes them for the start of an
// Ogg Opus stream; the file stands right after them.
bool probe(std::vector<unsigned char>& head) {
  head.resize(kProbeBytes);
  size_t got = std::fread(head.data(), 1, head.size(), track.file);
  if (got > head.size() || std::ferror(track.file)) return false;
  head.resize(got);
  return op_test(nullptr, head.data(), head.size()) == 0;
}

// One channel when every link has one, two otherwise; 0 when a link is empty.
int outputChannels() {
  int links = op_link_count(track.opus);
  int channels = 1;
  for (int li = 0; li < links; ++li) {
    int n = op_channel_count(track.opus, li);
    if (n < 1) return 0;
    if (n > 1) channels = 2;
  }
  return links > 0 ? channels : 0;
}

int32_t clampToInt32(int64_t v) {
  if (v < 0) return 0;
  return v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v);
}

int32_t openFile(const char16_t* path, PluginTrackInfo* info) {
  closeFile();
  std::string native;
  if (!nativePath(path, native)) return 0;
  track.file = std::fopen(native.c_str(), "rb");
  std::vector<unsigned char> head;
  if (!track.file || !probe(head)) {
    closeFile();
    return 0;
  }
  track.opus = op_open_callbacks(track.file, &kCallbacks, head.data(), head.size(), nullptr);
  if (!track.opus) {
    closeFile();  // libopusfile leaves the file to us when it fails
    return 0;
  }
  track.channels = outputChannels();
  if (track.channels == 0) {
    closeFile();
    return 0;
  }
  track.totalSamples = op_pcm_total(track.opus, -1);
  const int32_t durationMs =
      track.totalSamples > 0 ? clampToInt32(track.totalSamples / (kRate / 1000)) : 0;
  info->channels = track.channels;
  info->sampleRate = kRate;
  info->bitsPerSample = 16;
  info->durationMs = durationMs;
  info->bitrate = durationMs > 0 ? clampToInt32(op_bitrate(track.opus, -1) / 1000) : 0;
  return 1;
}

// ---- Playing ----

// Moves to sample; on failure goes back to where the decoder stood.
bool seekToSample(int64_t sample) {
  const int64_t before = op_pcm_tell(track.opus);
  if (op_pcm_seek(track.opus, sample) == 0) {
    track.ended = false;
    return true;
  }
  if (before >= 0) op_pcm_seek(track.opus, before);
  return false;
}

// Lands exactly on the sample the player computes for ms, so the player's
// position and the audio agree. libopusfile refuses targets past the end.
int32_t seek(int32_t ms) {
  if (!track.opus || ms < 0 || track.totalSamples <= 0) return -1;
  auto target = static_cast<int64_t>(static_cast<double>(kRate) * ms * 0.001);
  return seekToSample(target) ? ms : -1;
}

int32_t start() {
  return track.opus != nullptr;
}

// One read of at most frames sample frames into pcm: the frames read, 0 at
// the end of the data (or past an error the library cannot pass), and
// missing pages passed over.
int readFrames(int frames) {
  for (;;) {
    int li = -1;
    int n = track.channels == 1 ? op_read(track.opus, pcm, frames, &li)
                                : op_read_stereo(track.opus, pcm, frames * 2);
    if (n == OP_HOLE) continue;
    if (n <= 0) return 0;
    // Mono output comes from mono links only; anything else would be misread.
    if (n > frames || (track.channels == 1 && op_channel_count(track.opus, li) != 1)) return 0;
    return n;
  }
}

void writeLittleEndian(const int16_t* pcm, size_t count, uint8_t* out) {
  for (size_t i = 0; i < count; ++i) {
    auto v = static_cast<uint16_t>(pcm[i]);
    out[2 * i] = static_cast<uint8_t>(v & 0xFF);
    out[2 * i + 1] = static_cast<uint8_t>(v >> 8);
  }
}

// Fills the block with whole sample frames; answers the end once the data
// has run out (or cannot be read on), with whatever came before it.
int32_t decode(OutputBlockHeader* block) {
  block->filled = 0;
  if (!track.opus) return PluginDecodeError;
  const uint32_t frameBytes = static_cast<uint32_t>(track.channels) * 2;
  const uint32_t room = block->length - block->length % frameBytes;
  uint32_t filled = 0;
  while (filled < room && !track.ended) {
    uint32_t wanted = (room - filled) / frameBytes;
    int frames = readFrames(wanted < kReadFrames ? static_cast<int>(wanted) : kReadFrames);
    if (frames == 0) {
      track.ended = true;
      break;
    }
    const size_t values = static_cast<size_t>(frames) * static_cast<size_t>(track.channels);
    writeLittleEndian(pcm, values, block->data + filled);
    filled += static_cast<uint32_t>(values * 2);
  }
  block->filled = filled;
  return track.ended ? PluginDecodeEnd : PluginDecodeMore;
}

void rewindFile() {
  if (!track.opus) return;
  if (!seekToSample(0) && op_raw_seek(track.opus, 0) == 0) track.ended = false;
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
  return u"*.opus";
}
