// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/Gzip.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>

namespace vendlore::test {

namespace {

// Compresses and inflates byte strings in memory with zlib. Each function drives its own z_stream
// from init to end and throws std::runtime_error if the stream does not reach its end. Gzip makes
// one deflate call into a buffer sized beforehand, while GzipZeros and Gunzip loop over a 16 KiB
// buffer. All three share one window setting, so Gunzip takes what the other two make and refuses
// raw deflate data.
constexpr int kGzipWindowBits = 15 + 16;  // 32 KiB window, gzip header and trailer

}  // namespace

std::string Gzip(std::string_view bytes) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, kGzipWindowBits, 8,
                     Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2 failed");
    }
    // The bound depends on the settings, so it is asked for after deflateInit2. With that much
    // room a single Z_FINISH call can end the stream.
    std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    // The result is tested only after deflateEnd, so a throw leaves no zlib state behind.
    const int code = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (code != Z_STREAM_END) {
        throw std::runtime_error("deflate failed");
    }
    return out;
}

std::string GzipZeros(size_t count) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, kGzipWindowBits, 8,
                     Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2 failed");
    }
    static const char zeros[1 << 16] = {};
    std::string out;
    char buffer[16384];
    int code = Z_OK;
    // Runs once even for a count of 0, so Z_FINISH is still sent and the empty stream gets its
    // header and trailer. A count of 65537 goes in as 65536 bytes with Z_NO_FLUSH, then 1 byte
    // with Z_FINISH.
    do {
        const size_t piece = std::min(count, sizeof zeros);
        count -= piece;
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros));
        stream.avail_in = static_cast<uInt>(piece);
        const int flush = count == 0 ? Z_FINISH : Z_NO_FLUSH;
        // A full buffer may mean that more output is pending, so deflate is called again until it
        // leaves room.
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer);
            stream.avail_out = sizeof buffer;
            code = deflate(&stream, flush);
            out.append(buffer, sizeof buffer - stream.avail_out);
        } while (stream.avail_out == 0);
    } while (count > 0);
    deflateEnd(&stream);
    if (code != Z_STREAM_END) {
        throw std::runtime_error("deflate failed");
    }
    return out;
}

std::string Gunzip(std::string_view compressed) {
    z_stream stream{};
    if (inflateInit2(&stream, kGzipWindowBits) != Z_OK) {
        throw std::runtime_error("inflateInit2 failed");
    }
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    std::string out;
    char buffer[16384];
    int code = Z_OK;
    while (code == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        code = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - stream.avail_out);
        if (code == Z_BUF_ERROR && stream.avail_in == 0) {
            break;  // input ended before the stream did
        }
    }
    inflateEnd(&stream);
    // Bytes left after the trailer are refused too, even if they form a second gzip member.
    if (code != Z_STREAM_END || stream.avail_in != 0) {
        throw std::runtime_error("not a complete gzip stream");
    }
    return out;
}

}  // namespace vendlore::test
