/*
 * Frames, appends and replays the lines of map.journal. JournalLine wraps a change's records with
 * its number and a CRC-32 check. CMapJournal creates the file empty on Restart, opens it on the
 * first Append and counts what it wrote. ReplayJournal reads the lines back in order onto a
 * CMapStore and stops at the first line whose number, check or records fail. Both sides number
 * changes from 1 since the last Restart, so a line is taken only when it carries exactly the next
 * number.
 */
#include "MapJournal.h"

#include <array>
#include <cstdio>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#endif

namespace ovw {

namespace {

// a_strPath opened to append to, unbuffered, so that a line goes to the
// system in one write; truncated first when a_bEmpty. Null when it cannot
// be opened.
std::FILE* OpenJournal(const std::string& a_strPath, bool a_bEmpty)
{
#ifdef _WIN32
    // The C library's fopen does not share deletion.
    const HANDLE hFile = ::CreateFileA(a_strPath.c_str(), FILE_APPEND_DATA | (a_bEmpty ? GENERIC_WRITE : 0),
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                       a_bEmpty ? CREATE_ALWAYS : OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return nullptr;
    // Once this succeeds, the descriptor owns the handle, and closing the descriptor closes the
    // handle. The handle is closed directly only when this call fails.
    const int nFd = ::_open_osfhandle(reinterpret_cast<intptr_t>(hFile), _O_APPEND | _O_BINARY);
    if (nFd == -1) {
        ::CloseHandle(hFile);
        return nullptr;
    }
    // Likewise, once this succeeds, the FILE owns the descriptor.
    std::FILE* pFile = ::_fdopen(nFd, "ab");
    if (!pFile) {
        ::_close(nFd);
        return nullptr;
    }
#else
    std::FILE* pFile = std::fopen(a_strPath.c_str(), a_bEmpty ? "wb" : "ab");
    if (!pFile)
        return nullptr;
#endif
    // This must come before any I/O on the stream. With no buffer, each fwrite of a line is handed
    // to the system as it stands.
    std::setvbuf(pFile, nullptr, _IONBF, 0);
    return pFile;
}

// A line ends with these 7 characters plus the 8 hex digits, 15 characters in all.
constexpr const char kCheck[] = " check ";
constexpr std::size_t kCheckDigits = 8;

// CRC-32 (the polynomial of zip and Ethernet), enough to tell a line cut
// short or damaged from one written whole.
std::uint32_t Crc32(const char* a_pch, std::size_t a_n)
{
    // Built once, on the first call, as the table of the reflected polynomial, one entry per byte
    // value.
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    // Starts at all ones and is inverted at the end, as standard CRC-32 does: an empty input gives
    // 0, and "123456789" gives 0xCBF43926.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < a_n; ++i)
        crc = table[(crc ^ static_cast<unsigned char>(a_pch[i])) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// Fills the 8 digits from the right, lower-case and zero-padded. For example, 0x1A gives
// "0000001a".
std::string Hex8(std::uint32_t a_n)
{
    static const char digits[] = "0123456789abcdef";
    std::string text(kCheckDigits, '0');
    for (std::size_t i = kCheckDigits; i-- > 0; a_n >>= 4)
        text[i] = digits[a_n & 0xF];
    return text;
}

// The records of a line that is change a_nChange, whole and checked.
bool RecordsOfLine(const std::string& a_strLine, std::size_t a_nChange, std::string& a_strRecords)
{
    // rfind takes the last " check ", so records that themselves contain " check " still work.
    // Nothing may follow the 8 digits, because the caller has already removed the line end. The
    // CRC covers every byte before nCheck.
    const std::size_t nCheck = a_strLine.rfind(kCheck);
    if (nCheck == std::string::npos || a_strLine.size() != nCheck + sizeof kCheck - 1 + kCheckDigits ||
        a_strLine.compare(nCheck + sizeof kCheck - 1, kCheckDigits, Hex8(Crc32(a_strLine.data(), nCheck))) != 0)
        return false;
    // The head must carry exactly the expected number, so a line out of order or repeated fails
    // here. nCheck below the head size refuses a line like "change 1 check ...": there " check "
    // sits at 8, inside the 9-character head, and substr would get a negative length.
    const std::string strHead = "change " + std::to_string(a_nChange) + " ";
    if (a_strLine.compare(0, strHead.size(), strHead) != 0 || nCheck < strHead.size())
        return false;
    // A change with no records gives an empty string: in "change 1  check ...", nCheck equals the
    // head size of 9.
    a_strRecords = a_strLine.substr(strHead.size(), nCheck - strHead.size());
    return true;
}

} // namespace

// The CRC covers "change N RECORDS". For example, change 3 with "object 5" gives "change 3 object
// 5 check " followed by 8 hex digits and "\n".
std::string JournalLine(std::size_t a_nChange, const std::string& a_strRecords)
{
    std::string line = "change " + std::to_string(a_nChange) + " " + a_strRecords;
    line += kCheck + Hex8(Crc32(line.data(), line.size())) + "\n";
    return line;
}

CReplay ReplayJournal(const std::string& a_strText, CMapStore& a_store)
{
    // The lines that hold something, with their numbers.
    std::vector<std::pair<std::size_t, std::string>> lines;
    std::size_t nLine = 0;
    // A last line without '\n' is still taken. Blank and '#' lines are dropped but still counted,
    // so nBadLine is the line number in the file.
    for (std::size_t nPos = 0; nPos < a_strText.size();) {
        std::size_t nEnd = a_strText.find('\n', nPos);
        if (nEnd == std::string::npos)
            nEnd = a_strText.size();
        std::string line = a_strText.substr(nPos, nEnd - nPos);
        nPos = nEnd + 1;
        ++nLine;
        // A '\r' from a CRLF copy is removed before the check; JournalLine never writes one.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line[0] != '#')
            lines.emplace_back(nLine, std::move(line));
    }
    CReplay replay;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string strRecords, strWhat;
        // The expected number is one past the changes applied so far. Since replay stops at the
        // first failure, every later line would be out of sequence anyway.
        if (!RecordsOfLine(lines[i].second, replay.nChanges + 1, strRecords))
            strWhat = "its check fails";
        else if (a_store.ApplyRecords(strRecords, strWhat))
            ++replay.nChanges;
        if (strWhat.empty())
            continue;
        replay.nBadLine = lines[i].first;
        // This counts the remaining non-empty lines, this one included. For example, with 5 lines
        // and a failure on the 3rd, nLeftOut is 3 and the notice says "the 2 lines after it". A
        // failure on the second-last line says "line".
        replay.nLeftOut = lines.size() - i;
        replay.bTorn = replay.nLeftOut == 1;
        replay.strNotice = replay.bTorn ? "the last change in map.journal (line " + std::to_string(replay.nBadLine) +
                                              ") is incomplete and is left out: the platform stopped while writing it"
                                        : "map.journal line " + std::to_string(replay.nBadLine) + " is damaged (" +
                                              strWhat + "); it and the " +
                                              (replay.nLeftOut == 2 ? std::string("line")
                                                                    : std::to_string(replay.nLeftOut - 1) + " lines") +
                                              " after it are left out";
        break;
    }
    return replay;
}

// Close resets the counters and the path. The file is then created or truncated and closed at
// once.
bool CMapJournal::Restart(const std::string& a_strPath, std::string& a_strError)
{
    Close();
    // Opened again by the first change only: a map opened and only read
    // holds no file.
    std::FILE* pFile = OpenJournal(a_strPath, true);
    // A failing fclose also counts as not written.
    if (!pFile || std::fclose(pFile) != 0) {
        a_strError = "cannot write " + a_strPath;
        return false;
    }
    m_strPath = a_strPath;
    return true;
}

bool CMapJournal::Append(const std::string& a_strRecords, std::size_t a_nRecords, std::string& a_strError)
{
    // The file is opened lazily, in append mode. After Close the path is empty, nothing is opened,
    // and the error names "the journal".
    if (!m_pFile && !m_strPath.empty())
        m_pFile = OpenJournal(m_strPath, false);
    if (!m_pFile) {
        a_strError = "cannot write " + (m_strPath.empty() ? std::string("the journal") : m_strPath);
        return false;
    }
    // The counters grow only after a full write and flush, so a failed append leaves its number to
    // the next line. That next Append reopens the file, because m_strPath is kept.
    const std::string line = JournalLine(m_nChanges + 1, a_strRecords);
    if (std::fwrite(line.data(), 1, line.size(), m_pFile) != line.size() || std::fflush(m_pFile) != 0) {
        std::fclose(m_pFile);
        m_pFile = nullptr;
        a_strError = "cannot write " + m_strPath;
        return false;
    }
    ++m_nChanges;
    m_nRecords += a_nRecords;
    m_nBytes += line.size();
    return true;
}

// Also runs from the destructor. It closes the file and forgets the path, so Append fails until
// the next Restart.
void CMapJournal::Close()
{
    if (m_pFile)
        std::fclose(m_pFile);
    m_pFile = nullptr;
    m_strPath.clear();
    m_nChanges = 0;
    m_nRecords = 0;
    m_nBytes = 0;
}

} // namespace ovw
