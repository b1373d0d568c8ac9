#include "engine/wav_source.h"

#include <algorithm>
#include <limits>

namespace qv::engine {

namespace {

using platform::ConversionHeader;

// The Player's source file as WavBytes; each read holds the file's lock across
// its seek and read.
class SourceFileBytes final : public WavBytes {
 public:
  explicit SourceFileBytes(SourceFile& file) : file_(file) {}
  int64_t size() const override { return file_.size(); }
  bool readAt(int64_t offset, uint8_t* buffer, size_t count, size_t& got) override {
    got = 0;
    auto hold = file_.hold();
    if (file_.seek(offset, SourceFile::Origin::Begin) == SourceFile::kNoPosition) return false;
    return file_.read(buffer, count, got) == SourceFile::ReadResult::Ok;
  }

 private:
  SourceFile& file_;
};

FillResult endOfData() {
  return {0, FillStatus::EndOfData};
}
FillResult failure() {
  return {0, FillStatus::Failure};
}

}  // namespace

bool WavSource::open(const std::u16string& path, DecoderClient& client) {
  if (!file_.open(path)) return false;
  if (!readLayout(client)) {
    close();
    return false;
  }
  return true;
}

bool WavSource::readLayout(DecoderClient& client) {
  SourceFileBytes bytes(file_);
  if (parseWav(bytes, layout_) != WavParseResult::Ok) return false;
  if (!platform::suggestPcmFormat(layout_.format, pcm_)) return false;
  const platform::PcmFormat& source = layout_.format.fields;
  StreamInfo info;
  info.channels = pcm_.channels;
  info.sampleRate = static_cast<int32_t>(pcm_.sampleRate);
  info.bitrate = static_cast<int32_t>(uint64_t{source.avgBytesPerSec} * 8 / 1000);
  // PCM files open a stream too, although their loop reads without it: a
  // format the codec layer cannot take is refused either way.
  stream_ = platform::ConversionStream::open(layout_.format, pcm_);
  if (!stream_) return false;
  if (file_.seek(layout_.dataStart, SourceFile::Origin::Begin) == SourceFile::kNoPosition)
    return false;
  dataRead_ = 0;
  readEnd_ = 0;
  pcmDelivered_ = 0;
  sought_ = false;
  client.setStreamInfo(info, wavTotalSamples(layout_));
  return true;
}

void WavSource::close() {
  file_.close();
  stream_.reset();
  layout_ = WavLayout{};
  pcm_ = platform::PcmFormat{};
  dataRead_ = 0;
}

uint32_t WavSource::dataLeft() const {
  return dataRead_ < layout_.dataLength
             ? static_cast<uint32_t>(std::min<uint64_t>(layout_.dataLength - dataRead_, UINT32_MAX))
             : 0;
}

// Decoding thread: the PCM bytes a pass may still deliver before the "fact"
// count is reached (a block codec pads its last block past it).
uint64_t WavSource::pcmAllowed() const {
  if (!layout_.hasFact || layout_.factSamples == 0) return UINT64_MAX;
  const uint64_t limit = uint64_t{layout_.factSamples} * pcm_.blockAlign;
  return limit > pcmDelivered_ ? limit - pcmDelivered_ : 0;
}

// Under decodeLock: one read of the free space, at most the data left.
FillResult WavSource::fillPcm(uint8_t* destination, uint32_t space) {
  size_t got = 0;
  SourceFile::ReadResult read = file_.read(destination, std::min(space, dataLeft()), got);
  if (read != SourceFile::ReadResult::Ok) return failure();
  if (got == 0) return endOfData();  // the file is shorter than its header says
  dataRead_ += static_cast<uint32_t>(got);
  bool last = dataRead_ >= layout_.dataLength;
  return {static_cast<uint32_t>(got), last ? FillStatus::EndOfData : FillStatus::More};
}

// Under decodeLock: reads the whole source blocks whose PCM fits the free
// space, at most kInputBytes, into input_. A block whose PCM alone exceeds an
// output block is read anyway when nothing is held back; the codec layer keeps
// what does not fit for the next passes, which then read nothing until it is out.
FillResult WavSource::readCompressed(uint32_t space) {
  inputBytes_ = 0;
  if (sought_ || dataRead_ != readEnd_) {  // moved: the stream holds nothing from before
    const uint64_t blocks = dataRead_ / layout_.format.fields.blockAlign;
    pcmDelivered_ = blocks * stream_->blockOutputBytes();
    sought_ = false;
  }
  uint32_t blockAlign = layout_.format.fields.blockAlign;
  uint32_t step = std::min(stream_->sourceBytesFor(space), kInputBytes - kInputBytes % blockAlign);
  uint32_t n = std::min(step, dataLeft());
  if (n == 0 && stream_->heldBytes() == 0) n = std::min(blockAlign, dataLeft());
  if (n == 0) {
    allRead_ = dataLeft() == 0;
    return stream_->heldBytes() > 0 ? FillResult{} : endOfData();
  }
  size_t got = 0;
  if (file_.read(input_.data(), n, got) != SourceFile::ReadResult::Ok) return failure();
  if (got == 0) return endOfData();
  inputBytes_ = static_cast<uint32_t>(got);
  dataRead_ += inputBytes_;
  readEnd_ = dataRead_;
  allRead_ = dataLeft() == 0;
  return {};
}

// Outside decodeLock: converts what readCompressed read into the free space.
FillResult WavSource::convert(uint8_t* destination, uint32_t space) {
  if (isPcm()) return {};
  ConversionHeader header;
  header.source = input_.data();
  header.sourceLength = inputBytes_;
  header.destination = destination;
  header.destinationLength = space;
  header.endOfData = allRead_;
  const uint64_t allowed = pcmAllowed();
  if (!stream_->prepare(header)) return failure();
  bool converted = stream_->convert(header);
  bool unprepared = stream_->unprepare(header);
  if (!converted || !unprepared) return failure();
  if (header.destinationUsed >= allowed) {  // the "fact" count is reached: the rest is padding
    stream_->reset();
    pcmDelivered_ += allowed;
    return {static_cast<uint32_t>(allowed), FillStatus::EndOfData};
  }
  pcmDelivered_ += header.destinationUsed;
  bool done = allRead_ && stream_->heldBytes() == 0;
  return {header.destinationUsed, done ? FillStatus::EndOfData : FillStatus::More};
}

bool WavSource::startDecoding(uint32_t) {
  return stream_ != nullptr;
}

FillResult WavSource::fill(uint8_t* destination, uint32_t space) {
  return isPcm() ? fillPcm(destination, space) : readCompressed(space);
}

void WavSource::resetAfterSeek() {
  if (stream_ && !isPcm()) stream_->reset();
  sought_ = true;
}

// UI thread, under both Player locks. PCM lands on a sample frame, other tags
// on a block boundary.
bool WavSource::seek(int32_t ms, DecoderClient& client) {
  const platform::PcmFormat& f = layout_.format.fields;
  if (!file_.isOpen() || f.blockAlign == 0) return false;
  auto target = static_cast<uint32_t>(f.sampleRate * static_cast<double>(ms) * 0.001);
  uint64_t offset;
  if (isPcm()) {
    offset = uint64_t{target} * f.bitsPerSample * f.channels / 8;
  } else {
    offset = static_cast<uint64_t>(f.avgBytesPerSec * static_cast<double>(ms) * 0.001);
    offset -= offset % f.blockAlign;
  }
  offset = std::min<uint64_t>(offset, layout_.dataLength);
  if (file_.seek(layout_.dataStart + static_cast<int64_t>(offset), SourceFile::Origin::Begin) ==
      SourceFile::kNoPosition)
    return false;
  client.sought(target);
  dataRead_ = offset;
  return true;
}

void WavSource::rewind(DecoderClient& client) {
  seek(0, client);
}

}  // namespace qv::engine
