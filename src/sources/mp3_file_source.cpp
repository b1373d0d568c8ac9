#include "sources/mp3_file_source.h"

#include <mad.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "sources/mp3_frame_search.h"
#include "sources/mp3_tags.h"

namespace qv::sources {

using engine::FillResult;
using engine::FillStatus;
using engine::SourceFile;

namespace {

bool readHeaderAt(SourceFile& file, int64_t position, FrameHeader& header) {
  if (file.seek(position, SourceFile::Origin::Begin) == SourceFile::kNoPosition) return false;
  uint8_t bytes[4];
  size_t got = 0;
  if (file.read(bytes, 4, got) != SourceFile::ReadResult::Ok || got < 4) return false;
  auto parsed = parseFrameHeader(frameHeaderWord(bytes));
  if (!parsed) return false;
  header = *parsed;
  return true;
}

bool sameStream(const FrameHeader& a, const FrameHeader& b) {
  return a.mpegVersion == b.mpegVersion && a.layer == b.layer && a.sampleRate == b.sampleRate;
}

// Frames decoded in front of a seek's target and thrown away: the first lacks
// the bit reservoir its data points into, the next the overlap of the one
// before.
constexpr int64_t kSeekPrerollFrames = 3;

}  // namespace

bool Mp3FileSource::open(const std::u16string& path, engine::DecoderClient& client) {
  if (!isMp3File(path) || !file_.open(path)) return false;
  if (!readInfo(client)) {
    file_.close();
    return false;
  }
  return true;
}

// Two consecutive matching headers confirm a frame; a lone sync (inside a tag,
// say) moves the search one byte on. Fails when the data or a read ends.
bool Mp3FileSource::confirmFirstFrame(int64_t& position, FrameHeader& header) {
  for (;;) {
    if (position == SourceFile::kNoPosition) return false;
    uint8_t bytes[4];
    size_t got = 0;
    if (file_.read(bytes, 4, got) != SourceFile::ReadResult::Ok || got < 4) return false;
    auto parsed = parseFrameHeader(frameHeaderWord(bytes));
    FrameHeader next;
    if (parsed && readHeaderAt(file_, position + parsed->frameBytes, next) &&
        sameStream(*parsed, next)) {
      header = *parsed;
      return true;
    }
    if (file_.seek(position + 1, SourceFile::Origin::Begin) == SourceFile::kNoPosition)
      return false;
    position = findFrameSync(file_);
  }
}

bool Mp3FileSource::findFirstFrame(int64_t from, int64_t& position, FrameHeader& header) {
  if (file_.seek(from, SourceFile::Origin::Begin) == SourceFile::kNoPosition) return false;
  position = findFrameSync(file_);
  return confirmFirstFrame(position, header);
}

// Where the ID3v2 tags at the start of the file end: their bodies (pictures,
// say) may hold frame syncs that even match each other. A tag that claims more
// than the file holds is not taken for one.
int64_t Mp3FileSource::leadingTagsEnd(int64_t fileSize) {
  int64_t at = 0;
  for (;;) {
    uint8_t bytes[kId3v2HeaderBytes];
    size_t got = 0;
    if (file_.seek(at, SourceFile::Origin::Begin) == SourceFile::kNoPosition ||
        file_.read(bytes, sizeof bytes, got) != SourceFile::ReadResult::Ok)
      return at;
    auto length = id3v2TagLength(bytes, got);
    if (!length || *length > fileSize - at) return at;
    at += *length;
  }
}

// Where the audio ends: before an ID3v1 tag at the very end and an APE tag
// before that, each only when it lies wholly behind the stream's start.
int64_t Mp3FileSource::trailingTagsStart(int64_t streamStart, int64_t fileSize) {
  int64_t end = fileSize;
  uint8_t bytes[kId3v1Bytes];
  size_t got = 0;
  auto readAt = [&](int64_t at, size_t count) {
    return file_.seek(at, SourceFile::Origin::Begin) != SourceFile::kNoPosition &&
           file_.read(bytes, count, got) == SourceFile::ReadResult::Ok && got == count;
  };
  const auto id3v1 = static_cast<int64_t>(kId3v1Bytes);
  if (end - streamStart >= id3v1 && readAt(end - id3v1, kId3v1Bytes) && isId3v1Tag(bytes, got))
    end -= id3v1;
  const auto apeFooter = static_cast<int64_t>(kApeFooterBytes);
  if (end - streamStart >= apeFooter && readAt(end - apeFooter, kApeFooterBytes)) {
    auto length = apeTagLength(bytes, got);
    if (length && *length <= end - streamStart) end -= *length;
  }
  return end;
}

bool Mp3FileSource::readInfo(engine::DecoderClient& client) {
  auto hold = file_.hold();
  const int64_t fileSize = file_.size();
  // Behind the tags first; a tag whose size is wrong may hide the first frame,
  // so the whole file is searched when nothing is found behind it.
  const int64_t start = leadingTagsEnd(fileSize);
  int64_t position = SourceFile::kNoPosition;
  FrameHeader header;
  if (!findFirstFrame(start, position, header) &&
      (start == 0 || !findFirstFrame(0, position, header)))
    return false;
  const int64_t end = trailingTagsStart(position, fileSize);

  if (file_.seek(position, SourceFile::Origin::Begin) == SourceFile::kNoPosition) return false;
  uint8_t probe[kEdgesProbeBytes];
  size_t got = 0;
  if (file_.read(probe, sizeof probe, got) != SourceFile::ReadResult::Ok || got < 4) return false;
  // The tag's frame holds no audio: the stream, its length and its seek
  // offsets begin behind it.
  const bool infoFrame = isInfoFrame(header, probe, got) && position + header.frameBytes < end;
  const int64_t audioStart = infoFrame ? position + header.frameBytes : position;
  const std::optional<uint32_t> count = vbrFrameCountInFrame(header, probe, got);
  Mp3LengthEstimate length = estimateMp3Length(header, end - audioStart, count);
  if (length.frameBytes <= 0) return false;
  const bool counted = count && *count <= end - audioStart;
  window_ = playWindow(encoderEdges(start, header, probe, got),
                       counted ? length.totalSamples : int64_t{-1});

  first_ = header;
  engine::StreamInfo info{header.mpegVersion,    header.layer,   header.channels,
                          header.sampleRate,     header.bitrate, length.frameBytes,
                          header.samplesPerFrame};
  first_.frameBytes = length.frameBytes;
  streamStart_ = position;
  streamEnd_ = end;
  audioStart_ = audioStart;
  startSample_ = 0;
  startPlaying_ = 0;
  const int64_t played = window_.end >= 0
                             ? window_.end - window_.first
                             : std::max<int64_t>(length.totalSamples - window_.first, 0);
  const uint32_t total = played > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(played);
  client.setStreamInfo(info, total);
  return file_.seek(audioStart_, SourceFile::Origin::Begin) != SourceFile::kNoPosition;
}

// A LAME tag in the first frame; else an iTunes comment in the ID3v2 tags in
// front, of which at most kItunesTagProbeBytes are read.
std::optional<EncoderEdges> Mp3FileSource::encoderEdges(int64_t tagsEnd, const FrameHeader& header,
                                                        const uint8_t* frame, size_t length) {
  if (auto lame = lameTagEdges(header, frame, length)) return lame;
  if (tagsEnd <= 0) return std::nullopt;
  const size_t want = static_cast<size_t>(std::min<int64_t>(tagsEnd, kItunesTagProbeBytes));
  std::unique_ptr<uint8_t[]> tag(new (std::nothrow) uint8_t[want]);
  size_t got = 0;
  if (!tag || file_.seek(0, SourceFile::Origin::Begin) == SourceFile::kNoPosition ||
      file_.read(tag.get(), want, got) != SourceFile::ReadResult::Ok)
    return std::nullopt;
  return itunesGaplessEdges(tag.get(), got);
}

// Offsets count from the first audio frame, in the frames that hold the
// sample played at ms (the encoder's delay comes first); decoding starts a few
// frames earlier, so what plays is what a decode from the start gives there. A
// refused seek leaves the file where the decoding thread (or the last rewind
// or seek) left it.
bool Mp3FileSource::seek(int32_t ms, engine::DecoderClient& client) {
  auto target = static_cast<uint32_t>(first_.sampleRate * static_cast<double>(ms) * 0.001);
  const int64_t samplesPerFrame = first_.samplesPerFrame;
  const int64_t frame = (int64_t{target} + window_.first) / samplesPerFrame;
  const int64_t from = std::max<int64_t>(frame - kSeekPrerollFrames, 0);
  int64_t offset = audioStart_ + from * first_.frameBytes;
  auto hold = file_.hold();
  const int64_t before = file_.seek(0, SourceFile::Origin::Current);
  if (before == SourceFile::kNoPosition) return false;
  if (offset < streamEnd_ &&
      file_.seek(offset, SourceFile::Origin::Begin) != SourceFile::kNoPosition &&
      findMatchingFrameSync(file_, first_.mpegVersion, first_.layer) < streamEnd_) {
    startSample_ = from * samplesPerFrame;
    startPlaying_ = frame * samplesPerFrame;
    client.sought(target);
    return true;
  }
  file_.seek(before, SourceFile::Origin::Begin);
  return false;
}

void Mp3FileSource::rewind(engine::DecoderClient&) {
  file_.seek(audioStart_, SourceFile::Origin::Begin);
  startSample_ = 0;
  startPlaying_ = 0;
}

void Mp3FileSource::close() {
  file_.close();
}

// A frame header of this stream: version, layer and rate as the first frame's.
// Frames of another channel mode belong to it; the decoder fits them.
bool Mp3FileSource::isStreamFrame(const uint8_t* bytes) const {
  auto header = parseFrameHeader(frameHeaderWord(bytes));
  return header && sameStream(*header, first_);
}

// Moves consumed to the next header of this stream when the bytes there are not
// one; false when the buffer ends first.
bool Mp3FileSource::skipToMatchingFrame(const uint8_t* buffer, size_t available,
                                        size_t& consumed) const {
  if (available - consumed < 4) return false;
  if (isStreamFrame(buffer + consumed)) return true;
  for (++consumed; consumed + 4 < available; ++consumed) {
    if (isStreamFrame(buffer + consumed)) return true;
  }
  return false;
}

// A frame of this stream that libmad could not decode (its data points back
// into a bit reservoir it does not hold, say) is still a frame's time: its
// length when the next frame of the stream, or the end of the data, follows
// it; 0 when the bytes are no such frame.
size_t Mp3FileSource::lostFrameBytes(const uint8_t* frame, size_t available) const {
  if (available < 4) return 0;
  auto header = parseFrameHeader(frameHeaderWord(frame));
  if (!header || !sameStream(*header, first_)) return 0;
  const auto length = static_cast<size_t>(header->frameBytes);
  if (length + 4 <= available) return isStreamFrame(frame + length) ? length : 0;
  return guardAdded_ && length <= available ? length : 0;
}

bool Mp3FileSource::startDecoding(uint32_t) {
  if (!input_) {
    inputCapacity_ = kInputBufferBytes;
    input_.reset(new (std::nothrow) uint8_t[inputCapacity_]);
  }
  if (!input_) {
    inputCapacity_ = kSmallInputBufferBytes;
    input_.reset(new (std::nothrow) uint8_t[inputCapacity_]);
  }
  if (!input_) return false;
  forgetInput();
  return true;
}

void Mp3FileSource::resetAfterSeek() {
  decoder_.reset();
  forgetInput();
}

void Mp3FileSource::forgetInput() {
  inputFilled_ = 0;
  inputConsumed_ = 0;
  pending_ = false;
  needInput_ = true;
  guardAdded_ = false;
  finished_ = false;
  decodedSamples_ = startSample_;
  playFrom_ = std::max(window_.first, startPlaying_);
}

FillResult Mp3FileSource::fill(uint8_t*, uint32_t) {
  if (finished_) return {0, FillStatus::EndOfData};
  if (!needInput_) return {};
  if (guardAdded_) return endOfInput();
  size_t got = 0;
  SourceFile::ReadResult read =
      file_.read(input_.get() + inputFilled_, inputCapacity_ - inputFilled_, got);
  if (read == SourceFile::ReadResult::Error) return {0, FillStatus::Failure};
  if (read != SourceFile::ReadResult::Ok || got == 0) {
    // libmad decodes a frame only with MAD_BUFFER_GUARD bytes behind it; zeros
    // let the last one through.
    const size_t guard = std::min<size_t>(MAD_BUFFER_GUARD, inputCapacity_ - inputFilled_);
    std::memset(input_.get() + inputFilled_, 0, guard);
    inputFilled_ += guard;
    guardAdded_ = true;
  } else {
    inputFilled_ += got;
  }
  needInput_ = false;
  return {};
}

FillResult Mp3FileSource::endOfInput() {
  finished_ = true;
  return {0, FillStatus::EndOfData};
}

// Moves the part of `bytes` of fresh PCM that lies inside the play window to
// the front of `pcm` and answers its length.
uint32_t Mp3FileSource::keepPlayed(uint8_t* pcm, size_t bytes) {
  const size_t sampleBytes = static_cast<size_t>(first_.channels) * 2;
  const int64_t from = decodedSamples_;
  const int64_t to = from + static_cast<int64_t>(bytes / sampleBytes);
  decodedSamples_ = to;
  const int64_t keepFrom = std::max(from, playFrom_);
  const int64_t keepTo = window_.end < 0 ? to : std::min(to, window_.end);
  if (keepTo <= keepFrom) return 0;
  const size_t kept = static_cast<size_t>(keepTo - keepFrom) * sampleBytes;
  if (keepFrom > from)
    std::memmove(pcm, pcm + static_cast<size_t>(keepFrom - from) * sampleBytes, kept);
  return static_cast<uint32_t>(kept);
}

// The undecoded input moves to the front; the next fill reads behind it.
void Mp3FileSource::askForInput() {
  std::memmove(input_.get(), input_.get() + inputConsumed_, inputFilled_ - inputConsumed_);
  inputFilled_ -= inputConsumed_;
  inputConsumed_ = 0;
  needInput_ = true;
}

FillResult Mp3FileSource::convert(uint8_t* destination, uint32_t space) {
  size_t produced = 0;
  const uint8_t* buffer = input_.get();
  for (;;) {
    if (window_.end >= 0 && decodedSamples_ >= window_.end) {
      finished_ = true;
      return {static_cast<uint32_t>(produced), FillStatus::EndOfData};
    }
    if (produced == space) return {static_cast<uint32_t>(produced), FillStatus::More};
    if (!pending_ && !skipToMatchingFrame(buffer, inputFilled_, inputConsumed_)) {
      askForInput();
      return {static_cast<uint32_t>(produced), FillStatus::More};
    }
    size_t length = pending_ ? 0 : inputFilled_ - inputConsumed_;
    size_t made = 0, used = 0;
    Mp3DecodeResult result =
        decoder_.decode(buffer + inputConsumed_, length, destination + produced, space - produced,
                        made, used, 16, false, static_cast<unsigned>(first_.channels));
    switch (result) {
      case Mp3DecodeResult::FrameDone:
      case Mp3DecodeResult::OutputFull:
        inputConsumed_ += used;
        produced += keepPlayed(destination + produced, made);
        pending_ = result == Mp3DecodeResult::OutputFull;
        break;
      case Mp3DecodeResult::RecoverableError:
        if (const size_t lost =
                pending_ ? 0
                         : lostFrameBytes(buffer + inputConsumed_, inputFilled_ - inputConsumed_)) {
          inputConsumed_ += lost;
          decodedSamples_ += first_.samplesPerFrame;
        } else {
          inputConsumed_ += 1;
        }
        break;
      case Mp3DecodeResult::FatalError:
        decoder_.reset();
        inputConsumed_ += 1;
        break;
      case Mp3DecodeResult::NeedMoreInput:
        askForInput();
        return {static_cast<uint32_t>(produced), FillStatus::More};
    }
  }
}

}  // namespace qv::sources
