/* A decoder plug-in as an outside author would write one, from the public
 * header alone: it plays files whose content starts with "SQUARE" as half a
 * second of a 500 Hz square wave, mono, 16-bit, 8000 Hz. Built twice: with
 * its table written out entry by entry, and (SQUARE_TABLE_BY_NAME) filled by
 * name over the header's defaults. */
#include <quorvane/decoder_plugin.h>
#include <stdio.h>
#include <string.h>

#define RATE 8000
#define FRAMES (RATE / 2)
#define HALF_PERIOD 8
#define LEVEL 8000

static int isOpen;
static long position; /* frames delivered */

static uint32_t capabilities(void) {
  return CapOpensFiles;
}

/* Opens only plain ASCII paths: enough for a test. */
static int32_t openFile(const char16_t* path, PluginTrackInfo* info) {
  char name[1024];
  size_t i = 0;
  for (; path[i]; ++i) {
    if (path[i] > 0x7F || i + 1 >= sizeof name) return 0;
    name[i] = (char)path[i];
  }
  name[i] = '\0';
  FILE* file = fopen(name, "rb");
  if (!file) return 0;
  char magic[6] = {0};
  size_t got = fread(magic, 1, sizeof magic, file);
  fclose(file);
  if (got != sizeof magic || memcmp(magic, "SQUARE", sizeof magic) != 0) return 0;
  info->channels = 1;
  info->sampleRate = RATE;
  info->bitsPerSample = 16;
  info->bitrate = 128;
  info->durationMs = 500;
  isOpen = 1;
  position = 0;
  return 1;
}

static int32_t start(void) {
  return isOpen;
}

static int32_t decode(OutputBlockHeader* block) {
  uint32_t n = 0;
  while (position < FRAMES && n + 2 <= block->length) {
    int16_t s = (position / HALF_PERIOD) % 2 ? -LEVEL : LEVEL;
    block->data[n++] = (uint8_t)(s & 0xFF);
    block->data[n++] = (uint8_t)((uint16_t)s >> 8);
    ++position;
  }
  block->filled = n;
  return position >= FRAMES ? PluginDecodeEnd : PluginDecodeMore;
}

static void rewindFile(void) {
  position = 0;
}
static void closeFile(void) {
  isOpen = 0;
}

#ifdef SQUARE_TABLE_BY_NAME
/* The same plug-in with its table filled by name: only what it has. */
static DecoderInterface table;

DECODER_EXPORT DecoderInterface* mapGetDecoder(void) {
  table = decoderInterfaceDefaults();
  table.capabilities = capabilities;
  table.openFile = openFile;
  table.start = start;
  table.decode = decode;
  table.rewind = rewindFile;
  table.close = closeFile;
  return &table;
}
#else
static void nothing(void) {}
static void setEqualizer(const int32_t* values) {
  (void)values;
}
static int32_t seek(int32_t ms) {
  (void)ms;
  return -1;
}

static DecoderInterface table = {DECODER_INTERFACE_VERSION,
                                 DECODER_INTERFACE_TYPE,
                                 0,
                                 nothing,
                                 nothing,
                                 capabilities,
                                 nothing,
                                 setEqualizer,
                                 nothing,
                                 nothing,
                                 nothing,
                                 nothing,
                                 openFile,
                                 seek,
                                 start,
                                 decode,
                                 rewindFile,
                                 closeFile,
                                 nothing,
                                 nothing,
                                 nothing,
                                 nothing,
                                 nothing};

DECODER_EXPORT DecoderInterface* mapGetDecoder(void) {
  return &table;
}
#endif
