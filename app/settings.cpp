/*
 * Reads and writes single entries of the settings file through the Win32 private-profile calls,
 * naming the file by its path on each call, and reads integers by the TsnParseProfileInt rule. The
 * integer and on/off forms are built on the text ones.
 */
#include "settings.h"

#include <climits>
#include <vector>

#include <tessane/platform.h>

namespace tessane {

std::optional<long long> ParseSettingInt(const std::string& value) {
    int64_t number = 0;
    if (!TsnParseProfileInt(value.c_str(), &number))
        return std::nullopt;
    return number;
}

int CSettingsFile::ReadInt(const SettingKey& setting) const {
    // Out-of-range numbers are clamped rather than wrapped: "0x100000000" parses to 4294967296 and
    // reads as INT_MAX, so an on/off key stays on.
    const std::optional<long long> number = ParseSettingInt(ReadString(setting));
    if (!number)
        return setting.defaultValue;
    // Only zero against non-zero matters for the on/off keys; keep the sign.
    if (*number > INT_MAX)
        return INT_MAX;
    if (*number < INT_MIN)
        return INT_MIN;
    return static_cast<int>(*number);
}

std::string CSettingsFile::ReadString(const SettingKey& setting) const {
    std::vector<char> buffer(1024);
    const DWORD n = GetPrivateProfileStringA(setting.section, setting.key, "", buffer.data(),
                                             static_cast<DWORD>(buffer.size()), path_.c_str());
    // Values longer than 1023 characters come back cut to fit; the bound keeps the length inside
    // the buffer even when the returned count reaches its size.
    return std::string(buffer.data(), n < buffer.size() ? n : buffer.size() - 1);
}

void CSettingsFile::WriteInt(const SettingKey& setting, int value) const {
    WriteString(setting, std::to_string(value));
}

void CSettingsFile::WriteString(const SettingKey& setting, const std::string& value) const {
    WritePrivateProfileStringA(setting.section, setting.key, value.c_str(), path_.c_str());
}

} // namespace tessane
