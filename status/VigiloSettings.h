// The settings of one Vigilo run (address and its kind, community, access
// mode, device index): read once at start from the command line, kept by
// the application object and handed to the dialogs and threads that make
// requests, each of which keeps its own copy.
#pragma once

#include "CommandLine.h"

// Copies the settings into a request: access mode, community, then the
// address (in its normal form, whose text tells its kind).
void ApplyVigiloSettings(const CVigiloOptions& a_settings, CMibRequest& a_request);
