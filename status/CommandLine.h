// Vigilo's command line: the text after the program name, split into tokens
// and read as options. Portable, so that the grammar is tested and fuzzed
// natively; the program shows the messages and makes the requests.
//
//   /AD address   the printer's address (also: any token not starting "/")
//   /C community  SNMP community (default "vestry")
//   /H number     hrDeviceIndex, decimal (text that is no number gives 0)
//   /G            use the MIB gateway library
//   /V3           SNMPv3 with the site's stored profile instead of a
//                 community (through the platform library only)
//
// Options are matched without regard to case; one that takes a value takes
// the next token whatever it looks like; a later address, community or
// index replaces an earlier one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Communities.h"
#include "MibRequest.h"

// Tokens: runs of characters between spaces, tabs, carriage returns and
// line feeds; a token that starts with a double quote or an apostrophe runs
// to the next of either (or the end), which is dropped with it.
std::vector<std::string> TokenizeCommandLine(std::string_view a_text);

struct CVigiloOptions {
    std::string strAddress;
    MibAddressKind nAddressKind = addressNone;
    std::string strCommunity = kReadCommunity;
    MibAccessMode nAccessMode = accessPlatform;
    std::int32_t nDeviceIndex = 0;
    bool bV3 = false;
    CMibUsm usm;  // with bV3: the stored profile, filled in by the program
};

enum class CommandLineError {
    None,
    NoAddress,       // "/AD" is the last token
    NoCommunity,     // "/C" is the last token
    NoDeviceIndex,   // "/H" is the last token
    UnknownOption,   // a token starting with "/" that is no option
    BadAddress,      // neither a valid IP nor a valid IPX address
};

struct CCommandLine {
    CVigiloOptions options;
    CommandLineError error = CommandLineError::None;
    // The unknown option, or the address as it was typed.
    std::string strOffending;
};

// Reads the options, then validates the address: IP first, then IPX; the
// first valid form replaces the address by its normal form and sets its
// kind. A device index of 0 becomes 1. On an error the options read so far
// are kept and nothing else is done.
CCommandLine ParseVigiloCommandLine(std::string_view a_text);

// The message the program shows for an error, as the user reads it; the
// bad-address text comes from the string table (1101, "Bad address.\r\n%s"),
// so it is given: a_badAddressFormat with its %s. Empty for no error.
std::string CommandLineMessage(const CCommandLine& a_line, std::string_view a_badAddressFormat);

// The decimal number at the start of a_text (optional sign, then digits;
// whatever follows is ignored): 0 for text that is no number, clamped to
// 32 bits.
std::int32_t LeadingDecimal(std::string_view a_text);
