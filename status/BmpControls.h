// The status window's bitmap controls: the traffic-light status lamp, the
// printer picture, a bitmap drawn through a mask, and push buttons that host
// a small face (a lamp or icon and a caption) which moves by one pixel while
// the button is pressed. Each stands in a control of a dialog (a static or a
// button, taken over with SubclassWindow) and draws the program's bitmaps.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "Dialog.h"
#include "Gdi.h"
#include "SubclassedWindow.h"
#include "art.h"

class CBmpSignal : public winui::SubclassedWindow {
public:
    void SetGreen() { Show(IDB_SIGNAL_GREEN); }
    void SetYellow() { Show(IDB_SIGNAL_YELLOW); }
    void SetRed() { Show(IDB_SIGNAL_RED); }
    void SetTools() { Show(IDB_SIGNAL_TOOLS); }
    void SetCable() { Show(IDB_SIGNAL_CABLE); }
    // The dark light, from the next repaint on (none is asked for).
    void Reset();

    UINT GetBitmapId() const { return m_nIdBitmap; }
    // How often the control painted itself (for tests and traces).
    int GetPaintCount() const { return m_nPaints; }

protected:
    bool OnMessage(UINT a_msg, WPARAM a_wParam, LPARAM a_lParam, LRESULT& a_result) override;

private:
    void Show(UINT a_nIdBitmap);

    UINT m_nIdBitmap = IDB_SIGNAL_DARK;
    BOOL m_bLit = TRUE;
    int m_nPaints = 0;
};

class CBmpPicture : public winui::SubclassedWindow {
public:
    // Loads the bitmap and asks for a repaint, unless it is shown already.
    void SetBitmap(UINT a_nIdBitmap);
    UINT GetBitmapId() const { return m_nIdBitmap; }

protected:
    bool OnMessage(UINT a_msg, WPARAM a_wParam, LPARAM a_lParam, LRESULT& a_result) override;

private:
    winui::Bitmap m_bitmap;
    UINT m_nIdBitmap = 0;
    int m_cx = 0;
    int m_cy = 0;
};

class CBmpMask : public winui::SubclassedWindow {
public:
    // Each loads its bitmap and asks for a repaint, unless it is there
    // already. With a mask (white where the image is opaque) the image is
    // drawn without its rectangular background.
    void SetImage(UINT a_nIdBitmap);
    void SetMask(UINT a_nIdBitmap);
    UINT GetImageId() const { return m_nIdImage; }
    UINT GetMaskId() const { return m_nIdMask; }
    int GetPaintCount() const { return m_nPaints; }

protected:
    bool OnMessage(UINT a_msg, WPARAM a_wParam, LPARAM a_lParam, LRESULT& a_result) override;

private:
    void Paint(HDC a_hDC, const RECT& a_rc);

    winui::Bitmap m_image;
    UINT m_nIdImage = 0;
    winui::Bitmap m_mask;
    UINT m_nIdMask = 0;
    int m_nPaints = 0;
};

// The face of a bitmap button: a child dialog on the button. A click on the
// face is the button's.
class CBmpButtonChild : public winui::Dialog {
public:
    explicit CBmpButtonChild(UINT a_nIdTemplate) : Dialog(a_nIdTemplate) {}

    virtual void EnableCaption(bool /*a_bEnable*/) {}
    virtual void SetMaskBitmap(UINT /*a_nIdBitmap*/) {}
    virtual void SetImageBitmap(UINT /*a_nIdBitmap*/) {}
    virtual void SetCaption(UINT /*a_nIdString*/) {}

protected:
    bool OnMessage(UINT a_msg, WPARAM a_wParam, LPARAM a_lParam, LRESULT& a_result) override;
};

class CBmpButton : public winui::SubclassedWindow {
public:
    ~CBmpButton() override;

    // Makes a_pFace from its child template on the button, shown, in the
    // released position. False when the face cannot be made.
    bool CreateFace(UINT a_nIdTemplate, std::unique_ptr<CBmpButtonChild> a_pFace);
    CBmpButtonChild* GetFace() const { return m_pFace.get(); }

    void SetFaceImage(UINT a_nIdBitmap);
    void SetFaceMask(UINT a_nIdBitmap);
    void SetFaceCaption(UINT a_nIdString);

protected:
    bool OnMessage(UINT a_msg, WPARAM a_wParam, LPARAM a_lParam, LRESULT& a_result) override;

private:
    void PlaceFace(bool a_bPressed);

    std::unique_ptr<CBmpButtonChild> m_pFace;
};

// The two faces: a lamp or icon through a mask, and a caption.
class CFaceWithCaption : public CBmpButtonChild {
public:
    CFaceWithCaption(UINT a_nIdTemplate, int a_nIdBitmapCtl, int a_nIdCaptionCtl, UINT a_nIdInitialBitmap,
                     bool a_bCaptionFollowsButton);

    void EnableCaption(bool a_bEnable) override;
    void SetMaskBitmap(UINT a_nIdBitmap) override { m_bmp.SetMask(a_nIdBitmap); }
    void SetImageBitmap(UINT a_nIdBitmap) override { m_bmp.SetImage(a_nIdBitmap); }
    void SetCaption(UINT a_nIdString) override;

    CBmpMask m_bmp;
    std::wstring m_strCaption;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(winui::DataExchange& a_dx) override;

private:
    int m_nIdBitmapCtl;
    int m_nIdCaptionCtl;
    UINT m_nIdInitialBitmap;
    bool m_bCaptionFollowsButton;
};

// The on/off-line button's face (template 154): a green or dark lamp.
class CBtnOnOffLine : public CFaceWithCaption {
public:
    CBtnOnOffLine();
};

// A device button's face (template 166): an icon through its mask.
class CDlgButtonChild : public CFaceWithCaption {
public:
    CDlgButtonChild();
};
