/*
 * Reads the tool's save defaults from section Option of tessane.ini beside the program, parsing
 * each key as a number with its own fallback.
 */
#include "cli_settings.h"

#include "tessane/platform.h"

namespace tessane::cli {

namespace {

long long ReadNumber(const char* key, long long fallback, const std::string& iniPath) {
    char buffer[256] = {};
    GetPrivateProfileStringA("Option", key, "", buffer, sizeof buffer, iniPath.c_str());
    int64_t number = 0;
    // The value counts only when TsnParseProfileInt accepts the text; otherwise the key's fallback
    // is used.
    return TsnParseProfileInt(buffer, &number) ? number : fallback;
}

} // namespace

std::string ProgramDirectory() {
    char path[4096] = {};
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    // A name that filled the whole buffer may be cut short, so it is dropped and the directory
    // becomes "./".
    std::string program(path, length < sizeof path ? length : 0);
    size_t slash = program.rfind('/');
    return slash == std::string::npos ? "./" : program.substr(0, slash + 1);
}

SaveDefaults ReadSaveDefaults() {
    const std::string iniPath = ProgramDirectory() + "tessane.ini";
    SaveDefaults defaults;
    defaults.backup = ReadNumber("Backup", 1, iniPath) != 0;
    defaults.byContent = ReadNumber("NotExt", 0, iniPath) != 0;
    defaults.keepTime = ReadNumber("KeepTime", 0, iniPath) != 0;
    const long long encoding = ReadNumber("Encoding", 0, iniPath);
    // Only 1 and 2 are known choices; any other number, such as 3 or -1, means automatic.
    defaults.encodingChoice = encoding == 1 || encoding == 2 ? static_cast<int>(encoding) : 0;
    return defaults;
}

} // namespace tessane::cli
