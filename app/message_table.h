// The numbered message table: every text the programs show in a message box,
// the file-dialog filters and the author-name dialog. Texts are looked up by
// id from a data file compiled in as a resource.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace tessane {

// The table speaks Japanese, its own language, until a program chooses
// English at start-up. The English table has the same ids; an id it lacks
// gives the Japanese text.
enum class MessageLanguage { Japanese, English };
void SetMessageLanguage(MessageLanguage language);
MessageLanguage CurrentMessageLanguage();

// The text of message id in the chosen language, or an empty text when no
// table has such an id.
QString MessageText(int id);
QString MessageText(int id, MessageLanguage language);

// The ids a language's own table holds, in ascending order.
QList<int> MessageIds(MessageLanguage language);

// The text of message id with its "%s" marks replaced by args, in order and
// literally: a "%s" inside an argument stays as it is. Marks beyond the
// arguments are left; arguments beyond the marks are dropped.
QString MessageText(int id, const QStringList& args);

// Message ids, named after what they say.
enum MessageId : int {
    MsgCaptionInformation = 5,
    MsgCaptionWarning = 6,
    MsgCaptionConfirm = 7,
    MsgLoadTextFileNamed = 10,
    MsgLoadTextFile = 11,
    MsgUnsavedComment = 20,
    MsgOpenFileNamed = 21,
    MsgOpenNewFile = 22,
    MsgCloseFile = 23,
    MsgQuit = 24,
    MsgFilterAllSupported = 30,
    MsgFilterAllFiles = 31,
    MsgFilterTextFiles = 32,
    MsgSaved = 35,
    MsgNoPlugin = 40,
    MsgCannotReadComment = 41,
    MsgSaveFailed = 42,
    MsgMemoryError = 43,
    MsgFileIoError = 44,
    MsgPluginLoadFailed = 45,
    MsgCancelled = 46,
    MsgNoPluginsFound = 50,
    MsgAuthorCaption = 51,
    MsgAuthorPrompt = 52,
};

// The message for a failed plug-in or host result code (-1 .. -7): 40 .. 46.
// 0 for CPI_OK or an unknown code.
int MessageForResult(int resultCode);

} // namespace tessane
