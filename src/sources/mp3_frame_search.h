#pragma once
// Finding MPEG audio frames in a file by their sync pattern.

#include <cstdint>
#include <string>

#include "engine/source_file.h"

namespace qv::sources {

// From the file's current position, the first plausible frame header: the file
// is left at it and its absolute position returned; kNoPosition when none is
// found before the data ends or a read fails.
int64_t findFrameSync(engine::SourceFile& file);
// The same search, also requiring the header's version and layer.
int64_t findMatchingFrameSync(engine::SourceFile& file, int32_t mpegVersion, int32_t layer);

// Whether a file's first 4096 bytes look like MPEG audio: an ID3v2 tag, a
// RIFF wrapper of MPEG data, or two consecutive matching frame headers.
bool isMp3File(const std::u16string& path);

}  // namespace qv::sources
