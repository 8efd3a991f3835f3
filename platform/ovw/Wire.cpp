/*
 * Turns messages into length-prefixed little-endian frames and back, and gathers one frame at a
 * time from a byte stream. A frame is a 4-byte length counting everything after it, a 2-byte kind,
 * a 4-byte sequence, then items tagged 'i' (one 32-bit value), 's' (a 32-bit length and the bytes)
 * or 'l' (a 32-bit count and that many 32-bit values). EncodeFrame fills in the length last, and
 * DecodeFrame checks it through FrameLength before reading items. CFrameBuffer first offers room
 * for the four length bytes only, learns the frame's size in Took, then offers room up to that
 * size; Take decodes the frame and frees the buffer for the next one.
 */
#include "Wire.h"

#include <algorithm>

namespace ovw {

namespace {

// Length (4), kind (2), sequence (4).
constexpr std::size_t kHeader = 10;

// Least significant byte first: 0x01020304 is written as 04 03 02 01.
void Put32(std::vector<std::uint8_t>& a_out, std::uint32_t a_n)
{
    for (int i = 0; i < 4; ++i)
        a_out.push_back(static_cast<std::uint8_t>(a_n >> (8 * i)));
}

std::uint32_t Get32(const std::uint8_t* a_pb)
{
    return static_cast<std::uint32_t>(a_pb[0]) | (static_cast<std::uint32_t>(a_pb[1]) << 8) |
           (static_cast<std::uint32_t>(a_pb[2]) << 16) | (static_cast<std::uint32_t>(a_pb[3]) << 24);
}

class CReader {
public:
    CReader(const std::uint8_t* a_pb, std::size_t a_n) : m_pb(a_pb), m_n(a_n) {}
    bool AtEnd() const { return m_pos == m_n; }
    bool Byte(std::uint8_t& a_b)
    {
        // Written as what is left rather than m_pos plus the count, so a huge count cannot wrap;
        // m_pos never passes m_n.
        if (m_n - m_pos < 1)
            return false;
        a_b = m_pb[m_pos++];
        return true;
    }
    bool U32(std::uint32_t& a_n)
    {
        if (m_n - m_pos < 4)
            return false;
        a_n = Get32(m_pb + m_pos);
        m_pos += 4;
        return true;
    }
    bool Bytes(std::size_t a_nCount, std::string& a_out)
    {
        if (m_n - m_pos < a_nCount)
            return false;
        a_out.assign(reinterpret_cast<const char*>(m_pb + m_pos), a_nCount);
        m_pos += a_nCount;
        return true;
    }
    std::size_t Left() const { return m_n - m_pos; }

private:
    const std::uint8_t* m_pb;
    std::size_t m_n;
    std::size_t m_pos = 0;
};

} // namespace

bool CMessage::Int(std::size_t a_n, std::int32_t& a_value) const
{
    // On a missing or other-kind item a_value is left as it was; the same holds for Text and List.
    if (a_n >= items.size() || !std::holds_alternative<std::int32_t>(items[a_n]))
        return false;
    a_value = std::get<std::int32_t>(items[a_n]);
    return true;
}

bool CMessage::Text(std::size_t a_n, std::string& a_value) const
{
    if (a_n >= items.size() || !std::holds_alternative<std::string>(items[a_n]))
        return false;
    a_value = std::get<std::string>(items[a_n]);
    return true;
}

bool CMessage::List(std::size_t a_n, std::vector<std::uint32_t>& a_value) const
{
    if (a_n >= items.size() || !std::holds_alternative<std::vector<std::uint32_t>>(items[a_n]))
        return false;
    a_value = std::get<std::vector<std::uint32_t>>(items[a_n]);
    return true;
}

std::vector<std::uint8_t> EncodeFrame(const CMessage& a_message)
{
    std::vector<std::uint8_t> out;
    Put32(out, 0);  // the length, once known
    out.push_back(static_cast<std::uint8_t>(a_message.nKind));
    out.push_back(static_cast<std::uint8_t>(a_message.nKind >> 8));
    Put32(out, a_message.nSequence);
    for (const CItem& item : a_message.items) {
        // Checked before each item, so an oversized message stops growing soon after passing the
        // bound; the empty vector is the failure answer.
        if (out.size() > kMaxFrame)
            return {};
        if (const auto* pn = std::get_if<std::int32_t>(&item)) {
            out.push_back('i');
            Put32(out, static_cast<std::uint32_t>(*pn));
        } else if (const auto* ps = std::get_if<std::string>(&item)) {
            if (ps->size() > kMaxFrame)
                return {};
            out.push_back('s');
            Put32(out, static_cast<std::uint32_t>(ps->size()));
            out.insert(out.end(), ps->begin(), ps->end());
        } else {
            const auto& list = std::get<std::vector<std::uint32_t>>(item);
            // Each value takes 4 bytes, so this bounds the list's share of the frame.
            if (list.size() > kMaxFrame / 4)
                return {};
            out.push_back('l');
            Put32(out, static_cast<std::uint32_t>(list.size()));
            for (std::uint32_t n : list)
                Put32(out, n);
        }
    }
    if (out.size() > kMaxFrame)
        return {};
    // The length leaves out its own 4 bytes: a message with no items has length 6.
    const auto nLength = static_cast<std::uint32_t>(out.size() - 4);
    for (int i = 0; i < 4; ++i)
        out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(nLength >> (8 * i));
    return out;
}

bool FrameLength(const std::uint8_t* a_pb, std::size_t a_n, std::size_t& a_nTotal)
{
    if (a_n < 4)
        return false;
    const std::uint32_t nLength = Get32(a_pb);
    // At least the kind and sequence (6 bytes), and the whole frame at most kMaxFrame.
    if (nLength < kHeader - 4 || nLength > kMaxFrame - 4)
        return false;
    a_nTotal = static_cast<std::size_t>(nLength) + 4;
    return true;
}

bool DecodeFrame(const std::uint8_t* a_pb, std::size_t a_n, CMessage& a_message)
{
    std::size_t nTotal = 0;
    // a_n must be exactly one frame; since the length is at least 6, the 10 header bytes read
    // below are present.
    if (!FrameLength(a_pb, a_n, nTotal) || nTotal != a_n)
        return false;
    CMessage message;
    message.nKind = static_cast<std::uint16_t>(a_pb[4] | (a_pb[5] << 8));
    message.nSequence = Get32(a_pb + 6);
    CReader in(a_pb + kHeader, a_n - kHeader);
    while (!in.AtEnd()) {
        std::uint8_t tag = 0;
        std::uint32_t n = 0;
        // Cannot fail, since the reader is not at its end; a missing count is caught by U32.
        in.Byte(tag);
        if (!in.U32(n))
            return false;
        switch (tag) {
        case 'i': message.items.emplace_back(static_cast<std::int32_t>(n)); break;
        case 's': {
            std::string text;
            if (!in.Bytes(n, text))
                return false;
            message.items.emplace_back(std::move(text));
            break;
        }
        case 'l': {
            // The count must fit in what is left before anything is made.
            if (n > in.Left() / 4)
                return false;
            std::vector<std::uint32_t> list(n);
            // None of these reads can fail after the check above.
            for (std::uint32_t& value : list)
                in.U32(value);
            message.items.emplace_back(std::move(list));
            break;
        }
        default: return false;
        }
    }
    // a_message is replaced only when every item was read.
    a_message = std::move(message);
    return true;
}

std::uint8_t* CFrameBuffer::Space(std::size_t& a_nSpace)
{
    // Until the length is known, room is offered only up to the 4 length bytes.
    const std::size_t nEnd = m_nTotal == 0 ? 4 : m_nTotal;
    // Grows only once every byte already offered has been filled, one chunk at a time up to the
    // frame's end.
    if (m_nHave == m_bytes.size() && m_nHave < nEnd) {
        // Exactly the next chunk: resize alone may double the room.
        const std::size_t nRoom = std::min(nEnd, m_nHave + kFrameChunk);
        m_bytes.reserve(nRoom);
        m_bytes.resize(nRoom);
    }
    // Room never reaches past this frame's end, so bytes of the next frame stay in the stream.
    a_nSpace = std::min(nEnd, m_bytes.size()) - m_nHave;
    return m_bytes.data() + m_nHave;
}

bool CFrameBuffer::Took(std::size_t a_n)
{
    m_nHave += a_n;
    // Exactly when the fourth byte arrives the total is set; an out-of-range length fails here.
    if (m_nTotal == 0 && m_nHave == 4)
        return FrameLength(m_bytes.data(), 4, m_nTotal);
    return true;
}

bool CFrameBuffer::Take(CMessage& a_message)
{
    // Decoded only when whole; the buffer is reset either way so the next frame starts from its
    // length.
    const bool bRead = Whole() && DecodeFrame(m_bytes.data(), m_nTotal, a_message);
    // Its memory goes too (assigning {} would keep the capacity).
    std::vector<std::uint8_t>().swap(m_bytes);
    m_nHave = m_nTotal = 0;
    return bRead;
}

} // namespace ovw
