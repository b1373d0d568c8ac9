#include "sources/mp3_file_source.h"

#include <cstring>
#include <new>

#include "sources/mp3_frame_search.h"

namespace qv::sources {

using engine::DecodeResult;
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

bool Mp3FileSource::open(const std::u16string& path) {
  if (!isMp3File(path) || !file_.open(path)) return false;
  if (!readInfo()) {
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

bool Mp3FileSource::readInfo() {
  auto hold = file_.hold();
  if (file_.seek(0, SourceFile::Origin::Begin) == SourceFile::kNoPosition) return false;
  int64_t position = findFrameSync(file_);
  FrameHeader header;
  if (!confirmFirstFrame(position, header)) return false;

  int64_t tagAt = position + 4 + sideInfoLength(header.mpegVersion, header.channels);
  if (file_.seek(tagAt, SourceFile::Origin::Begin) == SourceFile::kNoPosition) return false;
  uint8_t tag[kVbrTagBytes];
  size_t got = 0;
  if (file_.read(tag, sizeof tag, got) != SourceFile::ReadResult::Ok || got < 4) return false;
  Mp3LengthEstimate length = estimateMp3Length(header, file_.size(), readVbrFrameCount(tag, got));
  if (length.frameBytes <= 0) return false;

  first_ = header;
  engine::StreamInfo info{header.mpegVersion,    header.layer,   header.channels,
                          header.sampleRate,     header.bitrate, length.frameBytes,
                          header.samplesPerFrame};
  first_.frameBytes = length.frameBytes;
  uint32_t total =
      length.totalSamples > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(length.totalSamples);
  player_.setStreamInfo(info, total);
  return file_.seek(0, SourceFile::Origin::Begin) != SourceFile::kNoPosition;
}

bool Mp3FileSource::seek(int32_t ms) {
  auto target = static_cast<uint32_t>(first_.sampleRate * static_cast<double>(ms) * 0.001);
  int64_t frame = target / static_cast<uint32_t>(first_.samplesPerFrame);
  int64_t offset = frame * first_.frameBytes;
  auto hold = file_.hold();
  if (file_.seek(offset, SourceFile::Origin::Begin) != SourceFile::kNoPosition &&
      findMatchingFrameSync(file_, first_.mpegVersion, first_.layer) != SourceFile::kNoPosition) {
    player_.sourceSought(target);
    return true;
  }
  file_.seek(offset, SourceFile::Origin::Begin);
  return false;
}

void Mp3FileSource::rewind() {
  file_.seek(0, SourceFile::Origin::Begin);
}

void Mp3FileSource::close() {
  file_.close();
}

// Moves consumed to the next header of this stream when the bytes there are not
// a plausible frame start; false when the buffer ends first.
bool Mp3FileSource::skipToMatchingFrame(const uint8_t* buffer, size_t available,
                                        size_t& consumed) const {
  if (available - consumed < 4) return false;
  if (isPlausibleFrameHeader(buffer + consumed)) return true;
  for (++consumed; consumed + 4 < available; ++consumed) {
    auto header = parseFrameHeader(frameHeaderWord(buffer + consumed));
    if (header && sameStream(*header, first_)) return true;
  }
  return false;
}

int Mp3FileSource::feed(const uint8_t* buffer, size_t available, size_t& consumed) {
  consumed = 0;
  bool pending = false;
  engine::RunBlock& run = player_.runBlock();
  for (;;) {
    if (player_.stopRequested()) return 0;
    if (!run.block || run.spaceLeft == 0) {
      player_.handOnBlock();
      player_.ensureBlock();
      if (player_.seekPending() || player_.stopRequested()) return 0;
    }
    if (!pending && !skipToMatchingFrame(buffer, available, consumed)) return 1;
    size_t length = pending ? 0 : available - consumed;
    size_t produced = 0, used = 0;
    Mp3DecodeResult result =
        decoder_.decode(buffer + consumed, length, run.freeSpace(),
                        static_cast<size_t>(run.spaceLeft), produced, used, 16, false);
    switch (result) {
      case Mp3DecodeResult::FrameDone:
      case Mp3DecodeResult::OutputFull:
        consumed += used;
        run.spaceLeft -= static_cast<int32_t>(produced);
        pending = result == Mp3DecodeResult::OutputFull;
        break;
      case Mp3DecodeResult::RecoverableError:
        consumed += 1;
        break;
      case Mp3DecodeResult::FatalError:
        decoder_.reset();
        consumed += 1;
        break;
      case Mp3DecodeResult::NeedMoreInput:
        return 1;
    }
  }
}

DecodeResult Mp3FileSource::decodeLoop() {
  size_t capacity = kInputBufferBytes;
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[capacity]);
  if (!buffer) {
    capacity = kSmallInputBufferBytes;
    buffer.reset(new (std::nothrow) uint8_t[capacity]);
  }
  if (!buffer) return DecodeResult::Failure;
  if (player_.stopRequested()) return DecodeResult::StopRequested;
  size_t filled = 0;
  for (;;) {
    bool endOfData = false;
    {
      std::lock_guard decode(player_.decodeLock());
      if (player_.seekPending()) {
        player_.acknowledgeSeek();
        filled = 0;
      } else {
        size_t got = 0;
        SourceFile::ReadResult read = file_.read(buffer.get() + filled, capacity - filled, got);
        if (read == SourceFile::ReadResult::Error) return DecodeResult::Failure;
        endOfData = read != SourceFile::ReadResult::Ok || got == 0;
        filled += got;
      }
    }
    if (endOfData) {
      if (player_.finishPlayback(true, false)) return DecodeResult::EndOfData;
      continue;  // a seek arrived while draining
    }
    size_t consumed = 0;
    feed(buffer.get(), filled, consumed);
    std::memmove(buffer.get(), buffer.get() + consumed, filled - consumed);
    filled -= consumed;
    if (player_.stopRequested()) return DecodeResult::StopRequested;
  }
}

}  // namespace qv::sources
