#pragma once
// Ogg Vorbis files through Tremor's file layer: open by UTF-16 path, length and
// format, PCM straight into the caller's buffer, seek to a sample and tell.
//
// The PCM keeps the first link's format throughout a chained file: a later
// link of one channel where the first has two (or the other way round) is
// converted, a single channel doubled and two averaged; the first link of
// another rate or other channels ends the stream as far as reads go.
//
// Multichannel PCM comes out in WAV channel order (5.1: L R C LFE rearL
// rearR), the order the output device takes; streams of more than eight
// channels, which have no such order, are refused at open.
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
  Decoded = 0,      // produced > 0
  NoRoom = 1,       // less space than the minimum; nothing read
  EndOfStream = 2,  // the data ended, or a link that cannot be played on this format begins
  Gap = 3,          // a gap in the data (a lost page) was passed over; nothing read
  Error = -2,       // Tremor reported an error, or not open
};

// Rearranges whole frames of interleaved 16-bit PCM from Vorbis channel order
// to WAV order, in place; 1, 2 or more than 8 channels are left as they are.
void reorderVorbisChannels(uint8_t* pcm, uint32_t bytes, int channels);

class OggFileDecoder {
 public:
  // A read never decodes into less room than this unless told otherwise.
  static constexpr uint32_t kMinimumReadSpace = 4096;

  OggFileDecoder();
  ~OggFileDecoder();
  OggFileDecoder(const OggFileDecoder&) = delete;
  OggFileDecoder& operator=(const OggFileDecoder&) = delete;

  // Closes what is open first. False for an empty path, a file that cannot be
  // opened, one that is not Ogg Vorbis or one of more than eight channels; the
  // decoder is then closed.
  bool open(const std::u16string& path);
  // Releases Tremor's state and closes the file exactly once.
  void close();
  bool isOpen() const { return file_ != nullptr; }

  // Samples per channel over the links that play on the first link's format
  // (all of them, unless a link of another rate comes); 0 when unknown.
  int64_t length();
  bool info(OggStreamInfo& info);
  // The least room, in bytes, that a read of any playable link can fill: one
  // frame of the widest link, twice that when a narrower link is doubled.
  uint32_t frameRoom() const { return frameRoom_; }
  // One decode of at most space bytes of interleaved signed 16-bit PCM into
  // destination. minimumSpace lets callers whose whole buffer is smaller than
  // kMinimumReadSpace still decode; it should be a multiple of frameRoom().
  OggReadResult read(uint8_t* destination, uint32_t space, uint32_t& produced,
                     uint32_t minimumSpace = kMinimumReadSpace);
  bool seekToSample(int64_t sample);
  int64_t tell();

 private:
  // ov_clear, which also closes the C-library stream, then frees the state.
  struct Clear {
    void operator()(OggVorbis_File* file) const;
  };
  void learnLinks();
  bool playable(int channels, long rate) const;
  uint32_t fit(uint8_t* pcm, uint32_t bytes, int channels) const;

  // Tremor's state; it owns the C-library stream once ov_open succeeds.
  std::unique_ptr<OggVorbis_File, Clear> file_;
  // The first link's format, which every read delivers; set by open.
  int channels_ = 0;
  long rate_ = 0;
  int playableLinks_ = 0;   // the leading links that play on that format
  bool doubles_ = false;    // one of them has fewer channels: reads ask for half the room
  uint32_t frameRoom_ = 2;  // see frameRoom()
};

}  // namespace qv::sources
