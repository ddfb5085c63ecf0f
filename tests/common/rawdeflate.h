#pragma once

// Raw deflate (no header, 32 KiB window) of texts as a game server sends
// them compressed: each one a whole stream, or all of them one stream with
// a sync flush after each (optionally without its trailing 00 00 FF FF).

#include <string>
#include <vector>

#include <zlib.h>

inline std::vector<std::string> rawDeflate(const std::vector<std::string>& texts, bool whole, bool keepFooter = true)
{
    std::vector<std::string> out;
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    for (const std::string& text : texts) {
        std::vector<Bytef> buffer(deflateBound(&z, text.size()) + 16);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
        z.avail_in = static_cast<uInt>(text.size());
        z.next_out = buffer.data();
        z.avail_out = static_cast<uInt>(buffer.size());
        deflate(&z, whole ? Z_FINISH : Z_SYNC_FLUSH);
        const size_t produced = buffer.size() - z.avail_out;
        const size_t kept = keepFooter || produced < 4 ? produced : produced - 4;
        out.emplace_back(reinterpret_cast<const char*>(buffer.data()), kept);
        if (whole)
            deflateReset(&z);
    }
    deflateEnd(&z);
    return out;
}
