/*
 * Quorvane decoder plug-ins: everything a plug-in author needs.
 *
 * A decoder plug-in is a shared library ("*.so") placed in the player's
 * program folder. It exports one C function, mapGetDecoder, which returns a
 * pointer to a DecoderInterface table that stays valid until the library is
 * unloaded. The player loads every library in that folder when it starts
 * (in the order of their file names), keeps those whose table passes the
 * checks below, and offers each file the user plays to them first.
 *
 * A table is accepted only when version is DECODER_INTERFACE_VERSION,
 * interfaceType is DECODER_INTERFACE_TYPE and every function pointer is
 * non-null, including the entries the player never calls (point those at a
 * function that does nothing). Otherwise the library is unloaded unused.
 *
 * Calling order for a plug-in:
 *   init, capabilities            once, after acceptance
 *   openFile -> (start -> decode ... -> rewind)* -> close
 *                                 per file; seek may come at any point
 *                                 between openFile and close
 *   setEqualizer                  at any time, with CapOwnEqualizer only
 *   deinit                        once, before the library is unloaded
 *
 * Threads: openFile, seek, close and setEqualizer are called on the player's
 * user-interface thread; start, decode and rewind on its decoding thread.
 * The player never runs seek, start, decode or rewind at the same time as
 * each other, but setEqualizer may arrive while decode runs: a plug-in with
 * CapOwnEqualizer must tolerate that.
 *
 * Strings are zero-terminated UTF-16 in the machine's byte order. File names
 * that are not valid UTF-8 reach openFile with each undecodable byte b as the
 * lone surrogate 0xDC00 + b (0xDC80..0xDCFF); turn those back into the byte b
 * to open the file.
 */
#ifndef QUORVANE_DECODER_PLUGIN_H
#define QUORVANE_DECODER_PLUGIN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#else
#include <uchar.h>
#endif

#define DECODER_INTERFACE_VERSION 0x101u
#define DECODER_INTERFACE_TYPE 2u

/* Bits of the value capabilities() returns. */
enum DecoderCapability {
  CapOpensFiles = 1,   /* openFile may be offered files */
  CapOpensStreams = 2, /* stream decoding; not used by this player */
  CapOwnEqualizer = 4, /* the plug-in applies the equalizer itself: it receives
                          setEqualizer, and the player does not scale its output */
  CapSeeks = 8         /* seek may be called */
};

/* Filled by openFile. */
typedef struct PluginTrackInfo {
  int32_t channels;
  int32_t sampleRate;    /* Hz */
  int32_t bitsPerSample; /* of the PCM decode writes: 8 (unsigned), 16, 24 or 32
                            (signed, little-endian, packed) */
  int32_t bitrate;       /* kbit/s, for display */
  int32_t durationMs;    /* 0 when unknown; the player then cannot seek */
} PluginTrackInfo;

/* The block decode fills. On entry length is the space at data in bytes and
 * filled is 0. The plug-in writes interleaved PCM of the format openFile
 * announced, whole sample frames only, from data on, and sets filled to the
 * bytes written (at most length). */
typedef struct OutputBlockHeader {
  uint8_t* data;
  uint32_t length;
  uint32_t filled;
} OutputBlockHeader;

/* The twelve equalizer values: enabled (0 off), preamp, then bands 1 to 10
 * from the lowest to the highest. Positions run from 0 (most gain, +20 dB)
 * through 31 (neutral) to 63 (most cut). */
enum { DecoderEqualizerValues = 12 };

/* Entries with no meaning in this player. They must be non-null; the player
 * never calls them. */
typedef void (*DecoderUnusedEntry)(void);

/* Results of decode. */
enum PluginDecodeResult {
  PluginDecodeError = -1, /* the run ends with a failure */
  PluginDecodeMore = 0,   /* call again; filled may be 0 */
  PluginDecodeEnd = 1     /* what was filled is the last of the file */
};

typedef struct DecoderInterface {
  uint32_t version;       /* DECODER_INTERFACE_VERSION */
  uint32_t interfaceType; /* DECODER_INTERFACE_TYPE */
  uint32_t reserved;      /* not examined */
  void (*init)(void);
  void (*deinit)(void);
  uint32_t (*capabilities)(void); /* DecoderCapability bits */
  DecoderUnusedEntry unused1;
  /* values points at DecoderEqualizerValues signed 32-bit values, valid for
   * the call only. */
  void (*setEqualizer)(const int32_t* values);
  DecoderUnusedEntry unused2;
  DecoderUnusedEntry unused3;
  DecoderUnusedEntry unused4;
  DecoderUnusedEntry unused5;
  /* Non-zero: the plug-in accepts the file and has filled info. A plug-in
   * holds at most one open file; the player closes it before the next open. */
  int32_t (*openFile)(const char16_t* path, PluginTrackInfo* info);
  /* Moves to ms from the start; answers the position reached in ms, or -1
   * (playback then continues where it was). Only with CapSeeks. */
  int32_t (*seek)(int32_t ms);
  /* Non-zero: ready to decode. Called before decoding starts: at the start of
   * every playback run, and again when a seek arrives after decode answered
   * PluginDecodeEnd while the run was still playing out. */
  int32_t (*start)(void);
  /* One PluginDecodeResult. */
  int32_t (*decode)(OutputBlockHeader* block);
  /* Back to the start of the open file, at the end of a playback run. */
  void (*rewind)(void);
  void (*close)(void);
  DecoderUnusedEntry unused6;
  DecoderUnusedEntry unused7;
  DecoderUnusedEntry streamOpen;   /* never called */
  DecoderUnusedEntry streamDecode; /* never called */
  DecoderUnusedEntry streamClose;  /* never called */
} DecoderInterface;

/* Filling the table by name. decoderInterfaceDefaults() answers a table that
 * passes the checks: the version, the type, and for every function an entry
 * that does nothing (capabilities 0, openFile accepts nothing, seek answers
 * -1, start is ready, decode answers PluginDecodeError). A plug-in then sets
 * the functions it has, by name, and nothing else:
 *
 *   static DecoderInterface table;
 *
 *   DECODER_EXPORT DecoderInterface* mapGetDecoder(void) {
 *     table = decoderInterfaceDefaults();
 *     table.capabilities = capabilities;
 *     table.openFile = openFile;
 *     table.decode = decode;
 *     table.close = closeFile;
 *     return &table;
 *   }
 *
 * The layout stays as above: a table written out entry by entry loads as
 * before. */
static inline void decoderNoEntry(void) {}
static inline uint32_t decoderNoCapabilities(void) {
  return 0;
}
static inline void decoderIgnoreEqualizer(const int32_t* values) {
  (void)values;
}
static inline int32_t decoderOpensNothing(const char16_t* path, PluginTrackInfo* info) {
  (void)path;
  (void)info;
  return 0;
}
static inline int32_t decoderCannotSeek(int32_t ms) {
  (void)ms;
  return -1;
}
static inline int32_t decoderIsReady(void) {
  return 1;
}
static inline int32_t decoderDecodesNothing(OutputBlockHeader* block) {
  (void)block;
  return PluginDecodeError;
}

static inline DecoderInterface decoderInterfaceDefaults(void) {
  DecoderInterface table;
  table.version = DECODER_INTERFACE_VERSION;
  table.interfaceType = DECODER_INTERFACE_TYPE;
  table.reserved = 0;
  table.init = decoderNoEntry;
  table.deinit = decoderNoEntry;
  table.capabilities = decoderNoCapabilities;
  table.unused1 = decoderNoEntry;
  table.setEqualizer = decoderIgnoreEqualizer;
  table.unused2 = decoderNoEntry;
  table.unused3 = decoderNoEntry;
  table.unused4 = decoderNoEntry;
  table.unused5 = decoderNoEntry;
  table.openFile = decoderOpensNothing;
  table.seek = decoderCannotSeek;
  table.start = decoderIsReady;
  table.decode = decoderDecodesNothing;
  table.rewind = decoderNoEntry;
  table.close = decoderNoEntry;
  table.unused6 = decoderNoEntry;
  table.unused7 = decoderNoEntry;
  table.streamOpen = decoderNoEntry;
  table.streamDecode = decoderNoEntry;
  table.streamClose = decoderNoEntry;
  return table;
}

/* The one export. Without arguments; returns the plug-in's table. */
typedef DecoderInterface* (*MapGetDecoderFunction)(void);
#define DECODER_EXPORT_NAME "mapGetDecoder"

#if defined(__GNUC__)
#define DECODER_EXPORT __attribute__((visibility("default")))
#else
#define DECODER_EXPORT
#endif

/* Plug-ins define it as: DECODER_EXPORT DecoderInterface* mapGetDecoder(void) */
DECODER_EXPORT DecoderInterface* mapGetDecoder(void);

/* An optional second export: the names of the files the plug-in plays, so
 * the media browser lists them beside the built-in formats. It returns one
 * zero-terminated UTF-16 text that stays valid until the library is unloaded:
 * wildcard patterns separated by ';', such as u"*.flac;*.fla" ('*' any run
 * of characters, '?' one; ASCII letters match without regard to case). The
 * player reads at most DECODER_PATTERNS_MAX_UNITS units of it, ignores empty
 * patterns and "*" alone, and lists no extra files for a plug-in without the
 * export. */
typedef const char16_t* (*MapGetFilePatternsFunction)(void);
#define DECODER_PATTERNS_EXPORT_NAME "mapGetFilePatterns"
#define DECODER_PATTERNS_MAX_UNITS 1024
/* Plug-ins define it as:
 * DECODER_EXPORT const char16_t* mapGetFilePatterns(void) */

#ifdef __cplusplus
}
#endif

#endif /* QUORVANE_DECODER_PLUGIN_H */
