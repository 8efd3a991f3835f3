/*
 * Holds the ids the window system gives Vigilo's message names; a name registers to the same id in
 * every process.
 */
#include "VigiloMessages.h"

UINT g_nMsgFinishMibAccess = 0;
UINT g_nMsgFinishMibAccessSheet = 0;
UINT g_nMsgFindAlert = 0;
UINT g_nMsgCloseDlg = 0;

bool RegisterVigiloMessages()
{
    g_nMsgFinishMibAccess = ::RegisterWindowMessageW(kMsgNameFinishMibAccess);
    g_nMsgFindAlert = ::RegisterWindowMessageW(kMsgNameFindAlert);
    g_nMsgCloseDlg = ::RegisterWindowMessageW(kMsgNameCloseDlg);
    return g_nMsgFinishMibAccess && g_nMsgFindAlert && g_nMsgCloseDlg;
}

bool RegisterPrinterSheetMessage()
{
    // Registered apart, so its failure is reported on its own.
    g_nMsgFinishMibAccessSheet = ::RegisterWindowMessageW(kMsgNameFinishMibAccessSheet);
    return g_nMsgFinishMibAccessSheet != 0;
}
