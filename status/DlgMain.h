// The status window's main dialog: one printer's status lamp, picture,
// alerts and details, its panel buttons and the buttons that open the
// device dialogs. The application makes it once; closing it ends the
// program.
#pragma once

#include <windows.h>

#include "BmpControls.h"
#include "DlgModaless.h"
#include "ListCtrlEx.h"

class CDlgMain : public CDlgModaless {
public:
    CDlgMain();

    CBmpButton m_btnPrinter;
    CBmpButton m_btnNetwork;
    CBmpButton m_btnPaper;
    CBmpButton m_btnConsumables;
    CBmpButton m_btnOnOffLine;
    CListCtrlEx m_lstAlerts;
    CBmpSignal m_bmpSignal;
    CBmpPicture m_bmpPicture;
    CListCtrlEx m_lstDetails;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(winui::DataExchange& a_dx) override;

private:
    void SetUpButtons();
};
