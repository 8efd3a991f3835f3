#include "VigiloSettings.h"

namespace {

CVigiloOptions g_settings;

} // namespace

void SetVigiloSettings(const CVigiloOptions& a_options)
{
    g_settings = a_options;
}

const CVigiloOptions& GetVigiloSettings()
{
    return g_settings;
}

void ApplyVigiloSettings(CMibRequest& a_request)
{
    const CVigiloOptions& settings = GetVigiloSettings();
    a_request.SetAccessMode(settings.nAccessMode);
    a_request.SetCommunity(settings.strCommunity);
    SetRequestAddress(a_request, settings.strAddress);
}
