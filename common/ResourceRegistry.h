// What a program's registry of resource numbers is checked with, at compile
// time: the numbers of one kind (dialogs, the controls of one dialog,
// strings, bitmaps, icons, accelerator tables) are all different, and a
// kind's numbers keep to its range. Each program lists what it takes in
// res/resource_ids.h; a clash there is a build error.
#pragma once

#include <cstddef>

namespace resources {

struct CRange {
    int nFirst;
    int nLast;
};

template <std::size_t N>
constexpr bool Distinct(const int (&a_an)[N])
{
    for (std::size_t i = 0; i < N; ++i)
        for (std::size_t j = i + 1; j < N; ++j)
            if (a_an[i] == a_an[j])
                return false;
    return true;
}

template <std::size_t N>
constexpr bool Within(const int (&a_an)[N], CRange a_range)
{
    for (int n : a_an)
        if (n < a_range.nFirst || n > a_range.nLast)
            return false;
    return true;
}

constexpr bool SameText(const wchar_t* a_psz, const wchar_t* a_pszOther)
{
    for (; *a_psz && *a_psz == *a_pszOther; ++a_psz, ++a_pszOther) {
    }
    return *a_psz == *a_pszOther;
}

template <std::size_t N>
constexpr bool DistinctTexts(const wchar_t* const (&a_apsz)[N])
{
    for (std::size_t i = 0; i < N; ++i)
        for (std::size_t j = i + 1; j < N; ++j)
            if (SameText(a_apsz[i], a_apsz[j]))
                return false;
    return true;
}

// Controls without an identifier of their own (labels, frames).
inline constexpr int kNoId = -1;
// The buttons every dialog may have.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;

} // namespace resources
