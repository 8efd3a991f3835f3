// The About box: product name, version and copyright, read when it opens
// from the version resource of Mapwick's program file. Modeless, in a
// thread of its own (CThreadDlg), so the map's thread never waits for it.
#pragma once

#include <string>

#include "DlgModaless.h"

class CDlgAbout : public CDlgModaless {
public:
    CDlgAbout();

    // The program file whose version resource is shown, by name: a bare name
    // is looked for next to the running program (whatever the current
    // directory), a name with a folder is taken as it is. Set before the
    // window is made.
    void SetProgramFile(std::wstring a_strName) { m_strProgramFile = std::move(a_strName); }
    // The file SetProgramFile names, as it will be read.
    std::wstring ProgramFilePath() const;

    std::wstring m_strProductLine;  // "name version"
    std::wstring m_strCopyright;    // up to two lines

protected:
    void DoDataExchange(winui::DataExchange& a_dx) override;
    BOOL OnInitDialog() override;

private:
    std::wstring m_strProgramFile = L"Mapwick.exe";
};
