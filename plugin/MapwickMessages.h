// Mapwick's registered window messages: the names, and the ids the window
// system gives them, registered once at program start.
#pragma once

#include <windows.h>

#include <cstdint>

#include "MapwickMessageNames.h"
#include "MapwickParams.h"

// The ids; 0 until registered.
extern UINT g_nMsgRequestPollingData;
extern UINT g_nMsgRequestSearchData;
extern UINT g_nMsgFindOrvanSymbol;
extern UINT g_nMsgResetOrvanSymbol;
extern UINT g_nMsgFinishSearchSymbol;
extern UINT g_nMsgRequestWriteAlertMessage;
extern UINT g_nMsgCancelSearch;
extern UINT g_nMsgContinueWork;

// False when the window system refuses a name.
bool RegisterMapwickMessages();
