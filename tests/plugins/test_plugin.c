/* A decoder plug-in for the tests: known PCM, settable capabilities and table,
 * failures on demand, and a log of every call.
 *
 * Load-time settings come from a file beside the library named after it plus
 * ".cfg" ("a.so.cfg"), one key=value a line:
 *   version, type      the table's data words (default 0x101 and 2)
 *   caps               capability bits (default CapOpensFiles | CapSeeks)
 *   nullEntry          name of a table entry left null ("seek", "streamClose")
 *   nullTable=1        mapGetDecoder answers null
 *   seekGranuleMs      seek lands on a multiple of it (default 1)
 *   log                file every call is appended to, one line each
 *
 * The files it opens are text: the first line "QVTEST", then key=value lines:
 *   channels, rate, bits, bitrate, durationMs   the announced format
 *   frames             PCM frames to produce (default: durationMs of audio)
 *   framesPerDecode    at most this many per decode call (0: fill the block)
 *   emptyDecodes       the first this many decode calls fill nothing
 *   failAtDecode       this decode call (1 = the first after open) answers -1
 *   startFails=1, seekFails=1, accept=0
 *   overfill=1         decode reports one byte more than the block holds
 *   seed               varies the PCM (test_plugin_pcm.h)
 *
 * The player must serialise every call on the open file, so the track state
 * has no lock; a call that finds another one running logs "overlap". The log
 * has a lock because setEqualizer may come at any time. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <pthread.h>
#include <quorvane/decoder_plugin.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "test_plugin_pcm.h"

typedef struct LoadSettings {
  unsigned long version, type, caps, seekGranuleMs;
  int nullTable;
  char nullEntry[64];
  char log[1024];
} LoadSettings;

typedef struct Track {
  int open;
  long channels, rate, bits, bitrate, durationMs;
  unsigned long long frames, position;
  unsigned long framesPerDecode, emptyDecodes, failAtDecode, seed, decodeCalls;
  int startFails, seekFails, accept, overfill;
} Track;

static LoadSettings settings;
static Track track;
static DecoderInterface table;
static pthread_mutex_t logLock = PTHREAD_MUTEX_INITIALIZER; /* guards the log file */
static atomic_int busy;                                     /* a call on the open file is running */

__attribute__((format(printf, 1, 2))) static void logLine(const char* format, ...) {
  if (!settings.log[0]) return;
  va_list arguments;
  va_start(arguments, format);
  pthread_mutex_lock(&logLock);
  FILE* file = fopen(settings.log, "a");
  if (file) {
    vfprintf(file, format, arguments);
    fputc('\n', file);
    fclose(file);
  }
  pthread_mutex_unlock(&logLock);
  va_end(arguments);
}

/* Calls fn(key, value) for each key=value line of text. */
static void eachSetting(char* text, void (*fn)(const char* key, const char* value)) {
  for (char* line = strtok(text, "\n"); line; line = strtok(NULL, "\n")) {
    char* eq = strchr(line, '=');
    if (!eq) continue;
    *eq = '\0';
    fn(line, eq + 1);
  }
}

/* The whole of a small file, zero-terminated, or NULL. */
static char* readSmallFile(const char* path) {
  FILE* file = fopen(path, "rb");
  if (!file) return NULL;
  char* text = calloc(1, 8192);
  if (text) fread(text, 1, 8191, file);
  fclose(file);
  return text;
}

static void loadSetting(const char* key, const char* value) {
  if (!strcmp(key, "version")) settings.version = strtoul(value, NULL, 0);
  if (!strcmp(key, "type")) settings.type = strtoul(value, NULL, 0);
  if (!strcmp(key, "caps")) settings.caps = strtoul(value, NULL, 0);
  if (!strcmp(key, "seekGranuleMs")) settings.seekGranuleMs = strtoul(value, NULL, 0);
  if (!strcmp(key, "nullTable")) settings.nullTable = atoi(value);
  if (!strcmp(key, "nullEntry"))
    snprintf(settings.nullEntry, sizeof settings.nullEntry, "%s", value);
  if (!strcmp(key, "log")) snprintf(settings.log, sizeof settings.log, "%s", value);
}

static void readLoadSettings(void) {
  settings.version = DECODER_INTERFACE_VERSION;
  settings.type = DECODER_INTERFACE_TYPE;
  settings.caps = CapOpensFiles | CapSeeks;
  settings.seekGranuleMs = 1;
  Dl_info self;
  if (!dladdr((void*)&mapGetDecoder, &self) || !self.dli_fname) return;
  char path[1100];
  snprintf(path, sizeof path, "%s.cfg", self.dli_fname);
  char* text = readSmallFile(path);
  if (!text) return;
  eachSetting(text, loadSetting);
  free(text);
}

static void trackSetting(const char* key, const char* value) {
  long n = strtol(value, NULL, 0);
  if (!strcmp(key, "channels")) track.channels = n;
  if (!strcmp(key, "rate")) track.rate = n;
  if (!strcmp(key, "bits")) track.bits = n;
  if (!strcmp(key, "bitrate")) track.bitrate = n;
  if (!strcmp(key, "durationMs")) track.durationMs = n;
  if (!strcmp(key, "frames")) track.frames = (unsigned long long)n;
  if (!strcmp(key, "framesPerDecode")) track.framesPerDecode = (unsigned long)n;
  if (!strcmp(key, "emptyDecodes")) track.emptyDecodes = (unsigned long)n;
  if (!strcmp(key, "failAtDecode")) track.failAtDecode = (unsigned long)n;
  if (!strcmp(key, "seed")) track.seed = (unsigned long)n;
  if (!strcmp(key, "startFails")) track.startFails = (int)n;
  if (!strcmp(key, "seekFails")) track.seekFails = (int)n;
  if (!strcmp(key, "accept")) track.accept = (int)n;
  if (!strcmp(key, "overfill")) track.overfill = (int)n;
}

static void enter(void) {
  if (atomic_fetch_add(&busy, 1) != 0) logLine("overlap");
}
static void leave(void) {
  atomic_fetch_sub(&busy, 1);
}

/* The tests' paths are ASCII; anything else is not a test file. */
static int asciiPath(const char16_t* path, char* out, size_t size) {
  size_t i = 0;
  for (; path[i]; ++i) {
    if (path[i] > 0x7F || i + 1 >= size) return 0;
    out[i] = (char)path[i];
  }
  out[i] = '\0';
  return 1;
}

static void init(void) {
  logLine("init");
}
static void deinit(void) {
  logLine("deinit");
}
static uint32_t capabilities(void) {
  logLine("capabilities");
  return (uint32_t)settings.caps;
}
static void unused(void) {}

static void setEqualizer(const int32_t* v) {
  logLine("eq %d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d", v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7],
          v[8], v[9], v[10], v[11]);
}

static int32_t openFileUnguarded(const char16_t* path, PluginTrackInfo* info) {
  char native[1024];
  if (!asciiPath(path, native, sizeof native)) return 0;
  char* text = readSmallFile(native);
  if (!text) return 0;
  int ours = strncmp(text, "QVTEST\n", 7) == 0;
  memset(&track, 0, sizeof track);
  track.channels = 2;
  track.rate = 44100;
  track.bits = 16;
  track.durationMs = 1000;
  track.accept = 1;
  if (ours) eachSetting(text + 7, trackSetting);
  free(text);
  if (!ours || !track.accept) {
    logLine("open declined");
    return 0;
  }
  if (!track.frames) track.frames = (unsigned long long)(track.durationMs * track.rate / 1000);
  info->channels = (int32_t)track.channels;
  info->sampleRate = (int32_t)track.rate;
  info->bitsPerSample = (int32_t)track.bits;
  info->bitrate = (int32_t)track.bitrate;
  info->durationMs = (int32_t)track.durationMs;
  track.open = 1;
  logLine("open");
  return 1;
}

static int32_t seekUnguarded(int32_t ms) {
  if (!track.open || track.seekFails) {
    logLine("seek %d -1", ms);
    return -1;
  }
  long reached = ms / (long)settings.seekGranuleMs * (long)settings.seekGranuleMs;
  track.position = (unsigned long long)((double)track.rate * (double)reached * 0.001);
  logLine("seek %d %ld", ms, reached);
  return (int32_t)reached;
}

static int32_t startUnguarded(void) {
  logLine("start");
  return track.open && !track.startFails;
}

static int32_t decodeUnguarded(OutputBlockHeader* block) {
  ++track.decodeCalls;
  if (track.failAtDecode && track.decodeCalls == track.failAtDecode) {
    logLine("decode fail");
    return PluginDecodeError;
  }
  if (track.emptyDecodes) {
    --track.emptyDecodes;
    logLine("decode 0 0");
    return PluginDecodeMore;
  }
  uint32_t frameBytes = (uint32_t)(track.channels * track.bits / 8);
  unsigned long long frames = block->length / frameBytes;
  unsigned long long left = track.frames > track.position ? track.frames - track.position : 0;
  if (frames > left) frames = left;
  if (track.framesPerDecode && frames > track.framesPerDecode) frames = track.framesPerDecode;
  uint8_t* out = block->data;
  for (unsigned long long f = 0; f < frames; ++f)
    for (uint32_t c = 0; c < (uint32_t)track.channels; ++c, out += track.bits / 8)
      testPluginWriteSample(out, (uint32_t)track.bits, (uint32_t)track.seed, track.position + f, c);
  track.position += frames;
  block->filled = (uint32_t)(frames * frameBytes);
  if (track.overfill) block->filled = block->length + 1;
  int32_t result = track.position >= track.frames ? PluginDecodeEnd : PluginDecodeMore;
  logLine("decode %u %d", block->filled, result);
  return result;
}

static int32_t openFile(const char16_t* path, PluginTrackInfo* info) {
  enter();
  int32_t result = openFileUnguarded(path, info);
  leave();
  return result;
}

static int32_t seek(int32_t ms) {
  enter();
  int32_t result = seekUnguarded(ms);
  leave();
  return result;
}

static int32_t start(void) {
  enter();
  int32_t result = startUnguarded();
  leave();
  return result;
}

static int32_t decode(OutputBlockHeader* block) {
  enter();
  int32_t result = decodeUnguarded(block);
  leave();
  return result;
}

static void rewindTrack(void) {
  enter();
  track.position = 0;
  logLine("rewind");
  leave();
}

static void closeTrack(void) {
  enter();
  track.open = 0;
  logLine("close");
  leave();
}

/* Leaves the named entry null (all entries are function pointers of one size). */
static void dropEntry(const char* name) {
  static const struct {
    const char* name;
    size_t offset;
  } entries[] = {
      {"init", offsetof(DecoderInterface, init)},
      {"deinit", offsetof(DecoderInterface, deinit)},
      {"capabilities", offsetof(DecoderInterface, capabilities)},
      {"unused1", offsetof(DecoderInterface, unused1)},
      {"setEqualizer", offsetof(DecoderInterface, setEqualizer)},
      {"unused2", offsetof(DecoderInterface, unused2)},
      {"unused3", offsetof(DecoderInterface, unused3)},
      {"unused4", offsetof(DecoderInterface, unused4)},
      {"unused5", offsetof(DecoderInterface, unused5)},
      {"openFile", offsetof(DecoderInterface, openFile)},
      {"seek", offsetof(DecoderInterface, seek)},
      {"start", offsetof(DecoderInterface, start)},
      {"decode", offsetof(DecoderInterface, decode)},
      {"rewind", offsetof(DecoderInterface, rewind)},
      {"close", offsetof(DecoderInterface, close)},
      {"unused6", offsetof(DecoderInterface, unused6)},
      {"unused7", offsetof(DecoderInterface, unused7)},
      {"streamOpen", offsetof(DecoderInterface, streamOpen)},
      {"streamDecode", offsetof(DecoderInterface, streamDecode)},
      {"streamClose", offsetof(DecoderInterface, streamClose)},
  };
  for (size_t i = 0; i < sizeof entries / sizeof entries[0]; ++i)
    if (!strcmp(entries[i].name, name))
      memset((char*)&table + entries[i].offset, 0, sizeof(DecoderUnusedEntry));
}

DECODER_EXPORT DecoderInterface* mapGetDecoder(void) {
  readLoadSettings();
  if (settings.nullTable) return NULL;
  table.version = (uint32_t)settings.version;
  table.interfaceType = (uint32_t)settings.type;
  table.init = init;
  table.deinit = deinit;
  table.capabilities = capabilities;
  table.unused1 = table.unused2 = table.unused3 = table.unused4 = table.unused5 = unused;
  table.unused6 = table.unused7 = unused;
  table.streamOpen = table.streamDecode = table.streamClose = unused;
  table.setEqualizer = setEqualizer;
  table.openFile = openFile;
  table.seek = seek;
  table.start = start;
  table.decode = decode;
  table.rewind = rewindTrack;
  table.close = closeTrack;
  if (settings.nullEntry[0]) dropEntry(settings.nullEntry);
  return &table;
}
