// Recording 100,000 received messages of 100 bytes against an std::ofstream
// loop that writes the same lines, in the same rounds.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "common/pairedrounds.h"
#include "common/tempdir.h"
#include "core/clock.h"
#include "net/inputmessage.h"
#include "net/packetrecorder.h"
#include "stdext/math.h"

namespace {

constexpr int Messages = 100000;
constexpr size_t BodySize = 100;

std::string body()
{
    std::string bytes(BodySize, '\0');
    // The product is cut to a byte, so i = 7 gives 259, stored as 3. As 37 is odd, the 100 values
    // all differ.
    for (size_t i = 0; i < BodySize; ++i)
        bytes[i] = static_cast<char>(i * 37);
    return bytes;
}

void BM_RecordingAgainstAnOfstreamLoop(benchmark::State& state)
{
    TempDir dir;
    const std::filesystem::path previous = std::filesystem::current_path();
    // Both logs have relative names, so this puts them in the temporary directory.
    std::filesystem::current_path(dir.path());
    InputMessage message;
    message.setBuffer(body());
    // Moves the read position back over the body. The cast comes before the minus because negating
    // a size_t would wrap.
    message.skipBytes(-static_cast<int>(BodySize));

    const std::string bytes = body();
    // The file is opened and closed within the round, so the final flush is timed too, as the
    // recorder's lifetime is below.
    const auto reference = [&] {
        std::ofstream out("reference.log", std::ios::out | std::ios::trunc);
        for (int i = 0; i < Messages; ++i)
            out << "< " << g_clock.millis() << ' ' << stdext::hex_encode(bytes) << '\n';
    };
    const auto recording = [&] {
        PacketRecorder recorder("recorded.log");
        for (int i = 0; i < Messages; ++i)
            recorder.addInputPacket(message);
    };
    pairedrounds::run(state, reference, recording, "recorder/ofstream");
    // Leaves the temporary directory before its destructor runs at the end of the function.
    std::filesystem::current_path(previous);
}

BENCHMARK(BM_RecordingAgainstAnOfstreamLoop)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
