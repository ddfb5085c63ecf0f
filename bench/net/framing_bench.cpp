// The game frame's cost against its bare parts in the same rounds: framing
// and unframing (checksum and XTEA, in place in the message buffers)
// against a copy, a scalar XTEA and zlib's adler32 over the same bytes; and
// inflating one continuous stream message by message against bare zlib
// inflate of the same chunks.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <zlib.h>

#include "common/pairedrounds.h"
#include "common/rawdeflate.h"
#include "net/gamewiresource.h"
#include "net/inputmessage.h"
#include "net/messageframer.h"
#include "net/messageinflater.h"
#include "net/outputmessage.h"

namespace {

// Both sides use this one key: configure hands it to the framer and referenceXtea reads it
// directly, so each ciphers with the same schedule.
const xtea::Key Key{0x01234567, 0x89abcdef, 0xfedcba98, 0x76543210};

// The plain cipher as published, block after block.
void referenceXtea(uint8_t* data, size_t size, bool encrypt)
{
    // The round sum wraps at 32 bits. Encryption ends on delta * 32, which is 0x13C6EF3720 cut to
    // 0xC6EF3720, and decryption has to start from that same value.
    constexpr uint32_t delta = 0x9E3779B9;
    // A tail shorter than eight bytes would be left as it is, so callers pass sizes already padded
    // to whole blocks.
    for (size_t at = 0; at + 8 <= size; at += 8) {
        uint32_t v[2];
        std::memcpy(v, data + at, 8);
        uint32_t sum = encrypt ? 0 : delta * 32;
        for (int i = 0; i < 32; ++i) {
            if (encrypt) {
                v[0] += (((v[1] << 4) ^ (v[1] >> 5)) + v[1]) ^ (sum + Key[sum & 3]);
                sum += delta;
                v[1] += (((v[0] << 4) ^ (v[0] >> 5)) + v[0]) ^ (sum + Key[(sum >> 11) & 3]);
            } else {
                // Decryption undoes a round backwards: v[1] first with the sum it was made with,
                // then the sum steps down, then v[0]. Any other order would not restore the block.
                v[1] -= (((v[0] << 4) ^ (v[0] >> 5)) + v[0]) ^ (sum + Key[(sum >> 11) & 3]);
                sum -= delta;
                v[0] -= (((v[1] << 4) ^ (v[1] >> 5)) + v[1]) ^ (sum + Key[sum & 3]);
            }
        }
        std::memcpy(data + at, v, 8);
    }
}

void useVersion1098()
{
    // The sources are process-wide, so each benchmark sets them before it makes a framer or
    // message and does not depend on which benchmark ran earlier.
    gamewire::setSources([] { return uint16_t(1098); }, [] { return std::string(); });
}

void configure(MessageFramer& framer)
{
    framer.enableChecksum();
    framer.enableXtea();
    framer.setXteaKey(Key);
}

std::string randomBytes(size_t size)
{
    // Seeding with the size gives the same bytes for the same size in every run, so runs stay
    // comparable.
    std::mt19937 random(size);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

// Messages of each size so that a round takes a few milliseconds.
int messagesFor(size_t size)
{
    // About a megabyte a round: 100-byte bodies give 10,000 messages and 65,520-byte ones give 15.
    // The floor of ten takes over above 100,000 bytes. The size must not be zero, as it divides.
    return static_cast<int>(std::max<size_t>(10, 1'000'000 / size));
}

void BM_FramingAgainstXteaAndAdler32(benchmark::State& state)
{
    useVersion1098();
    const size_t size = static_cast<size_t>(state.range(0));
    const std::string body = randomBytes(size);
    const int count = messagesFor(size);
    MessageFramer framer;
    configure(framer);
    OutputMessage message;
    // The 16 spare bytes cover the two-byte length in front and at most seven bytes of padding.
    std::vector<uint8_t> plain(size + 16);
    uint32_t sink = 0;

    pairedrounds::run(
        state,
        [&] {
            for (int i = 0; i < count; ++i) {
                // The body starts at offset 2, where the length field would end. Those two bytes
                // and the padding keep what the last pass left there, which does not change the
                // work the cipher does.
                std::memcpy(plain.data() + 2, body.data(), size);
                // Rounds length field plus body up to whole blocks: 100 + 2 becomes 104, and 65520
                // + 2 becomes 65528.
                const size_t padded = (size + 2 + 7) / 8 * 8;
                referenceXtea(plain.data(), padded, true);
                // The checksum covers the ciphertext, so it has to follow the encryption. Adding
                // it to the sink keeps the work from being optimised away.
                sink += static_cast<uint32_t>(adler32(1, plain.data(), static_cast<uInt>(padded)));
            }
        },
        [&] {
            for (int i = 0; i < count; ++i) {
                // Framing changes the message in place, so each pass must start from an emptied
                // message and add the body again.
                message.reset();
                message.addBytes(body);
                framer.frame(message);
                sink += message.getHeaderBuffer()[2];
            }
        });
    benchmark::DoNotOptimize(sink);
    // Counts body bytes of one side only, without length, padding or checksum: 10,000 messages of
    // 100 bytes make 1,000,000 an iteration.
    state.SetBytesProcessed(state.iterations() * count * static_cast<int64_t>(size));
}
BENCHMARK(BM_FramingAgainstXteaAndAdler32)->Arg(100)->Arg(65520)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

void BM_UnframingAgainstXteaAndAdler32(benchmark::State& state)
{
    useVersion1098();
    const size_t size = static_cast<size_t>(state.range(0));
    const int count = messagesFor(size);
    MessageFramer framer;
    configure(framer);
    OutputMessage output;
    // The frame is built once, outside the timed rounds. Both sides then copy from it each time,
    // because decrypting in place destroys their working copy.
    output.addBytes(randomBytes(size));
    framer.frame(output);
    const std::string frame = output.getBuffer();
    InputMessage message;
    std::vector<uint8_t> plain(frame.size());
    uint32_t sink = 0;

    pairedrounds::run(
        state,
        [&] {
            for (int i = 0; i < count; ++i) {
                std::memcpy(plain.data(), frame.data(), frame.size());
                // Offset 6 skips the two-byte size and the four-byte checksum. The sum is taken
                // before decrypting, since it covers the ciphertext.
                sink += static_cast<uint32_t>(adler32(1, plain.data() + 6, static_cast<uInt>(frame.size() - 6)));
                referenceXtea(plain.data() + 6, frame.size() - 6, false);
                // Byte 8 is the first of the body: six bytes of header, then the two-byte inner
                // length.
                sink += plain[8];
            }
        },
        [&] {
            for (int i = 0; i < count; ++i) {
                message.reset();
                message.setHeaderSize(framer.receiveHeaderSize());
                // The frame arrives in two parts, as from a socket: first the size field, which
                // getU16 consumes so that unframing begins at the checksum, then the rest.
                message.fillBuffer(reinterpret_cast<const uint8_t*>(frame.data()), 2);
                message.getU16();
                message.fillBuffer(reinterpret_cast<const uint8_t*>(frame.data()) + 2, frame.size() - 2);
                if (framer.unframe(message))
                    sink += message.getUnreadSize();
            }
        });
    benchmark::DoNotOptimize(sink);
    state.SetBytesProcessed(state.iterations() * count * static_cast<int64_t>(size));
}
BENCHMARK(BM_UnframingAgainstXteaAndAdler32)->Arg(100)->Arg(65520)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

// Messages of a game session's kind: words from a small vocabulary, which
// later messages repeat.
std::vector<std::string> sessionMessages()
{
    const char* words[] = {"creature", "moves", "north", "tile", "item", "count", "light", "level", "health", "mana"};
    std::mt19937 random(7);
    std::vector<std::string> messages;
    for (int i = 0; i < 2000; ++i) {
        std::string text;
        // Lengths run from 200 to 1399, and the fixed seed repeats the same session in every run.
        const int length = 200 + static_cast<int>(random() % 1200);
        // Each turn adds a word and one separator from ' ' (32) to '3' (51). The longest word has
        // eight letters, so a text passes its length by at most eight bytes.
        while (static_cast<int>(text.size()) < length)
            text.append(words[random() % 10]).push_back(static_cast<char>(' ' + random() % 20));
        messages.push_back(text);
    }
    return messages;
}

void BM_InflatingAgainstBareInflate(benchmark::State& state)
{
    useVersion1098();
    const std::vector<std::string> chunks = rawDeflate(sessionMessages(), false);
    InputMessage message;
    std::vector<uint8_t> input(65536);
    std::vector<uint8_t> output(65536);
    size_t sink = 0;

    pairedrounds::run(
        state,
        [&] {
            // The chunks form one stream in which later ones may refer back to earlier ones, so
            // every round starts a fresh inflater and takes them all in order. Setup and teardown
            // are timed on both sides.
            z_stream z{};
            // Negative window bits tell zlib to expect raw deflate data, with no header or
            // trailing checksum.
            inflateInit2(&z, -MAX_WBITS);
            for (const std::string& chunk : chunks) {
                // This copy answers the one fillBuffer makes on the other side, so that only the
                // inflating differs.
                std::memcpy(input.data(), chunk.data(), chunk.size());
                z.next_in = input.data();
                z.avail_in = static_cast<uInt>(chunk.size());
                // Output goes back to the start of the buffer for each chunk. zlib keeps its own
                // window for back references, so overwriting the previous message does no harm.
                z.next_out = output.data();
                z.avail_out = static_cast<uInt>(output.size());
                inflate(&z, Z_SYNC_FLUSH);
                sink += output.size() - z.avail_out;
            }
            inflateEnd(&z);
        },
        [&] {
            MessageInflater inflater;
            for (const std::string& chunk : chunks) {
                message.reset();
                message.fillBuffer(reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size());
                sink += inflater.inflate(message).size;
            }
        });
    benchmark::DoNotOptimize(sink);
    // Items are messages, so the rate reads as messages a second and not bytes.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(chunks.size()));
}
BENCHMARK(BM_InflatingAgainstBareInflate)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

} // namespace
