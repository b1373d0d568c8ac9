#pragma once
// Ogg Vorbis files through Tremor's file layer: open by UTF-16 path, length and
// format, PCM straight into the caller's buffer, seek to a sample and tell.
//
// A decoder that is not open stands for a missing handle: read answers Error,
// seekToSample false, length and tell 0, info false.
//
// Threads: one thread at a time. The Player calls read on the decoding thread
// and seekToSample/tell on the UI thread while it holds decodeLock.

#include <cstdint>
#include <memory>
#include <string>

struct OggVorbis_File;

namespace qv::sources {

// Tremor's vorbis_info of the current logical stream (the first, right after open).
struct OggStreamInfo {
  int32_t version = 0;
  int32_t channels = 0;
  int32_t rate = 0;          // Hz
  int32_t bitrateUpper = 0;  // bit/s, as every bit rate here
  int32_t bitrateNominal = 0;
  int32_t bitrateLower = 0;
  int32_t bitrateWindow = 0;
};

enum class OggReadResult : int32_t {
  Decoded = 0,  // produced > 0
  NoRoom = 1,   // less space than the minimum; nothing read
  EndOfStream = 2,
  Error = -2,  // Tremor reported an error (a hole in the data included), or not open
};

class OggFileDecoder {
 public:
  // A read never decodes into less room than this unless told otherwise.
  static constexpr uint32_t kMinimumReadSpace = 4096;

  OggFileDecoder();
  ~OggFileDecoder();
  OggFileDecoder(const OggFileDecoder&) = delete;
  OggFileDecoder& operator=(const OggFileDecoder&) = delete;

  // Closes what is open first. False for an empty path, a file that cannot be
  // opened, or one that is not Ogg Vorbis; the decoder is then closed.
  bool open(const std::u16string& path);
  // Releases Tremor's state and closes the file exactly once.
  void close();
  bool isOpen() const { return file_ != nullptr; }

  // Samples per channel over all logical streams; 0 when unknown.
  int64_t length();
  bool info(OggStreamInfo& info);
  // One decode of at most space bytes of interleaved signed 16-bit PCM into
  // destination. minimumSpace lets callers whose whole buffer is smaller than
  // kMinimumReadSpace still decode; it should be a whole number of frames.
  OggReadResult read(uint8_t* destination, uint32_t space, uint32_t& produced,
                     uint32_t minimumSpace = kMinimumReadSpace);
  bool seekToSample(int64_t sample);
  int64_t tell();

 private:
  // ov_clear, which also closes the C-library stream, then frees the state.
  struct Clear {
    void operator()(OggVorbis_File* file) const;
  };
  // Tremor's state; it owns the C-library stream once ov_open succeeds.
  std::unique_ptr<OggVorbis_File, Clear> file_;
};

}  // namespace qv::sources
