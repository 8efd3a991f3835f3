// libFuzzer target for the map platform's store file, which a person may
// edit by hand. Beyond not crashing: a map read is written and read back as
// the same map, and its text is then stable; a refused text leaves the
// store empty with an error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "MapStore.h"

namespace {

void Check(bool a_b)
{
    if (!a_b)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* a_pb, std::size_t a_n)
{
    const std::string text(reinterpret_cast<const char*>(a_pb), a_n);
    ovw::CMapStore map;
    std::string strError;
    if (!ovw::CMapStore::Parse(text, map, strError)) {
        Check(!strError.empty() && map == ovw::CMapStore());
        return 0;
    }
    const std::string once = map.Format();
    ovw::CMapStore again;
    Check(ovw::CMapStore::Parse(once, again, strError));
    Check(again == map);
    Check(again.Format() == once);
    (void)map.Dump();
    return 0;
}
