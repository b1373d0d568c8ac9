/* The PCM the test plug-in produces, shared by the plug-in (C) and the tests
 * (C++) so both compute the same bytes. */
#ifndef QV_TEST_PLUGIN_PCM_H
#define QV_TEST_PLUGIN_PCM_H

#include <stdint.h>

/* A pattern that differs between neighbouring frames and channels (and
 * between seeds, which tell plug-in copies apart), so a lost, doubled or
 * reordered block shows. */
static inline int16_t testPluginSample(uint32_t seed, uint64_t frame, uint32_t channel) {
  uint64_t v = frame * 37u + channel * 12345u + (frame >> 7) * 11u + seed * 1000u;
  return (int16_t)(uint16_t)(v & 0xFFFFu);
}

/* Writes one sample of the given width at out: 8-bit unsigned, 16, 24 or 32-bit
 * signed little-endian. The low bytes of the wider forms vary too. */
static inline void testPluginWriteSample(uint8_t* out, uint32_t bits, uint32_t seed, uint64_t frame,
                                         uint32_t channel) {
  int32_t s = testPluginSample(seed, frame, channel);
  uint32_t low = (uint32_t)((frame + channel) & 0xFFu);
  uint32_t v;
  switch (bits) {
    case 8:
      out[0] = (uint8_t)((s >> 8) + 128);
      return;
    case 16:
      v = (uint32_t)s;
      out[0] = (uint8_t)v;
      out[1] = (uint8_t)(v >> 8);
      return;
    case 24:
      v = ((uint32_t)s << 8) | low;
      out[0] = (uint8_t)v;
      out[1] = (uint8_t)(v >> 8);
      out[2] = (uint8_t)(v >> 16);
      return;
    default:
      v = ((uint32_t)s << 16) | (low << 8) | low;
      out[0] = (uint8_t)v;
      out[1] = (uint8_t)(v >> 8);
      out[2] = (uint8_t)(v >> 16);
      out[3] = (uint8_t)(v >> 24);
      return;
  }
}

#endif
