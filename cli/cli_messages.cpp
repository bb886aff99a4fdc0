/*
 * Turns message ids into text from two JSON tables compiled into the program, one for English and
 * one for Japanese. Each table is parsed once, on first use, into a map from number to text.
 * MessageText looks in English first when asked and falls back to Japanese. The one-argument form
 * picks the language from the user interface once per run.
 */
#include "cli_messages.h"

#include <cstddef>
#include <map>

#include <nlohmann/json.hpp>

#include <tessane/platform.h>

extern const unsigned char kMessagesJson[];
extern const std::size_t kMessagesJsonSize;
extern const unsigned char kMessagesEnJson[];
extern const std::size_t kMessagesEnJsonSize;

namespace tessane::cli {

namespace {

using Table = std::map<int, std::string>;

Table LoadTable(const unsigned char* json, std::size_t size) {
    Table table;
    // Parsing without exceptions turns text that is not JSON into a discarded value, which is no
    // object, so the table comes back empty.
    const nlohmann::json document = nlohmann::json::parse(json, json + size, nullptr, false);
    if (!document.is_object() || !document.contains("messages") || !document["messages"].is_object())
        return table;
    for (const auto& [key, value] : document["messages"].items()) {
        if (!value.is_string())
            continue;
        try {
            // std::stoi reads a leading number, so keys "07" and "7" both give 7, and emplace
            // keeps the first of them.
            table.emplace(std::stoi(key), value.get<std::string>());
        } catch (const std::exception&) {
            // A key that is no number names no message.
        }
    }
    return table;
}

const Table& JapaneseTable() {
    static const Table table = LoadTable(kMessagesJson, kMessagesJsonSize);
    return table;
}

const Table& EnglishTable() {
    static const Table table = LoadTable(kMessagesEnJson, kMessagesEnJsonSize);
    return table;
}

std::string Lookup(const Table& table, int id) {
    auto found = table.find(id);
    return found != table.end() ? found->second : std::string();
}

} // namespace

std::string MessageText(int id, bool english) {
    if (english) {
        auto found = EnglishTable().find(id);
        if (found != EnglishTable().end())
            return found->second;
    }
    return Lookup(JapaneseTable(), id);
}

std::string MessageText(int id) {
    // The language is decided once: every line of one run speaks the same.
    static const bool english = PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_ENGLISH;
    return MessageText(id, english);
}

int MessageForResult(int32_t resultCode) {
    // -1 gives 40 and -7 gives 46; 0 and any code outside that range give 0.
    return resultCode <= -1 && resultCode >= -7 ? 39 - resultCode : 0;
}

} // namespace tessane::cli
