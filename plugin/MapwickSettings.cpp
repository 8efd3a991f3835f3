/*
 * Turns raw stored registry numbers into the settings' ranges. The interval is clamped to 1..60
 * minutes, so 0 reads as 1 and 90 as 60; parallel reads are clamped to 1..1024.
 */
#include "MapwickSettings.h"

int CMapwickSettings::PollingTimeFromStored(std::uint32_t a_dw)
{
    if (a_dw == 0)
        return kMinPollingTime;
    if (a_dw > static_cast<std::uint32_t>(kMaxPollingTime))
        return kMaxPollingTime;
    return static_cast<int>(a_dw);
}

int CMapwickSettings::PollParallelFromStored(std::uint32_t a_dw)
{
    if (a_dw == 0)
        return 1;
    if (a_dw > static_cast<std::uint32_t>(kMaxPollParallel))
        return kMaxPollParallel;
    return static_cast<int>(a_dw);
}
