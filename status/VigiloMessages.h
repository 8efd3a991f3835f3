// Vigilo's registered window messages: the names, and the ids the window
// system gives them, stored once at program load in process-wide variables.
#pragma once

#include <windows.h>

#include "VigiloMessageNames.h"

// The ids; 0 until registered.
extern UINT g_nMsgFinishMibAccess;
extern UINT g_nMsgFinishMibAccessSheet;
extern UINT g_nMsgFindAlert;
extern UINT g_nMsgCloseDlg;

// Registers the application's three ("ORVAN:FinishMibAccess",
// "ORVAN:FindAlert", "ORVAN:CloseDlg"), and the printer settings page's one.
// False when the window system refuses a name.
bool RegisterVigiloMessages();
bool RegisterPrinterSheetMessage();
