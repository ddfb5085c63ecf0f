/*
 * Synthesises sine tones and encodes them in memory as one Ogg Vorbis stream. Header packets go
 * out first, then the samples pass in chunks through analysis, packets and pages, and each
 * finished page is appended to the returned string. Submitting zero samples marks the end, after
 * which the last pages are drained and the libraries' state is freed.
 */
#pragma once

// Ogg Vorbis files made on the spot with libvorbisenc, for tests and
// benchmarks of the sound code (link PkgConfig::VORBISENC).

#include <cmath>
#include <cstdint>
#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>

#include <vorbis/vorbisenc.h>

struct OggTone
{
    int channels = 1;
    int rate = 22050;
    long frames = 22050;
    // Amplitude of each channel's sine, channel c at 220 * (c + 1) Hz.
    std::function<float(int channel)> amplitude = [](int) { return 0.5f; };
};

// The encoded file: exactly `frames` sample frames per channel.
inline std::string encodeOgg(const OggTone& tone)
{
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, tone.channels, tone.rate, 0.3f) != 0) {
        vorbis_info_clear(&info);
        throw std::runtime_error("vorbisenc refuses " + std::to_string(tone.channels) + " channels at " + std::to_string(tone.rate) + " Hz");
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1);

    std::string out;
    const auto appendPage = [&out](const ogg_page& page) {
        out.append(reinterpret_cast<const char*>(page.header), static_cast<size_t>(page.header_len));
        out.append(reinterpret_cast<const char*>(page.body), static_cast<size_t>(page.body_len));
    };

    ogg_packet header, commentHeader, codeHeader;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentHeader);
    ogg_stream_packetin(&stream, &codeHeader);
    ogg_page page;
    // Flushing, unlike pageout, forces the headers onto pages of their own, so that audio starts
    // on a fresh page as Vorbis in Ogg requires.
    while (ogg_stream_flush(&stream, &page) != 0)
        appendPage(page);

    constexpr long Chunk = 4096;
    long written = 0;
    bool ended = false;
    while (!ended) {
        // With 22050 frames this gives five chunks of 4096, one of 1570 and then 0, which takes
        // the end branch.
        const long count = std::min(Chunk, tone.frames - written);
        if (count > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
            for (int c = 0; c < tone.channels; ++c) {
                const float amplitude = tone.amplitude(c);
                const double step = 2.0 * M_PI * 220.0 * (c + 1) / tone.rate;
                // The angle is taken from the position in the whole tone, written + i, so the sine
                // runs on without a jump between chunks.
                for (long i = 0; i < count; ++i)
                    buffer[c][i] = amplitude * static_cast<float>(std::sin(step * static_cast<double>(written + i)));
            }
            vorbis_analysis_wrote(&dsp, static_cast<int>(count));
            written += count;
        } else {
            vorbis_analysis_wrote(&dsp, 0); // the end of the stream
        }
        // One submission may complete no block or several, so blocks, packets and pages are each
        // drained until none is left.
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    appendPage(page);
                    ended = ended || ogg_page_eos(&page) != 0;
                }
            }
        }
        // Leaves the loop even if no page carried the end mark; whatever the stream still holds is
        // forced out.
        if (count <= 0 && !ended) {
            while (ogg_stream_flush(&stream, &page) != 0)
                appendPage(page);
            ended = true;
        }
    }

    // Freed in reverse order of setup: the block refers to the dsp state, and that to the info.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}
