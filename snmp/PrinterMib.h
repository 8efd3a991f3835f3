// The identifiers of the MIB objects that more than one part of the programs
// reads: the Host Resources MIB (RFC 1514), the Printer MIB (RFC 1759) and
// the maker's private MIB. One list, so that the search, the alert reading,
// the gateway's maker check and the status window's dialogs name the same
// objects. It lives in the SNMP layer because the gateway's maker check is
// one of its readers. Columns of tables, to which the caller appends the
// indexes (device index first, then the row); the alert table's entry is
// the root of its walk.
#pragma once

// ---- Host Resources MIB
// hrDeviceDescr: names the maker on the maker's printers.
inline constexpr char kOidDeviceDescr[] = "1.3.6.1.2.1.25.3.2.1.3";

// ---- Printer MIB
inline constexpr char kOidCurrentOperator[] = "1.3.6.1.2.1.43.5.1.1.4";     // prtGeneralCurrentOperator
inline constexpr char kOidMarkerDefaultIndex[] = "1.3.6.1.2.1.43.5.1.1.8";  // prtMarkerDefaultIndex
inline constexpr char kOidInputName[] = "1.3.6.1.2.1.43.8.2.1.13";          // prtInputName
inline constexpr char kOidOutputName[] = "1.3.6.1.2.1.43.9.2.1.7";          // prtOutputName
inline constexpr char kOidMarkerMarkTech[] = "1.3.6.1.2.1.43.10.2.1.2";     // prtMarkerMarkTech
// prtMarkerSuppliesDescription
inline constexpr char kOidMarkerSuppliesDescription[] = "1.3.6.1.2.1.43.11.1.1.6";
// prtAlertTable's entry: its columns follow (2 severity ... 8 description).
inline constexpr char kOidAlertTable[] = "1.3.6.1.2.1.43.18.1.1";

// ---- The maker's private MIB
// The id of the printer's set of panel settings; a printer that answers it
// speaks the private MIB.
inline constexpr char kOidSettingSetId[] = "1.3.6.1.4.1.32473.1.2.2.3.1.1.1";
// The name of a paper size, by size code.
inline constexpr char kOidPaperSizeName[] = "1.3.6.1.4.1.32473.1.2.2.6.1.1.2";
// The panel-command table: a command code per row, and the column whose
// row, set to 1, runs that row's command.
inline constexpr char kOidPanelCommandCode[] = "1.3.6.1.4.1.32473.1.2.2.21.1.1.2";
inline constexpr char kOidPanelCommandRun[] = "1.3.6.1.4.1.32473.1.2.2.21.1.1.3";
