#pragma once
// The codec module: the decoders for compressed WAV, kept in a library of ours
// in the program folder and loaded when such a file is first opened, so that
// libavcodec and its dependencies are mapped only by the runs that need them.
// The module is built from this tree with the same compiler; the platform
// holds it loaded for the rest of the run, so the streams it makes stay valid.

#include <cstdint>

#include "platform/audio/codec_stream.h"

namespace qv::platform {

// Its file in the program folder. Not "*.so": the decoder plug-ins are every
// "*.so" file there, and offering this one to the plug-in loader would load
// libavcodec at start.
inline constexpr char16_t kCodecModuleFile[] = u"codecs.mod";
inline constexpr char kCodecModuleEntry[] = "qvCodecModule";
inline constexpr uint32_t kCodecModuleVersion = 2;

struct CodecModule {
  uint32_t version;  // kCodecModuleVersion
  // True when a decoder of independent blocks takes the format tag (the
  // extensible format already resolved to its subformat) at that sample width.
  bool (*decodes)(uint16_t tag, uint16_t bitsPerSample);
  // A stream from source (whose resolved tag is tag) to pcm, or null when the
  // decoder cannot start. Delete it through ConversionStream.
  ConversionStream* (*open)(const WaveFormat* source, uint16_t tag, const PcmFormat* pcm);
};

using CodecModuleEntry = const CodecModule* (*)();

}  // namespace qv::platform
