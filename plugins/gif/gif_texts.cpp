/*
 * Holds two constant sets of the plug-in's texts and settings-dialog layouts, one Japanese and one
 * English, and picks one by language id. Each text set points at its own dialog template, which
 * points at its own item array, so one language's texts and layout never mix with the other's. All
 * of it has static storage, so the returned reference stays valid for the plug-in's life.
 */
#include "gif_texts.h"

#include <cstdint>

#include "option_dialog.h"

namespace {

// Takes the count from the array's own length, so the template's item count follows any added or
// removed item; here it gives 4.
template <size_t N>
constexpr int32_t Count(const TSN_DLGITEM (&)[N]) {
    return static_cast<int32_t>(N);
}

const TSN_DLGITEM kOptionItemsJapanese[] = {
    {kRewrite87aCheckBox, TSN_DLG_CHECKBOX, "GIF87aヘッダをGIF89aに書き換える", 10, 7, 121, 10},
    {-1, TSN_DLG_STATIC, "このチェックを外すと、GIF87aファイルの場合にコメントを保存出来なくなります。", 10, 26,
     150, 22},
    {IDOK, TSN_DLG_DEFPUSHBUTTON, "OK", 20, 54, 50, 14},
    {IDCANCEL, TSN_DLG_PUSHBUTTON, "ｷｬﾝｾﾙ", 100, 54, 50, 14},
};

// English words run longer: the check box and the note take the dialog's
// whole width.
const TSN_DLGITEM kOptionItemsEnglish[] = {
    {kRewrite87aCheckBox, TSN_DLG_CHECKBOX, "Rewrite GIF87a headers as GIF89a", 10, 7, 150, 10},
    {-1, TSN_DLG_STATIC, "When this is unchecked, comments cannot be saved in GIF87a files.", 10, 24, 150, 24},
    {IDOK, TSN_DLG_DEFPUSHBUTTON, "OK", 20, 54, 50, 14},
    {IDCANCEL, TSN_DLG_PUSHBUTTON, "Cancel", 100, 54, 50, 14},
};

const TSN_DLGTEMPLATE kOptionDialogJapanese = {
    "GIF Option", 170, 75, "ＭＳ Ｐゴシック", 9, Count(kOptionItemsJapanese), kOptionItemsJapanese,
};

const TSN_DLGTEMPLATE kOptionDialogEnglish = {
    "GIF Option", 170, 75, "MS Shell Dlg", 8, Count(kOptionItemsEnglish), kOptionItemsEnglish,
};

const TGifTexts kJapanese = {
    "警告",
    "GIF87aファイルには、コメントを保存出来ません。\n"
    "保存するには、設定でヘッダの書き換えを許可して下さい。",
    "設定を保存出来ませんでした。\n",
    &kOptionDialogJapanese,
};

const TGifTexts kEnglish = {
    "Warning",
    "Comments cannot be saved in GIF87a files.\n"
    "To save one, allow the header to be rewritten in the settings.",
    "The setting could not be saved.\n",
    &kOptionDialogEnglish,
};

} // namespace

const TGifTexts& GifTextsFor(LANGID language) {
    // Only the primary language is compared: every English sublanguage gets English, and every
    // other id gets Japanese.
    return PRIMARYLANGID(language) == LANG_ENGLISH ? kEnglish : kJapanese;
}
