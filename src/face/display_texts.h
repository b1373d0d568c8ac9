#pragma once
// The texts the face shows for the volume, the playing position and the clock.

#include <cstdint>
#include <string>

namespace qv::face {

// "MM:SS" of whole seconds, two digits at least, minutes not limited (65:07
// for 3907 s). A negative count shows as 00:00.
std::u16string formatTime(int64_t seconds);
// "85%".
std::u16string volumeText(int32_t volume);
// "HH:MM", hours 0..23.
std::u16string clockText(int hour, int minute);

}  // namespace qv::face
