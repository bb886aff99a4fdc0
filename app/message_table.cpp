/*
 * Looks up message texts by number in two JSON tables, Japanese and English, each loaded once from
 * a resource on first use. The language in use is process-wide state, Japanese until
 * SetMessageLanguage changes it. An id missing in English falls back to the Japanese text.
 */
#include "message_table.h"

#include <algorithm>

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

namespace tessane {

namespace {

MessageLanguage currentLanguage = MessageLanguage::Japanese;

// Keys that are not integers are skipped; an unopenable resource gives an empty table.
QHash<int, QString> loadTable(const QString& resource) {
    QHash<int, QString> table;
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        return table;
    const QJsonObject messages = QJsonDocument::fromJson(file.readAll()).object().value("messages").toObject();
    for (auto it = messages.begin(); it != messages.end(); ++it) {
        bool ok = false;
        int id = it.key().toInt(&ok);
        if (ok)
            table.insert(id, it.value().toString());
    }
    return table;
}

const QHash<int, QString>& Table(MessageLanguage language) {
    static const QHash<int, QString> japanese = loadTable(QStringLiteral(":/tessane/messages.json"));
    static const QHash<int, QString> english = loadTable(QStringLiteral(":/tessane/messages.en.json"));
    return language == MessageLanguage::English ? english : japanese;
}

} // namespace

void SetMessageLanguage(MessageLanguage language) { currentLanguage = language; }
MessageLanguage CurrentMessageLanguage() { return currentLanguage; }

QString MessageText(int id, MessageLanguage language) {
    const QHash<int, QString>& table = Table(language);
    const auto found = table.constFind(id);
    return found != table.constEnd() ? *found : Table(MessageLanguage::Japanese).value(id);
}

QString MessageText(int id) { return MessageText(id, currentLanguage); }

QList<int> MessageIds(MessageLanguage language) {
    QList<int> ids = Table(language).keys();
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Each argument fills the next "%s" in turn; extra arguments are dropped and unused marks stay, so
// "%s of %s" with {"3"} gives "3 of %s".
QString MessageText(int id, const QStringList& args) {
    const QString pattern = MessageText(id);
    const QLatin1String mark("%s");
    QString text;
    qsizetype from = 0;
    for (const QString& arg : args) {
        const qsizetype at = pattern.indexOf(mark, from);
        if (at < 0)
            break;
        text += QStringView(pattern).mid(from, at - from);
        text += arg;
        from = at + mark.size();
    }
    text += QStringView(pattern).mid(from);
    return text;
}

// Result codes -1 to -7 map to messages 40 to 46 (-1 gives 40, -7 gives 46); any other code gives
// 0.
int MessageForResult(int resultCode) {
    return resultCode <= -1 && resultCode >= -7 ? 39 - resultCode : 0;
}

} // namespace tessane
