#pragma once
// The About box: the program's name, version and the libraries it is built on.
//
// Thread: user-interface thread only.

#include <string_view>

#include "platform/window_system.h"

namespace qv::app {

inline constexpr std::u16string_view kProgramName = u"Quorvane";
inline constexpr std::u16string_view kProgramVersion = u"Version 0.1";
// The line crediting the MP3 decoder, shown in bold.
inline constexpr std::u16string_view kMp3Credit =
    u"MP3 decoding: libmad, Copyright (C) 2000-2004 Underbit Technologies, Inc.";
inline constexpr std::u16string_view kOtherCredits =
    u"Ogg Vorbis decoding: Tremor (Xiph.Org Foundation). "
    u"Pictures: libjpeg (Independent JPEG Group). "
    u"Screen, input and sound: SDL2 and SDL2_ttf. "
    u"Compressed WAV: FFmpeg's libavcodec. "
    u"FLAC plug-in: libFLAC (Xiph.Org Foundation). "
    u"Fonts: fontconfig and the DejaVu fonts.";

// Shows the box over owner until it is confirmed.
void showAboutBox(platform::Window owner);

}  // namespace qv::app
