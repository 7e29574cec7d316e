#include "platform/inet/Inet.h"

#include "platform/settings/Settings.h"

namespace {

long ReadSeconds(std::string_view key, long fallback)
{
    const int64_t value = GetSettingNumber(key, fallback);
    // A negative or absurd value is a typing error; keep the default rather than no limit.
    if (value < 0 || value > 86400)
        return fallback;
    return static_cast<long>(value);
}

} // namespace

CInetPolicy GetInetPolicyFromSettings()
{
    CInetPolicy policy;
    policy.connectTimeoutSeconds = ReadSeconds("connect_timeout", policy.connectTimeoutSeconds);
    policy.transferTimeoutSeconds = ReadSeconds("transfer_timeout", policy.transferTimeoutSeconds);
    policy.lowSpeedSeconds = ReadSeconds("low_speed_timeout", policy.lowSpeedSeconds);
    policy.caBundle = GetSetting("ca_bundle");
    return policy;
}
