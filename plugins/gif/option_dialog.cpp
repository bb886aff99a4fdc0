#include "option_dialog.h"

#include <string>

#include "gif_settings.h"
#include "gif_texts.h"

namespace {
// A setting the user confirmed but that did not reach the file is not dropped
// silently: the user is told, and the dialog still closes.
void SaveSettingOrWarn(HWND dialog, bool allowRewrite) {
    if (Save87aSetting(allowRewrite))
        return;
    const TGifTexts& texts = GifTexts();
    std::string text = texts.settingNotSaved + SettingsFilePath();
    MessageBoxA(dialog, text.c_str(), texts.warningCaption, MB_OK | MB_ICONEXCLAMATION);
}

// Windows passes the control id in the low word of wParam.
int32_t CommandId(uintptr_t wParam) {
    return static_cast<int32_t>(wParam & 0xFFFFu);
}
} // namespace

intptr_t OptionDlgProc(HWND dialog, UINT message, uintptr_t wParam, intptr_t /*lParam*/) {
    if (message == WM_INITDIALOG) {
        if (Load87aSetting())
            CheckDlgButton(dialog, kRewrite87aCheckBox, BST_CHECKED);
        return TRUE;
    }
    if (message != WM_COMMAND)
        return FALSE;
    switch (CommandId(wParam)) {
    case IDOK:
        SaveSettingOrWarn(dialog, IsDlgButtonChecked(dialog, kRewrite87aCheckBox) == BST_CHECKED);
        EndDialog(dialog, IDOK);
        return TRUE;
    case IDCANCEL:
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    default:
        return FALSE;
    }
}
