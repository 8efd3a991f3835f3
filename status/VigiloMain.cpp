// Vigilo.exe: the status window of one printer.
//   Vigilo [/G] [/C community] [/H index] [/AD] address
#include <windows.h>

#include "DlgModaless.h"
#include "VigiloApp.h"
#include "VigiloMessages.h"
#include "accelerators.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR a_pszCmdLine, int)
{
    // The windows of every thread know these messages from the start.
    if (!RegisterVigiloMessages() || !RegisterPrinterSheetMessage())
        return 1;
    CDlgModaless::SetAccelerators(IDR_ACCEL_MODALESS);
    CVigiloApp app(a_pszCmdLine ? a_pszCmdLine : L"");
    return app.Main();
}
