/*
 * Collects PCM into a WAVE file whose 44-byte header is written twice: once as a placeholder when
 * the file opens, and again with the final sizes when it closes. HeaderBuilder lays out the
 * little-endian fields in sequence. write checks each block against the file's one format and
 * against the byte count the header can hold, and the first failure sticks. close pads odd data to
 * an even length, seeks back and rewrites the header.
 */
#include "platform/audio/wav_writer.h"

#include <array>

namespace qv::platform {

namespace {

constexpr uint32_t kHeaderBytes = 44;
constexpr uint32_t kFormatChunkBytes = 16;
// RIFF size = 4 ("WAVE") + 8 + 16 (format chunk) + 8 + data + pad byte.
constexpr uint32_t kRiffOverhead = 4 + 8 + kFormatChunkBytes + 8;
// Keeps the RIFF size (36 + data + pad) within 32 bits: at this maximum, 36 + (0xFFFFFFFF - 37) +
// 1 is exactly 0xFFFFFFFF.
constexpr uint32_t kMaxDataBytes = 0xFFFFFFFFu - kRiffOverhead - 1;

// Appends fields in call order with no bounds check, so writeHeader's calls must add up to exactly
// kHeaderBytes.
class HeaderBuilder {
 public:
  void tag(const char (&text)[5]) {
    for (int i = 0; i < 4; ++i) bytes_[at_++] = static_cast<uint8_t>(text[i]);
  }
  void le16(uint16_t value) {
    bytes_[at_++] = static_cast<uint8_t>(value & 0xFF);
    bytes_[at_++] = static_cast<uint8_t>(value >> 8);
  }
  // Little-endian: 0x12345678 is written as the bytes 78 56 34 12.
  void le32(uint32_t value) {
    le16(static_cast<uint16_t>(value & 0xFFFF));
    le16(static_cast<uint16_t>(value >> 16));
  }
  const std::array<uint8_t, kHeaderBytes>& bytes() const { return bytes_; }

 private:
  std::array<uint8_t, kHeaderBytes> bytes_{};
  uint32_t at_ = 0;
};

}  // namespace

WavFileWriter::~WavFileWriter() {
  close();
}

bool WavFileWriter::open(const std::filesystem::path& path) {
  close();
  // Opening again first closes any previous file, which also finalises that file's header.
  file_.reset(std::fopen(path.c_str(), "wb"));
  format_ = PcmFormat{};
  hasFormat_ = false;
  failed_ = false;
  dataBytes_ = 0;
  if (!file_) return false;
  // A placeholder until close knows the sizes.
  if (!writeHeader()) failed_ = true;
  return !failed_;
}

bool WavFileWriter::open(const std::filesystem::path& path, const PcmFormat& format) {
  if (!open(path)) return false;
  format_ = format;
  hasFormat_ = true;
  return true;
}

bool WavFileWriter::write(const PcmFormat& format, const uint8_t* data, uint32_t size) {
  if (!file_ || failed_) return false;
  if (!hasFormat_) {
    format_ = format;
    hasFormat_ = true;
  }
  // Comparing against the remaining room, rather than adding size to dataBytes_, cannot overflow.
  if (!(format == format_) || size > kMaxDataBytes - dataBytes_ ||
      (size > 0 && std::fwrite(data, 1, size, file_.get()) != size)) {
    failed_ = true;
    return false;
  }
  dataBytes_ += size;
  return true;
}

bool WavFileWriter::close() {
  if (!file_) return false;
  bool ok = !failed_;
  // The pad byte is not counted in dataBytes_; writeHeader adds it only to the RIFF size, so 3
  // data bytes give a RIFF size of 40.
  if (ok && dataBytes_ % 2 != 0) ok = std::fputc(0, file_.get()) != EOF;
  ok = ok && std::fseek(file_.get(), 0, SEEK_SET) == 0 && writeHeader();
  // fclose runs on every path, even after a failure, and the writer is then no longer open.
  ok = std::fclose(file_.release()) == 0 && ok;
  return ok;
}

PcmSink WavFileWriter::sink() {
  return [this](const PcmFormat& format, const uint8_t* data, uint32_t size) {
    // The result is dropped, but a failure stays in failed_ and makes close return false.
    write(format, data, size);
  };
}

bool WavFileWriter::writeHeader() {
  HeaderBuilder header;
  const uint32_t pad = dataBytes_ % 2;
  header.tag("RIFF");
  header.le32(kRiffOverhead + dataBytes_ + pad);
  header.tag("WAVE");
  header.tag("fmt ");
  header.le32(kFormatChunkBytes);
  header.le16(format_.formatTag);
  header.le16(format_.channels);
  header.le32(format_.sampleRate);
  header.le32(format_.avgBytesPerSec);
  header.le16(format_.blockAlign);
  header.le16(format_.bitsPerSample);
  header.tag("data");
  header.le32(dataBytes_);
  return std::fwrite(header.bytes().data(), 1, kHeaderBytes, file_.get()) == kHeaderBytes;
}

}  // namespace qv::platform
