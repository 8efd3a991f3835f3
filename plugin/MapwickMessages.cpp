/*
 * Registers each of Mapwick's message names with the window system and stores the id it returns in
 * the matching global. Ids stay 0 until this runs, so it must come before any window or thread
 * posts one.
 */
#include "MapwickMessages.h"

UINT g_nMsgRequestPollingData = 0;
UINT g_nMsgRequestSearchData = 0;
UINT g_nMsgFindOrvanSymbol = 0;
UINT g_nMsgResetOrvanSymbol = 0;
UINT g_nMsgFinishSearchSymbol = 0;
UINT g_nMsgRequestWriteAlertMessage = 0;
UINT g_nMsgCancelSearch = 0;
UINT g_nMsgContinueWork = 0;

bool RegisterMapwickMessages()
{
    const struct {
        UINT* pnId;
        const wchar_t* pszName;
    } messages[] = {
        {&g_nMsgRequestPollingData, kMsgNameRequestPollingData},
        {&g_nMsgRequestSearchData, kMsgNameRequestSearchData},
        {&g_nMsgFindOrvanSymbol, kMsgNameFindOrvanSymbol},
        {&g_nMsgResetOrvanSymbol, kMsgNameResetOrvanSymbol},
        {&g_nMsgFinishSearchSymbol, kMsgNameFinishSearchSymbol},
        {&g_nMsgRequestWriteAlertMessage, kMsgNameRequestWriteAlertMessage},
        {&g_nMsgCancelSearch, kMsgNameCancelSearch},
        {&g_nMsgContinueWork, kMsgNameContinueWork},
    };
    for (const auto& message : messages) {
        *message.pnId = ::RegisterWindowMessageW(message.pszName);
        // The first refusal stops the loop: that id and all later ones stay 0, and the caller gets
        // false.
        if (*message.pnId == 0)
            return false;
    }
    return true;
}
