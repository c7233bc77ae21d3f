/*
 * Turns messages into length-prefixed frames and back, and manages the byte buffers at both ends
 * of a stream. encodeFrame() runs a Writer over the fields a message lists in `tie`; decodeBody()
 * picks a reader by tag and runs a Reader over the same list, so both directions share one field
 * order. FrameReader collects incoming bytes and gives out a message per call of next(). Outbox
 * holds outgoing frames and tracks how far they have been sent. Writer and Reader record their
 * first error instead of throwing, and the caller checks it at the end.
 */
#include "relay/protocol/protocol.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>

namespace relay {
namespace {

// Selects the field-by-field overloads for messages and for nested parts such as Vec3.
template <class T>
concept Tied = requires(T& t) {
    T::tie(t);
};

// These checks rely on enumerators without gaps and name the last one allowed on the wire; one
// appended to an enum is refused by the Reader until its bound here moves.
bool isValid(Receivers r) {
    return r <= Receivers::MasterClient;
}
bool isValid(Operation o) {
    return o <= Operation::Rejoin;
}
// Zero is refused because codes start at 1, and Unreachable because it lies past the upper bound.
bool isValid(ErrorCode c) {
    return c >= ErrorCode::NoMatchingRoom && c <= ErrorCode::Unavailable;
}

// Big-endian writer. Stops at the first exceeded bound and remembers why.
class Writer {
public:
    explicit Writer(Bytes& out) : out_(out) {}

    void put(uint8_t v) { out_.push_back(v); }
    void put(bool v) { put(uint8_t{v}); }
    void put(uint16_t v) { putBig(v, 2); }
    void put(int32_t v) { putBig(static_cast<uint32_t>(v), 4); }
    void put(float v) { putBig(std::bit_cast<uint32_t>(v), 4); }
    template <class E>
    requires std::is_enum_v<E>
    void put(E v) { put(static_cast<std::underlying_type_t<E>>(v)); }
    void put(const std::string& s) {
        // Checked before the cast, so the 16-bit length cannot wrap. It counts bytes, not
        // characters.
        if (s.size() > kMaxStringBytes) return fail("string too long");
        put(static_cast<uint16_t>(s.size()));
        out_.insert(out_.end(), s.begin(), s.end());
    }
    template <class T>
    void put(const std::vector<T>& items) {
        if (items.size() > kMaxListItems) return fail("list too long");
        put(static_cast<uint16_t>(items.size()));
        for (const T& item : items) put(item);
    }
    void put(const Properties& props) {
        if (props.size() > kMaxProperties) return fail("too many properties");
        put(static_cast<uint16_t>(props.size()));
        // The map iterates in key order, so equal property sets encode to equal bytes.
        for (const auto& [key, value] : props) {
            put(key);
            put(value);
        }
    }
    template <Tied T>
    void put(const T& fields) {
        // The comma fold writes the fields from left to right, which makes the order in `tie` the
        // wire order.
        std::apply([&](const auto&... f) { (put(f), ...); }, T::tie(fields));
    }

    const std::string& error() const { return error_; }

private:
    void putBig(uint32_t v, int bytes) {
        // Highest byte first: 0x0102 in two bytes goes out as 01, then 02. push_back keeps the low
        // eight bits of each shift.
        for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8) out_.push_back(v >> shift);
    }
    // Later puts still append after a failure, so the output counts only when error() is empty.
    void fail(const char* why) {
        if (error_.empty()) error_ = why;
    }

    Bytes& out_;
    std::string error_;
};

// Big-endian reader over one frame body. Every read is bounds-checked; after the first failure
// all further reads yield defaults, so callers check once at the end.
class Reader {
public:
    explicit Reader(std::span<const uint8_t> in) : in_(in) {}

    void get(uint8_t& v) { v = static_cast<uint8_t>(getBig(1)); }
    void get(bool& v) {
        uint8_t b = 0;
        get(b);
        // Accepting 0 and 1 alone leaves one encoding for each boolean.
        if (b > 1) fail("invalid boolean");
        v = b == 1;
    }
    void get(uint16_t& v) { v = static_cast<uint16_t>(getBig(2)); }
    void get(int32_t& v) { v = static_cast<int32_t>(getBig(4)); }
    void get(float& v) {
        v = std::bit_cast<float>(getBig(4));
        if (!std::isfinite(v)) fail("non-finite number");
    }
    template <class E>
    requires std::is_enum_v<E>
    void get(E& v) {
        std::underlying_type_t<E> raw{};
        get(raw);
        // The cast comes first because isValid() is chosen by the enum's type; an unknown value is
        // recorded as an error, so decodeBody() discards the message.
        v = static_cast<E>(raw);
        if (!isValid(v)) fail("unknown enumeration value");
    }
    void get(std::string& s) {
        uint16_t size = 0;
        get(size);
        if (size > kMaxStringBytes) return fail("string too long");
        if (!take(size)) return;
        // take() has already moved `pos_` past the text, hence the step back by `size`. The bytes
        // are copied, so the string does not depend on the input buffer.
        s.assign(reinterpret_cast<const char*>(in_.data() + pos_ - size), size);
    }
    template <class T>
    void get(std::vector<T>& items) {
        uint16_t count = 0;
        get(count);
        if (count > kMaxListItems) return fail("list too long");
        // The check above caps this allocation, which happens before the items are known to be
        // present.
        items.resize(count);
        for (T& item : items) get(item);
    }
    void get(Properties& props) {
        uint16_t count = 0;
        get(count);
        if (count > kMaxProperties) return fail("too many properties");
        // Stops at the first failure, since further rounds would only read empty keys.
        for (uint16_t i = 0; i < count && ok(); ++i) {
            std::string key, value;
            get(key);
            get(value);
            if (!props.emplace(std::move(key), std::move(value)).second) {
                fail("duplicate property key");
            }
        }
    }
    template <Tied T>
    void get(T& fields) {
        std::apply([&](auto&... f) { (get(f), ...); }, T::tie(fields));
    }

    bool ok() const { return error_.empty(); }
    bool atEnd() const { return pos_ == in_.size(); }
    const std::string& error() const { return error_; }
    void fail(const char* why) {
        if (error_.empty()) error_ = why;
    }

private:
    bool take(size_t bytes) {
        if (!ok()) return false;
        // `pos_` never passes the end, so this difference cannot wrap, whereas adding `bytes` to
        // `pos_` might for a huge count.
        if (in_.size() - pos_ < bytes) {
            fail("truncated frame");
            return false;
        }
        pos_ += bytes;
        return true;
    }
    uint32_t getBig(int bytes) {
        if (!take(bytes)) return 0;
        uint32_t v = 0;
        for (int i = bytes; i > 0; --i) v = (v << 8) | in_[pos_ - i];
        return v;
    }

    std::span<const uint8_t> in_;
    size_t pos_ = 0;
    std::string error_;
};

template <size_t I>
Message readAlternative(Reader& reader) {
    std::variant_alternative_t<I, Message> message;
    reader.get(message);
    return message;
}

template <size_t... I>
constexpr auto makeReaders(std::index_sequence<I...>) {
    return std::array<Message (*)(Reader&), sizeof...(I)>{&readAlternative<I>...};
}

// One function per alternative in the order of Message, so kReaders[1] reads a SetNickName. A
// message appended to the variant gets its entry here by itself.
constexpr auto kReaders = makeReaders(std::make_index_sequence<std::variant_size_v<Message>>());
static_assert(kReaders.size() <= 256, "message tags are one byte");

uint32_t readLength(const uint8_t* p) {
    // Widened before shifting, because a byte promoted to a signed int could overflow at 24 bits.
    // 00 00 01 02 gives 258.
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

}  // namespace

bool isCleanText(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const unsigned char lead = *p;
        int length = 0;
        // `lowest` is the smallest code point that needs this many bytes; anything below it is an
        // overlong form. C0 80 decodes to 0, under 0x80, and is refused.
        uint32_t point = 0, lowest = 0;
        if (lead < 0x80) {
            length = 1, point = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2, point = lead & 0x1F, lowest = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, point = lead & 0x0F, lowest = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, point = lead & 0x07, lowest = 0x10000;
        } else {
            return false;
        }
        // Keeps the loop below from reading past the end when the text stops inside a character.
        if (end - p < length) return false;
        for (int i = 1; i < length; ++i) {
            if ((p[i] & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits: C3 A9 gives 3 << 6 | 0x29 = 0xE9.
            point = (point << 6) | (p[i] & 0x3F);
        }
        const bool control = point < 0x20 || (point >= 0x7F && point < 0xA0);
        const bool surrogate = point >= 0xD800 && point <= 0xDFFF;
        if (point < lowest || point > 0x10FFFF || surrogate || control) return false;
        p += length;
    }
    return true;
}

Result<Bytes> encodeFrame(const Message& message) {
    // Four bytes are reserved for the length, which is filled in once the body is complete. A Ping
    // becomes 00 00 00 02 01 0D.
    Bytes out(kFrameHeaderBytes);
    Writer writer(out);
    writer.put(kProtocolVersion);
    writer.put(static_cast<uint8_t>(message.index()));
    std::visit([&writer](const auto& m) { writer.put(m); }, message);
    if (!writer.error().empty()) return Result<Bytes>::failure(writer.error());
    const size_t body = out.size() - kFrameHeaderBytes;
    // Needed besides the bounds on single fields, because many permitted strings together can
    // still exceed a frame.
    if (body > kMaxFrameBytes) return Result<Bytes>::failure("frame too large");
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(body >> (24 - 8 * i));
    return out;
}

Result<Message> decodeBody(std::span<const uint8_t> body) {
    Reader reader(body);
    uint8_t version = 0, tag = 0;
    reader.get(version);
    reader.get(tag);
    if (!reader.ok()) return Result<Message>::failure(reader.error());
    // Checked before the tag, whose meaning belongs to the version.
    if (version != kProtocolVersion) {
        return Result<Message>::failure("unsupported protocol version " + std::to_string(version));
    }
    if (tag >= kReaders.size()) {
        return Result<Message>::failure("unknown message tag " + std::to_string(tag));
    }
    Message message = kReaders[tag](reader);
    // Leftover bytes mean that the sender's idea of the fields differs, so the message is refused
    // as a whole.
    if (reader.ok() && !reader.atEnd()) reader.fail("trailing bytes after message");
    if (!reader.ok()) return Result<Message>::failure(reader.error());
    return message;
}

// The span stays valid until the buffer is next moved, grown or released, so fill and commit it
// before calling prepare() again. With 100 bytes of buffer and unread data from 60 to 90, asking
// for 50 moves 30 bytes to the front and needs no growth.
std::span<uint8_t> FrameReader::prepare(size_t bytes) {
    if (start_ > 0 && start_ == end_) start_ = end_ = 0;
    if (buffer_.size() - end_ < bytes) {
        // Move the unread tail to the front before growing, so the buffer stays near one frame.
        if (start_ > 0) {
            std::memmove(buffer_.data(), buffer_.data() + start_, end_ - start_);
            end_ -= start_;
            start_ = 0;
        }
        if (buffer_.size() - end_ < bytes) buffer_.resize(end_ + bytes);
    }
    return {buffer_.data() + end_, bytes};
}

// `bytes` must not exceed what prepare() gave; fewer is fine after a short read.
void FrameReader::commit(size_t bytes) {
    end_ += bytes;
}

void FrameReader::append(std::span<const uint8_t> bytes) {
    // An empty span may hold a null pointer, which memcpy must not be given.
    if (bytes.empty()) return;
    std::span<uint8_t> room = prepare(bytes.size());
    std::memcpy(room.data(), bytes.data(), bytes.size());
    commit(bytes.size());
}

void FrameReader::releaseIfDrained() {
    if (start_ != end_) return;
    // A fresh vector gives the memory back; clear() would keep the capacity.
    buffer_ = Bytes();
    start_ = end_ = 0;
}

// One append may complete several frames, so call this until it returns false, then look at
// failed() to tell an error from missing input. `out` changes only on success.
bool FrameReader::next(Message& out) {
    if (failed()) return false;
    const size_t available = end_ - start_;
    if (available < kFrameHeaderBytes) return false;
    const uint32_t length = readLength(buffer_.data() + start_);
    // Judged from the prefix alone, so an absurd length fails at once instead of waiting for bytes
    // that may never come.
    if (length == 0 || length > kMaxFrameBytes) {
        error_ = "invalid frame length " + std::to_string(length);
        return false;
    }
    if (available - kFrameHeaderBytes < length) return false;
    Result<Message> decoded = decodeBody({buffer_.data() + start_ + kFrameHeaderBytes, length});
    // Moves on after decoding because the body is read in place; a frame that is still incomplete
    // leaves `start_` alone for the next call.
    start_ += kFrameHeaderBytes + length;
    if (!decoded) {
        error_ = decoded.error();
        return false;
    }
    out = std::move(decoded.value());
    return true;
}

// Frames are shared and constant, so one encoded frame can wait in several outboxes without a
// copy.
void Outbox::push(std::shared_ptr<const Bytes> frame) {
    bytes_ += frame->size();
    frames_.push_back(std::move(frame));
}

std::vector<std::span<const uint8_t>> Outbox::pending(size_t maxFrames) const {
    std::vector<std::span<const uint8_t>> pieces;
    for (size_t i = 0; i < frames_.size() && i < maxFrames; ++i) {
        pieces.emplace_back(*frames_[i]);
    }
    // Skips what has already gone out of the first frame. The spans point into the queued frames
    // and must not be used after consume() drops them.
    if (!pieces.empty()) pieces.front() = pieces.front().subspan(sentOfFirst_);
    return pieces;
}

// `sent` must not exceed bytes(). With frames of 10 and 20 bytes, consuming 12 drops the first,
// sets `sentOfFirst_` to 2 and leaves 18 bytes unsent.
void Outbox::consume(size_t sent) {
    bytes_ -= sent;
    while (sent > 0) {
        const size_t left = frames_.front()->size() - sentOfFirst_;
        if (sent < left) {
            sentOfFirst_ += sent;
            return;
        }
        sent -= left;
        sentOfFirst_ = 0;
        frames_.pop_front();
    }
}

}  // namespace relay
