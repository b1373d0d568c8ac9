#include "sources/mp3_file_source.h"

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
  uint8_t probe[kVbrProbeBytes];
  size_t got = 0;
  if (file_.read(probe, sizeof probe, got) != SourceFile::ReadResult::Ok || got < 4) return false;
  Mp3LengthEstimate length =
      estimateMp3Length(header, end - position, vbrFrameCountInFrame(header, probe, got));
  if (length.frameBytes <= 0) return false;

  first_ = header;
  engine::StreamInfo info{header.mpegVersion,    header.layer,   header.channels,
                          header.sampleRate,     header.bitrate, length.frameBytes,
                          header.samplesPerFrame};
  first_.frameBytes = length.frameBytes;
  streamStart_ = position;
  streamEnd_ = end;
  uint32_t total =
      length.totalSamples > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(length.totalSamples);
  client.setStreamInfo(info, total);
  return file_.seek(streamStart_, SourceFile::Origin::Begin) != SourceFile::kNoPosition;
}

// Offsets count from the first frame. A refused seek leaves the file where the
// decoding thread (or the last rewind or seek) left it.
bool Mp3FileSource::seek(int32_t ms, engine::DecoderClient& client) {
  auto target = static_cast<uint32_t>(first_.sampleRate * static_cast<double>(ms) * 0.001);
  int64_t frame = target / static_cast<uint32_t>(first_.samplesPerFrame);
  int64_t offset = streamStart_ + frame * first_.frameBytes;
  auto hold = file_.hold();
  const int64_t before = file_.seek(0, SourceFile::Origin::Current);
  if (before == SourceFile::kNoPosition) return false;
  if (offset < streamEnd_ &&
      file_.seek(offset, SourceFile::Origin::Begin) != SourceFile::kNoPosition &&
      findMatchingFrameSync(file_, first_.mpegVersion, first_.layer) < streamEnd_) {
    client.sought(target);
    return true;
  }
  file_.seek(before, SourceFile::Origin::Begin);
  return false;
}

void Mp3FileSource::rewind(engine::DecoderClient&) {
  file_.seek(streamStart_, SourceFile::Origin::Begin);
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
}

FillResult Mp3FileSource::fill(uint8_t*, uint32_t) {
  if (!needInput_) return {};
  size_t got = 0;
  SourceFile::ReadResult read =
      file_.read(input_.get() + inputFilled_, inputCapacity_ - inputFilled_, got);
  if (read == SourceFile::ReadResult::Error) return {0, FillStatus::Failure};
  if (read != SourceFile::ReadResult::Ok || got == 0) return {0, FillStatus::EndOfData};
  inputFilled_ += got;
  needInput_ = false;
  return {};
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
        produced += made;
        pending_ = result == Mp3DecodeResult::OutputFull;
        break;
      case Mp3DecodeResult::RecoverableError:
        inputConsumed_ += 1;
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
