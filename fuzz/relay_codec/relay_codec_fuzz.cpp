// Arbitrary bytes through the frame reader and the body decoder: nothing may crash or read out
// of bounds, and whatever decodes must re-encode to a frame that decodes to the same bytes.
#include <cstdlib>

#include "relay/protocol/protocol.h"

namespace {

void checkRoundTrip(const relay::Message& message) {
    relay::Result<relay::Bytes> once = relay::encodeFrame(message);
    if (!once) std::abort();  // anything that decoded is within the bounds
    relay::Result<relay::Message> again =
        relay::decodeBody(std::span<const uint8_t>(once.value()).subspan(relay::kFrameHeaderBytes));
    if (!again) std::abort();
    relay::Result<relay::Bytes> twice = relay::encodeFrame(again.value());
    if (!twice || twice.value() != once.value()) std::abort();
}

void drain(relay::FrameReader& reader) {
    relay::Message message;
    while (reader.next(message)) checkRoundTrip(message);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> input(data, size);
    if (relay::Result<relay::Message> body = relay::decodeBody(input)) checkRoundTrip(body.value());

    // The input as a message tag and fields behind a valid length and version, so the search
    // spends its time inside the field decoders; then arriving in two reads, and the raw input
    // after it as a second frame.
    relay::Bytes stream;
    const size_t bodySize = size + 1;
    for (int shift = 24; shift >= 0; shift -= 8)
        stream.push_back(static_cast<uint8_t>(bodySize >> shift));
    stream.push_back(relay::kProtocolVersion);
    stream.insert(stream.end(), input.begin(), input.end());
    stream.insert(stream.end(), input.begin(), input.end());

    relay::FrameReader reader;
    const std::span<const uint8_t> all(stream);
    reader.append(all.first(all.size() / 2));
    drain(reader);
    reader.append(all.subspan(all.size() / 2));
    drain(reader);
    return 0;
}
