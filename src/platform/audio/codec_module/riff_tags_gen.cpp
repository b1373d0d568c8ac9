// Writes FFmpeg's RIFF audio tag table as C++ initialisers, one
// {tag, "decoder name"} a line in tag order, for the codec module: the module
// then needs no libavformat at run time. Run at build time.

#include <cstdio>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

int main(int argc, char** argv) {
  if (argc != 2) return 3;
  std::FILE* out = std::fopen(argv[1], "w");
  if (!out) return 2;
  const AVCodecTag* tables[] = {avformat_get_riff_audio_tags(), nullptr};
  for (unsigned tag = 0; tag <= 0xFFFF; ++tag) {
    AVCodecID id = av_codec_get_id(tables, tag);
    if (id != AV_CODEC_ID_NONE) std::fprintf(out, "{0x%04X, \"%s\"},\n", tag, avcodec_get_name(id));
  }
  return std::fclose(out) == 0 ? 0 : 2;
}
