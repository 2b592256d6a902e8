/*
 * Turns a vector of float samples into an Ogg Vorbis file in one pass. Samples go block by block
 * into the Vorbis analysis, which yields packets; the Ogg stream packs these into pages, and pages
 * are what gets written out. The three header packets have to come before all audio, and the
 * encoder has to be told of the end before its last packets come out.
 */
#include "ogg.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>

namespace sfx {
namespace {

// Variable bit rate at this quality keeps the voices and the music clean at about 64 kbit/s.
constexpr float kQuality = 0.4f;
constexpr int kBlock = 1024;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

bool writePage(std::FILE* out, const ogg_page& page) {
    return std::fwrite(page.header, 1, static_cast<std::size_t>(page.header_len), out) ==
               static_cast<std::size_t>(page.header_len) &&
           std::fwrite(page.body, 1, static_cast<std::size_t>(page.body_len), out) ==
               static_cast<std::size_t>(page.body_len);
}

}  // namespace

bool writeOgg(const std::filesystem::path& path, const std::vector<float>& samples) {
    std::unique_ptr<std::FILE, FileCloser> out(std::fopen(path.c_str(), "wb"));
    if (!out) return false;

    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, 1, kSampleRate, kQuality) != 0) {
        vorbis_info_clear(&info);
        return false;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_comment_add_tag(&comment, "ENCODER", "quorvi sfxgen");
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    // The serial number only tells streams of one file apart; one stream, so any fixed one.
    ogg_stream_init(&stream, 1);

    // Once a write fails, the short circuit skips all later ones, but encoding runs on so that the
    // clean-up at the end is still reached.
    bool ok = true;
    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    ogg_page page;
    // Flushing, rather than waiting for a full page, makes the audio start on a fresh page, as
    // Vorbis in Ogg requires.
    while (ogg_stream_flush(&stream, &page) != 0)
        ok = ok && writePage(out.get(), page);

    std::size_t at = 0;
    bool ended = false;
    while (!ended) {
        // With 2500 samples the rounds take 1024, 1024, 452 and then 0, which marks the end.
        const std::size_t n = std::min<std::size_t>(kBlock, samples.size() - at);
        if (n == 0) {
            vorbis_analysis_wrote(&dsp, 0);  // end of stream
        } else {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
            for (std::size_t i = 0; i < n; ++i)
                buffer[0][i] = std::clamp(samples[at + i], -1.0f, 1.0f);
            vorbis_analysis_wrote(&dsp, static_cast<int>(n));
            at += n;
        }
        // A round may yield no block, since the analysis holds samples back until it has enough to
        // look ahead.
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    ok = ok && writePage(out.get(), page);
                    if (ogg_page_eos(&page)) ended = true;
                }
            }
        }
        if (n == 0 && !ended) {
            // Everything is out; whatever the stream still holds is its last page.
            while (ogg_stream_flush(&stream, &page) != 0)
                ok = ok && writePage(out.get(), page);
            ended = true;
        }
    }

    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    // The closer drops the result of fclose, so buffered bytes that cannot be written have to show
    // up here.
    return ok && std::fflush(out.get()) == 0;
}

}  // namespace sfx
