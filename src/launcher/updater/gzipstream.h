#pragma once

// Undoes the gzip compression of an object as its bytes arrive: every
// member of the stream in turn, with each member's length and CRC checked
// by its trailer.

#include <functional>
#include <memory>
#include <string>

#include "launcher/updater/error.h"

namespace vask {

class GzipStream
{
public:
    // Takes the uncompressed bytes; a failure stops the stream.
    using Output = std::function<Error(const char* data, size_t size)>;

    explicit GzipStream(Output output);
    ~GzipStream();
    GzipStream(const GzipStream&) = delete;
    GzipStream& operator=(const GzipStream&) = delete;

    // A stream that does not begin with a gzip header fails with
    // "arquivo compactado inválido: %v"; later damage with the
    // decompressor's message; the output's failure unchanged.
    Error write(const char* data, size_t size);
    // After the last bytes: a stream cut short fails.
    Error finish();

private:
    struct State;
    std::unique_ptr<State> m_state;
    Output m_output;
    bool m_headerRead{false};
    // Between two members (or before the first): nothing is owed.
    bool m_atBoundary{true};
};

} // namespace vask
