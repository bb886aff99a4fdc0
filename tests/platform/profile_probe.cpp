// A stand-in program for the settings tests: it lies in a copied program
// directory with the platform library and the gif plug-in, and uses the
// program's own "tessane.ini" and files the way the editor and the plug-ins do.
//   profile_probe get SECTION KEY        prints the value, or <default>
//   profile_probe set SECTION KEY VALUE  exit status 0 when the write succeeded
//   profile_probe locate NAME            prints the file read for NAME beside the program
//   profile_probe gif 0|1                runs the gif plug-in's settings dialog: prints
//                                        the check box's state as shown, sets it, presses OK
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cpi.h"
#include "tessane/platform.h"

namespace {

constexpr int32_t kRewriteCheckBox = 1000;

std::string ProgramDirectory() {
    char path[4096];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string program(path, length < sizeof path ? length : 0);
    return program.substr(0, program.rfind('/') + 1);
}

std::string SettingsFile() { return ProgramDirectory() + "tessane.ini"; }

int Get(const char* section, const char* key) {
    char value[256];
    GetPrivateProfileStringA(section, key, "<default>", value, sizeof value, SettingsFile().c_str());
    std::printf("%s\n", value);
    return 0;
}

int Set(const char* section, const char* key, const char* value) {
    return WritePrivateProfileStringA(section, key, value, SettingsFile().c_str()) ? 0 : 1;
}

int Locate(const char* name) {
    char path[4096];
    const DWORD length = TsnLocateProgramFile((ProgramDirectory() + name).c_str(), path, sizeof path);
    if (length == 0 || length >= sizeof path)
        return 1;
    std::printf("%s\n", path);
    return 0;
}

void RunDialog(void* context, HWND, const TSN_DLGTEMPLATE*, HWND dialog) {
    const UINT wanted = *static_cast<const UINT*>(context);
    TsnDialogInit(dialog);
    std::printf("%u\n", IsDlgButtonChecked(dialog, kRewriteCheckBox));
    CheckDlgButton(dialog, kRewriteCheckBox, wanted);
    TsnDialogCommand(dialog, IDOK);
}

int Gif(const char* state) {
    UINT wanted = std::strcmp(state, "1") == 0 ? BST_CHECKED : BST_UNCHECKED;
    const TSN_UI_HANDLER handler{&wanted, nullptr, RunDialog};
    TsnSetUiHandler(&handler, nullptr);
    HMODULE gif = LoadLibraryA((ProgramDirectory() + "gif.cpi").c_str());
    if (gif == nullptr)
        return 2;
    auto configure = reinterpret_cast<CPI_ConfigurationDlgFunc>(GetProcAddress(gif, "ConfigurationDlg"));
    const int32_t result = configure ? configure(nullptr, CPI_CONFIG_SETTINGS) : CPI_ERR_PLUGIN;
    FreeLibrary(gif);
    return result == CPI_OK ? 0 : 3;
}

} // namespace

int main(int argc, char* argv[]) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "get" && argc == 4)
        return Get(argv[2], argv[3]);
    if (command == "set" && argc == 5)
        return Set(argv[2], argv[3], argv[4]);
    if (command == "locate" && argc == 3)
        return Locate(argv[2]);
    if (command == "gif" && argc == 3)
        return Gif(argv[2]);
    std::fprintf(stderr, "usage: profile_probe get|set|locate|gif ...\n");
    return 64;
}
