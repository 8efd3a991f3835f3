/*
 * Drives one CMibRequest whose value list is reused for every read: each step clears Values, puts
 * in what to ask for, loads, and reads the answers from the same list. LoadAlerts chains
 * ReadAlertTable and CompleteAlerts. FileNotificationAlerts only files variables already received
 * and sends nothing.
 */
#include "AlertLoader.h"

#include "MibRequest.h"
#include "ObjectId.h"

bool ReadAlertTable(CMibRequest& a_request, std::int32_t a_nDeviceIndex, AlertRules a_rules,
                    CAlertTable& a_table)
{
    a_table.RemoveAll();
    a_request.Values().clear();
    a_request.Values().emplace_back(CObjectId(kOidAlertTable));
    a_request.LoadEntry();
    if (a_request.GetErrorFlag()) {
        // Rows read before the error are not filed: the table holds just the no-answer alert,
        // under index 1 with Vigilo rules and 0 otherwise.
        a_table.Set(NoAnswerAlertIndex(a_rules), CPrinterAlert::NoAnswer());
        return false;
    }
    for (const CMibValue& value : a_request.Values())
        a_table.FileRow(value, a_nDeviceIndex);
    return true;
}

bool LoadComponentName(CMibRequest& a_request, CPrinterAlert& a_alert)
{
    CObjectId oid = ComponentNameOid(a_alert);
    if (oid.IsEmpty())
        return false;
    a_request.Values().clear();
    a_request.Values().emplace_back(oid);
    std::string name;
    // A Load result of zero or less counts as failure, and the alert's name is left as it was.
    if (a_request.Load() <= 0 || a_request.Values().empty() || !a_request.Values().front().GetText(name))
        return false;
    a_alert.m_strComponentName = name;
    return true;
}

void CompleteAlerts(CMibRequest& a_request, AlertRules a_rules, const IStringTable& a_strings,
                    CAlertTable& a_table)
{
    for (auto& [dwIndex, alert] : a_table.Alerts())
        LoadComponentName(a_request, alert);
    a_table.ComputeMessages(a_rules, a_strings);
}

void FileNotificationAlerts(const CMibValueList& a_values, CNotificationAlerts& a_alerts)
{
    a_alerts.clear();
    for (const CMibValue& value : a_values) {
        const CObjectId& oid = value.GetIdentifier();
        const std::size_t n = oid.GetCount();
        if (n < 2)
            continue;
        // A variable ending in .2.7 fills the entry {2, 7} with device index 2.
        const auto nDevice = static_cast<std::int32_t>(oid[n - 2]);
        CPrinterAlert& alert = a_alerts[{nDevice, oid[n - 1]}];
        alert.m_nDeviceIndex = nDevice;
        FileAlertColumn(value, alert);
    }
}

bool LoadAlerts(CMibRequest& a_request, std::int32_t a_nDeviceIndex, AlertRules a_rules,
                const IStringTable& a_strings, CAlertTable& a_table)
{
    bool bAnswered = ReadAlertTable(a_request, a_nDeviceIndex, a_rules, a_table);
    // Runs even after a failed walk, so the no-answer alert still gets its text; its group 1 has
    // no name identifier, so no get is sent.
    CompleteAlerts(a_request, a_rules, a_strings, a_table);
    return bAnswered;
}
