#include "VigiloSettings.h"

void ApplyVigiloSettings(const CVigiloOptions& a_settings, CMibRequest& a_request)
{
    a_request.SetAccessMode(a_settings.nAccessMode);
    a_request.SetCommunity(a_settings.strCommunity);
    // The gateway speaks SNMPv1 only: through it the community is used.
    if (a_settings.bV3 && a_settings.nAccessMode != accessGateway)
        a_request.SetUsm(a_settings.usm);
    else
        a_request.ClearUsm();
    SetRequestAddress(a_request, a_settings.strAddress);
}
