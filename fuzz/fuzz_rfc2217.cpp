// What an RFC 2217 device server sends, as arbitrary bytes: the first byte
// says where the stream is cut into reads, the rest is the stream. Data never
// outgrows its input, and the decoder ends every read in a sound state.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <span>
#include <vector>

#include "link/rfc2217.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t cut = static_cast<std::size_t>(data[0] % 16) + 1;
    const std::span<const std::uint8_t> stream(data + 1, size - 1);
    kvx::Rfc2217Codec codec;
    std::vector<std::uint8_t> replies;
    std::vector<std::uint8_t> out(cut);
    for (std::size_t at = 0; at < stream.size(); at += cut) {
        const auto piece = stream.subspan(at, std::min(cut, stream.size() - at));
        if (codec.receive(piece, out, replies) > piece.size())
            std::abort();
    }
    for (auto command : {kvx::ComPortCommand::SetBaudRate, kvx::ComPortCommand::SetParity})
        (void)codec.answer(command);
    return 0;
}
