/*
 * Converts between time_t and the two packed MS-DOS fields in local time. The date holds the years
 * since 1980 in bits 9 to 15, the month in bits 5 to 8 and the day in bits 0 to 4. The time holds
 * the hour in bits 11 to 15, the minute in bits 5 to 10 and half the seconds in bits 0 to 4, so 31
 * seconds is stored as 15 and read back as 30.
 */
#include "platform/zip/ZipFormat.h"

CDosDateTime ToDosDateTime(time_t time)
{
    struct tm local {};
    // Times that localtime_r cannot convert, or that fall before 1980, become 1980-01-01 at
    // midnight (month 1, day 1). Years after 2107, the largest value the 7-bit field holds, are
    // clamped to 2107.
    if (!localtime_r(&time, &local) || local.tm_year < 80)
        return CDosDateTime{0, static_cast<uint16_t>((1 << 5) | 1)};
    if (local.tm_year > 80 + 127)
        local.tm_year = 80 + 127;
    CDosDateTime value;
    value.time = static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
    value.date = static_cast<uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    return value;
}

time_t FromDosDateTime(CDosDateTime value)
{
    struct tm local {};
    local.tm_year = ((value.date >> 9) & 0x7f) + 80;
    local.tm_mon = ((value.date >> 5) & 0x0f) - 1;
    local.tm_mday = value.date & 0x1f;
    local.tm_hour = (value.time >> 11) & 0x1f;
    local.tm_min = (value.time >> 5) & 0x3f;
    local.tm_sec = (value.time & 0x1f) * 2;
    // With -1, mktime decides for itself whether summer time applies on that date.
    local.tm_isdst = -1;
    return mktime(&local);
}
