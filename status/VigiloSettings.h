// The settings of one Vigilo run (address and its kind, community, access
// mode, device index), set once at start from the command line and only
// read afterwards, by every request and poll of the status window.
#pragma once

#include "CommandLine.h"

// Set before any window or thread exists.
void SetVigiloSettings(const CVigiloOptions& a_options);
const CVigiloOptions& GetVigiloSettings();

// Copies the settings into a request: access mode, community, then the
// address (in its normal form, whose text tells its kind).
void ApplyVigiloSettings(CMibRequest& a_request);
