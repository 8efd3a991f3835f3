// Vigilo's pictures, drawn by tools/art/make-vigilo-art.py: every bitmap and
// icon the status window names is in the resources, with its size.
#include <windows.h>

#include <gtest/gtest.h>

#include "Gdi.h"

namespace {

// Each bitmap is loaded from this program's resources at its own size (0, 0 asks for no scaling).
// Its width and height must match the table. Each icon must load at 32 by 32.
TEST(VigiloArt, EveryPictureLoadsWithItsSize)
{
    struct Picture {
        UINT id;
        int cx, cy;
    } pictures[] = {
        {151, 30, 80}, {152, 30, 80}, {153, 30, 80}, {154, 30, 80}, {178, 30, 80}, {179, 30, 80},
        {155, 10, 10}, {156, 10, 10},
        {164, 16, 16}, {174, 16, 16}, {171, 16, 16}, {176, 16, 16}, {175, 16, 16}, {173, 16, 16},
        {172, 16, 16}, {177, 16, 16},
        {130, 102, 102}, {133, 102, 102}, {135, 102, 102}, {136, 102, 102},
        {180, 34, 34}, {137, 34, 34}, {138, 34, 34}, {139, 34, 34}, {140, 34, 34}, {141, 34, 34}, {142, 34, 34},
    };
    // SCOPED_TRACE adds the resource id to every failure inside this loop.
    for (const Picture& p : pictures) {
        SCOPED_TRACE(p.id);
        winui::Bitmap bitmap(static_cast<HBITMAP>(
            ::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(p.id), IMAGE_BITMAP, 0, 0, 0)));
        // ASSERT, so that a missing bitmap stops this case before GetObjectW reads it.
        ASSERT_TRUE(bitmap);
        BITMAP bm{};
        ASSERT_TRUE(::GetObjectW(bitmap.get(), sizeof bm, &bm));
        EXPECT_EQ(bm.bmWidth, p.cx);
        EXPECT_EQ(bm.bmHeight, p.cy);
    }
    // Icons are destroyed right after loading, because only whether they load is checked.
    for (UINT id : {165u, 167u, 168u, 169u}) {
        HICON hIcon = static_cast<HICON>(
            ::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_ICON, 32, 32, 0));
        EXPECT_TRUE(hIcon) << id;
        if (hIcon)
            ::DestroyIcon(hIcon);
    }
}

// A device icon's mask is white exactly where the icon is drawn: outside
// it, the icon is black, so the masked drawing leaves the background.
TEST(VigiloArt, DeviceIconsAreBlackOutsideTheirMasks)
{
    // Each device icon is paired with its mask. Both are 16 by 16, so the whole picture is scanned
    // below.
    struct Pair {
        UINT icon, mask;
    } pairs[] = {{164, 174}, {171, 176}, {175, 173}, {172, 177}};
    for (const Pair& p : pairs) {
        SCOPED_TRACE(p.icon);
        winui::Bitmap icon(static_cast<HBITMAP>(
            ::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(p.icon), IMAGE_BITMAP, 0, 0, 0)));
        winui::Bitmap mask(static_cast<HBITMAP>(
            ::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(p.mask), IMAGE_BITMAP, 0, 0, 0)));
        ASSERT_TRUE(icon && mask);
        winui::MemoryDC iconDC(nullptr);
        winui::MemoryDC maskDC(nullptr);
        winui::SelectObjectGuard selectIcon(iconDC.get(), icon.get());
        winui::SelectObjectGuard selectMask(maskDC.get(), mask.get());
        int nOpaque = 0;
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                const COLORREF m = ::GetPixel(maskDC.get(), x, y);
                // A mask may hold only pure black or pure white.
                ASSERT_TRUE(m == RGB(0, 0, 0) || m == RGB(255, 255, 255)) << x << "," << y;
                if (m == RGB(0, 0, 0))
                    EXPECT_EQ(::GetPixel(iconDC.get(), x, y), RGB(0, 0, 0)) << x << "," << y;
                else
                    ++nOpaque;
            }
        }
        // More than 40 of the 256 pixels must be drawn.
        EXPECT_GT(nOpaque, 40);  // an icon, not a dot
    }
}

} // namespace
