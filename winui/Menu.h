// Ownership of a menu made by the program (CreateMenu, CreatePopupMenu):
// destroyed once, with its submenus, when the owner goes. A menu handed to
// the system (set as a window's menu bar, inserted as a submenu) belongs to
// it from then on: Release() once the call that took it succeeded. Not
// copyable, movable.
#pragma once

#include <windows.h>

#include <utility>

namespace winui {

class Menu {
public:
    Menu() = default;
    explicit Menu(HMENU a_h) : m_h(a_h) {}
    ~Menu() { reset(); }
    Menu(const Menu&) = delete;
    Menu& operator=(const Menu&) = delete;
    Menu(Menu&& a_other) noexcept : m_h(std::exchange(a_other.m_h, nullptr)) {}
    Menu& operator=(Menu&& a_other) noexcept
    {
        if (this != &a_other)
            reset(std::exchange(a_other.m_h, nullptr));
        return *this;
    }

    HMENU get() const { return m_h; }
    explicit operator bool() const { return m_h != nullptr; }
    HMENU Release() { return std::exchange(m_h, nullptr); }
    void reset(HMENU a_h = nullptr)
    {
        if (m_h)
            ::DestroyMenu(m_h);
        m_h = a_h;
    }

private:
    HMENU m_h = nullptr;
};

} // namespace winui
