#include "VigiloSettings.h"

void ApplyVigiloSettings(const CVigiloOptions& a_settings, CMibRequest& a_request)
{
    a_request.SetAccessMode(a_settings.nAccessMode);
    a_request.SetCommunity(a_settings.strCommunity);
    SetRequestAddress(a_request, a_settings.strAddress);
}
