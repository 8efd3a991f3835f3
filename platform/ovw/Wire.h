/* The messages between our map platform and its clients (the OVw client
 * library, the control tool) over the platform's named pipe. Portable, so
 * that both sides and the fuzzer share one reader.
 *
 * A message on the pipe is a frame: a 4-byte little-endian length of what
 * follows, then a 2-byte kind, a 4-byte sequence number (a response carries
 * its request's), and the items: each a 1-byte tag and its value:
 *   'i'  a signed 32-bit number (4 bytes)
 *   's'  a text: a 4-byte length and that many bytes
 *   'l'  a list of unsigned 32-bit numbers: a 4-byte count, then the numbers
 * All numbers are little-endian. A frame is at most kMaxFrame bytes; a
 * reader refuses anything longer, shorter, or not ending with its last
 * item, without reading past the frame. */
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace ovw {

// A map of 10 000 symbols lists in about 1 MB; the room a frame takes grows
// only with the bytes that arrive, so a generous bound costs a liar nothing.
inline constexpr std::size_t kMaxFrame = 16u << 20;

using CItem = std::variant<std::int32_t, std::string, std::vector<std::uint32_t>>;

struct CMessage {
    std::uint16_t nKind = 0;
    std::uint32_t nSequence = 0;
    std::vector<CItem> items;
    bool operator==(const CMessage&) const = default;

    // Typed access; false when the item is missing or of another kind.
    bool Int(std::size_t a_n, std::int32_t& a_value) const;
    bool Text(std::size_t a_n, std::string& a_value) const;
    bool List(std::size_t a_n, std::vector<std::uint32_t>& a_value) const;
};

// The frame of a message, length first. Empty when it would be longer than
// kMaxFrame.
std::vector<std::uint8_t> EncodeFrame(const CMessage& a_message);

// The length a frame's first 4 bytes announce; false (nothing to wait for)
// when it is shorter than a frame's header or longer than kMaxFrame.
bool FrameLength(const std::uint8_t* a_pb, std::size_t a_n, std::size_t& a_nTotal);
// Reads one whole frame (length included). False for anything that is not
// exactly one well-formed frame.
bool DecodeFrame(const std::uint8_t* a_pb, std::size_t a_n, CMessage& a_message);

// A frame's room grows by this much as its bytes arrive.
inline constexpr std::size_t kFrameChunk = 64u << 10;

// One frame read from a stream as its bytes arrive. The room grows with what
// has been read, a chunk at a time, never to the length the frame announces
// before those bytes are there: a peer that announces the most and then
// sends little costs little. Space never reaches past the frame's end, so
// the bytes of the next frame stay in the stream.
class CFrameBuffer {
public:
    // Where the frame's next bytes go, and at most how many (0 once whole).
    std::uint8_t* Space(std::size_t& a_nSpace);
    // a_n bytes were put at Space(). False when the length the frame
    // announces is refused (see FrameLength): nothing more is to be read.
    bool Took(std::size_t a_n);
    // Some bytes of a frame are here, not all.
    bool Begun() const { return m_nHave > 0 && !Whole(); }
    bool Whole() const { return m_nTotal != 0 && m_nHave == m_nTotal; }
    // The message of the whole frame (false when it is not well formed);
    // the buffer is empty again for the next frame either way.
    bool Take(CMessage& a_message);
    // The room held now.
    std::size_t Room() const { return m_bytes.capacity(); }

private:
    std::vector<std::uint8_t> m_bytes;
    std::size_t m_nHave = 0;
    std::size_t m_nTotal = 0;  // 0 until the length is here
};

} // namespace ovw
