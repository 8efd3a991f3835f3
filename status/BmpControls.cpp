/*
 * Bitmap controls for the status window: a signal lamp, a plain picture, a masked image, and a
 * button whose face is a child dialog holding a masked image and a caption. Each control loads its
 * bitmap from the resource module by id and skips the work when the id is unchanged. On WM_PAINT
 * it stretches the bitmap over its client area. CBmpButton owns its face, shifts it one pixel
 * while pressed and passes its enabled state to it. The face sends left clicks back to the button,
 * so the button's own press handling runs.
 */
#include "BmpControls.h"

#include "Application.h"
#include "button_faces.h"

namespace {

// Flags 0 and a size of 0 by 0 load the bitmap at its own size; an unknown id gives a null handle,
// which callers test.
winui::Bitmap LoadBitmapResource(UINT a_nId)
{
    return winui::Bitmap(
        static_cast<HBITMAP>(::LoadImageW(winui::ResourceModule(), MAKEINTRESOURCEW(a_nId), IMAGE_BITMAP, 0, 0, 0)));
}

SIZE BitmapSize(HBITMAP a_hBitmap)
{
    BITMAP bm{};
    // A null handle or a failed GetObjectW gives 0 by 0, which StretchWhole treats as nothing to
    // draw.
    if (!a_hBitmap || !::GetObjectW(a_hBitmap, sizeof bm, &bm))
        return SIZE{0, 0};
    return SIZE{bm.bmWidth, bm.bmHeight};
}

// The whole bitmap stretched over the whole rectangle, with a raster
// operation.
void StretchWhole(HDC a_hDest, const RECT& a_rc, HBITMAP a_hBitmap, DWORD a_dwRop)
{
    const SIZE size = BitmapSize(a_hBitmap);
    winui::MemoryDC mem(a_hDest);
    if (!mem || size.cx <= 0)
        return;
    // Declared after mem, so the bitmap is deselected before the memory DC is destroyed.
    winui::SelectObjectGuard select(mem.get(), a_hBitmap);
    ::StretchBlt(a_hDest, a_rc.left, a_rc.top, a_rc.right - a_rc.left, a_rc.bottom - a_rc.top, mem.get(), 0, 0,
                 size.cx, size.cy, a_dwRop);
}

// Repaint without erasing: the bitmap covers the whole control.
void Repaint(HWND a_hWnd)
{
    if (a_hWnd)
        ::InvalidateRect(a_hWnd, nullptr, FALSE);
}

} // namespace

// CBmpSignal

void CBmpSignal::Show(UINT a_nIdBitmap)
{
    // Showing the same id again neither relights the signal nor repaints it.
    if (m_nIdBitmap == a_nIdBitmap)
        return;
    m_bLit = TRUE;
    m_nIdBitmap = a_nIdBitmap;
    Repaint(m_hWnd);
}

void CBmpSignal::Reset()
{
    // Returns the signal to the dark bitmap without invalidating the control; the change appears
    // at its next paint.
    if (m_nIdBitmap == IDB_SIGNAL_DARK)
        return;
    m_bLit = TRUE;
    m_nIdBitmap = IDB_SIGNAL_DARK;
}

bool CBmpSignal::OnMessage(UINT a_msg, WPARAM, LPARAM, LRESULT& a_result)
{
    // Claiming the erase keeps the background from flashing under a bitmap that covers the whole
    // control.
    if (a_msg == WM_ERASEBKGND) {
        a_result = TRUE;
        return true;
    }
    if (a_msg != WM_PAINT)
        return false;
    winui::PaintDC dc(m_hWnd);
    RECT rc{};
    ::GetClientRect(m_hWnd, &rc);
    // The bitmap is loaded on each paint and released at the end of the scope; while unlit the
    // dark bitmap shows whatever id was set.
    winui::Bitmap bitmap = LoadBitmapResource(m_bLit ? m_nIdBitmap : IDB_SIGNAL_DARK);
    if (dc && bitmap)
        StretchWhole(dc.get(), rc, bitmap.get(), SRCCOPY);
    ++m_nPaints;
    a_result = 0;
    return true;
}

// CBmpPicture

void CBmpPicture::SetBitmap(UINT a_nIdBitmap)
{
    if (m_nIdBitmap == a_nIdBitmap)
        return;
    // Unlike the signal, the picture loads once per id and keeps the bitmap, caching its size in
    // m_cx and m_cy.
    m_bitmap = LoadBitmapResource(a_nIdBitmap);
    m_nIdBitmap = a_nIdBitmap;
    const SIZE size = BitmapSize(m_bitmap.get());
    m_cx = size.cx;
    m_cy = size.cy;
    Repaint(m_hWnd);
}

bool CBmpPicture::OnMessage(UINT a_msg, WPARAM, LPARAM, LRESULT& a_result)
{
    if (a_msg != WM_PAINT)
        return false;
    winui::PaintDC dc(m_hWnd);
    RECT rc{};
    ::GetClientRect(m_hWnd, &rc);
    if (dc && m_bitmap)
        StretchWhole(dc.get(), rc, m_bitmap.get(), SRCCOPY);
    a_result = 0;
    return true;
}

// CBmpMask

void CBmpMask::SetImage(UINT a_nIdBitmap)
{
    if (m_nIdImage == a_nIdBitmap)
        return;
    m_image = LoadBitmapResource(a_nIdBitmap);
    m_nIdImage = a_nIdBitmap;
    Repaint(m_hWnd);
}

void CBmpMask::SetMask(UINT a_nIdBitmap)
{
    if (m_nIdMask == a_nIdBitmap)
        return;
    m_mask = LoadBitmapResource(a_nIdBitmap);
    m_nIdMask = a_nIdBitmap;
    Repaint(m_hWnd);
}

void CBmpMask::Paint(HDC a_hDC, const RECT& a_rc)
{
    if (!m_image)
        return;
    // Without a mask the image is drawn opaque.
    if (!m_mask) {
        StretchWhole(a_hDC, a_rc, m_image.get(), SRCCOPY);
        return;
    }
    // The mask's size is used for the image's blits as well, so image and mask are expected to
    // have the same size.
    const SIZE size = BitmapSize(m_mask.get());
    winui::MemoryDC maskDC(a_hDC);
    winui::MemoryDC imageDC(a_hDC);
    if (!maskDC || !imageDC)
        return;
    {
        // Scoped so the mask is deselected before StretchWhole selects it into its own DC, since a
        // bitmap can be selected into only one DC at a time.
        winui::SelectObjectGuard selectMask(maskDC.get(), m_mask.get());
        // (1) The inverted mask is black where the icon is...
        ::BitBlt(maskDC.get(), 0, 0, size.cx, size.cy, nullptr, 0, 0, DSTINVERT);
    }
    // (2) ...so AND makes the icon's area black and keeps the background.
    StretchWhole(a_hDC, a_rc, m_mask.get(), SRCAND);
    {
        winui::SelectObjectGuard selectMask(maskDC.get(), m_mask.get());
        // (3) The mask as it was, (4) the image black outside the icon...
        ::BitBlt(maskDC.get(), 0, 0, size.cx, size.cy, nullptr, 0, 0, DSTINVERT);
        // This changes m_image itself, making its pixels black outside the icon; ANDing again on
        // later paints gives the same pixels.
        winui::SelectObjectGuard selectImage(imageDC.get(), m_image.get());
        ::BitBlt(imageDC.get(), 0, 0, size.cx, size.cy, maskDC.get(), 0, 0, SRCAND);
    }
    // (5) ...so OR puts the icon into the black hole and nothing else.
    StretchWhole(a_hDC, a_rc, m_image.get(), SRCPAINT);
}

bool CBmpMask::OnMessage(UINT a_msg, WPARAM, LPARAM, LRESULT& a_result)
{
    if (a_msg != WM_PAINT)
        return false;
    winui::PaintDC dc(m_hWnd);
    RECT rc{};
    ::GetClientRect(m_hWnd, &rc);
    if (dc)
        Paint(dc.get(), rc);
    ++m_nPaints;
    a_result = 0;
    return true;
}

// CBmpButtonChild

bool CBmpButtonChild::OnMessage(UINT a_msg, WPARAM a_wParam, LPARAM, LRESULT& a_result)
{
    // Only left-button presses and releases are forwarded; every other message gets the face's
    // default handling.
    if (a_msg != WM_LBUTTONDOWN && a_msg != WM_LBUTTONUP)
        return false;
    // Anywhere on the face is the button's top left corner.
    ::SendMessageW(::GetParent(m_hWnd), a_msg, a_wParam, 0);
    a_result = 0;
    return true;
}

// CBmpButton

CBmpButton::~CBmpButton()
{
    // The face is a child window and is destroyed explicitly before the unique_ptr deletes its
    // object.
    if (m_pFace)
        m_pFace->DestroyWindow();
}

bool CBmpButton::CreateFace(UINT a_nIdTemplate, std::unique_ptr<CBmpButtonChild> a_pFace)
{
    // The face is created as a child of the button's window, so that window must exist first; on
    // failure m_pFace keeps its old value.
    if (!m_hWnd || !a_pFace || !a_pFace->Create(a_nIdTemplate, m_hWnd))
        return false;
    m_pFace = std::move(a_pFace);
    m_pFace->ShowWindow(SW_SHOW);
    // The face starts unpressed, and its caption matches the button's current enabled state.
    PlaceFace(false);
    m_pFace->EnableCaption(::IsWindowEnabled(m_hWnd) != FALSE);
    return true;
}

void CBmpButton::PlaceFace(bool a_bPressed)
{
    if (!m_pFace || !m_pFace->GetSafeHwnd())
        return;
    RECT rc{};
    ::GetClientRect(m_hWnd, &rc);
    // Insets of 4 on the left, right and bottom and 2 at the top: a 100 by 30 client gives a 92 by
    // 24 face at (4, 2), or at (5, 3) while pressed.
    rc.left += 4;
    rc.right -= 4;
    rc.top += 2;
    rc.bottom -= 4;
    if (a_bPressed)
        ::OffsetRect(&rc, 1, 1);
    ::SetWindowPos(m_pFace->GetSafeHwnd(), nullptr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    ::RedrawWindow(m_pFace->GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

void CBmpButton::SetFaceImage(UINT a_nIdBitmap)
{
    if (m_pFace)
        m_pFace->SetImageBitmap(a_nIdBitmap);
}

void CBmpButton::SetFaceMask(UINT a_nIdBitmap)
{
    if (m_pFace)
        m_pFace->SetMaskBitmap(a_nIdBitmap);
}

void CBmpButton::SetFaceCaption(UINT a_nIdString)
{
    if (m_pFace)
        m_pFace->SetCaption(a_nIdString);
}

bool CBmpButton::OnMessage(UINT a_msg, WPARAM a_wParam, LPARAM a_lParam, LRESULT& a_result)
{
    switch (a_msg) {
    case WM_LBUTTONDOWN:
        // Default runs first so the button's own handling happens before the face moves.
        a_result = Default(a_msg, a_wParam, a_lParam);
        PlaceFace(true);
        return true;
    case WM_LBUTTONUP:
        a_result = Default(a_msg, a_wParam, a_lParam);
        PlaceFace(false);
        return true;
    case WM_MOUSEMOVE:
        a_result = Default(a_msg, a_wParam, a_lParam);
        // While dragging with the button held, the face looks pressed only while the pointer is
        // over the button; the short casts make positions left of or above it negative.
        if (a_wParam & MK_LBUTTON) {
            RECT rc{};
            ::GetClientRect(m_hWnd, &rc);
            const POINT pt{static_cast<short>(LOWORD(a_lParam)), static_cast<short>(HIWORD(a_lParam))};
            PlaceFace(::PtInRect(&rc, pt) != FALSE);
        }
        return true;
    case WM_ENABLE:
        a_result = Default(a_msg, a_wParam, a_lParam);
        if (m_pFace)
            m_pFace->EnableCaption(a_wParam != FALSE);
        return true;
    default:
        return false;
    }
}

// The faces

CFaceWithCaption::CFaceWithCaption(UINT a_nIdTemplate, int a_nIdBitmapCtl, int a_nIdCaptionCtl,
                                   UINT a_nIdInitialBitmap, bool a_bCaptionFollowsButton)
    : CBmpButtonChild(a_nIdTemplate), m_nIdBitmapCtl(a_nIdBitmapCtl), m_nIdCaptionCtl(a_nIdCaptionCtl),
      m_nIdInitialBitmap(a_nIdInitialBitmap), m_bCaptionFollowsButton(a_bCaptionFollowsButton)
{
}

void CFaceWithCaption::DoDataExchange(winui::DataExchange& a_dx)
{
    // Only the caption text is exchanged; the bitmap control is subclassed instead.
    a_dx.Text(m_nIdCaptionCtl, m_strCaption);
}

BOOL CFaceWithCaption::OnInitDialog()
{
    CBmpButtonChild::OnInitDialog();
    // Hooks the template's bitmap control to m_bmp so that it paints the masked image.
    m_bmp.SubclassWindow(GetDlgItem(m_nIdBitmapCtl));
    m_bmp.SetImage(m_nIdInitialBitmap);
    return TRUE;
}

void CFaceWithCaption::EnableCaption(bool a_bEnable)
{
    // Only the on/off-line face greys its caption with the button.
    if (m_bCaptionFollowsButton)
        if (HWND hCaption = GetDlgItem(m_nIdCaptionCtl))
            ::EnableWindow(hCaption, a_bEnable);
}

void CFaceWithCaption::SetCaption(UINT a_nIdString)
{
    m_strCaption = winui::LoadResString(a_nIdString);
    // false copies m_strCaption into the caption control.
    UpdateData(false);
}

// The on/off-line face starts with the green lamp and greys its caption along with the button.
CBtnOnOffLine::CBtnOnOffLine()
    : CFaceWithCaption(IDD_BTN_ONOFFLINE, IDC_ONOFF_LAMP, IDC_ONOFF_CAPTION, IDB_LAMP_GREEN, true)
{
}

// The generic face starts with the cartridge icon and leaves its caption enabled.
CDlgButtonChild::CDlgButtonChild()
    : CFaceWithCaption(IDD_DLG_BUTTON_CHILD, IDC_BUTTON_ICON, IDC_BUTTON_CAPTION, IDB_BUTTON_CARTRIDGE, false)
{
}
