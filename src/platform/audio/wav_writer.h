#pragma once
// Writes PCM into a canonical RIFF/WAVE file: a 44-byte header (RIFF, a
// 16-byte PCM format chunk, data) followed by the samples. The sizes in the
// header are filled in when the file is closed.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "platform/audio/audio_device.h"

namespace qv::platform {

// Not locked: calls must not overlap. As an offline device's sink it is
// called on the device's thread; close it after the device is gone.
class WavFileWriter {
 public:
  WavFileWriter() = default;
  ~WavFileWriter();  // closes
  WavFileWriter(const WavFileWriter&) = delete;
  WavFileWriter& operator=(const WavFileWriter&) = delete;

  // Creates (or truncates) the file. The format comes with the first write.
  bool open(const std::filesystem::path& path);
  // Creates the file for a known format; writes must then have the same one.
  bool open(const std::filesystem::path& path, const PcmFormat& format);
  // Appends samples. The first write fixes the format of a file opened
  // without one. False when the format differs from the file's, the data would
  // pass the 4 GiB the header can count, or the file cannot be written; after
  // that every write and the close fail.
  bool write(const PcmFormat& format, const uint8_t* data, uint32_t size);
  // Pads odd data to an even length, writes the final header and closes.
  // False when anything failed since open. Nothing when not open.
  bool close();

  bool isOpen() const { return file_ != nullptr; }
  uint32_t dataBytes() const { return dataBytes_; }

  // A sink that writes into this writer; the writer must outlive its calls.
  PcmSink sink();

 private:
  struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  bool writeHeader();

  std::unique_ptr<std::FILE, FileCloser> file_;
  PcmFormat format_;
  bool hasFormat_ = false;
  bool failed_ = false;
  uint32_t dataBytes_ = 0;
};

}  // namespace qv::platform
