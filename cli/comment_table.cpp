/*
 * Turns a JSON or CSV table of files and comments into comment jobs, each marked as coming from a
 * table. Both readers find each row's file name and then hand the row's comment text and base64
 * bytes to RowComment, which decides whether the exact bytes or the text become the comment. Rows
 * are appended to jobs in table order. The first bad row stops the read with a reason naming that
 * row, and jobs appended before it stay.
 */
#include "comment_table.h"

#include <algorithm>
#include <optional>

#include <nlohmann/json.hpp>

#include "csv_table.h"
#include "json_bytes.h"

namespace tessane::cli {

namespace {

using nlohmann::json;

// The comment of a row from its text (none: absent or null) and its base64
// (none or empty: absent). False with reason when the row gives neither.
bool RowComment(const std::optional<std::string>& text, const std::optional<std::string>& base64,
                CommentJob& job, std::string& reason) {
    std::string bytes;
    // An empty commentBase64 counts as no bytes here, so a row with text and an empty
    // commentBase64 takes the text.
    const bool haveBytes = base64 && !base64->empty();
    if (haveBytes && !DecodeBase64(*base64, bytes)) {
        reason = "commentBase64 is not base64";
        return false;
    }
    // The bytes win while the text is absent or still equals what show would print for them; once
    // the text has been edited it becomes the comment and the bytes are dropped.
    if (haveBytes && (!text || *text == ShownComment(bytes))) {
        job.comment = std::move(bytes);
        job.exactBytes = true;
    } else if (text) {
        job.comment = *text;
        job.exactBytes = false;
    } else if (base64) {
        job.comment.clear(); // an empty commentBase64 and no text: no comment
        job.exactBytes = true;
    } else {
        reason = "no comment and no commentBase64";
        return false;
    }
    return true;
}

// A member that is present but not a string, such as null or a number, counts as absent.
std::optional<std::string> StringMember(const json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}

bool JsonRow(const json& entry, size_t index, CommentJob& job, std::string& reason) {
    const std::string where = "entry " + std::to_string(index + 1);
    if (!entry.is_object()) {
        reason = where + " is not an object";
        return false;
    }
    std::optional<std::string> fileBase64 = StringMember(entry, "fileBase64");
    std::optional<std::string> file = StringMember(entry, "file");
    // fileBase64 takes precedence over file when both are given.
    if (fileBase64) {
        std::string name;
        if (!DecodeBase64(*fileBase64, name)) {
            reason = where + ": fileBase64 is not base64";
            return false;
        }
        file = name;
    }
    if (!file || file->empty()) {
        reason = where + " names no file";
        return false;
    }
    job.file = *file;
    if (!RowComment(StringMember(entry, "comment"), StringMember(entry, "commentBase64"), job, reason)) {
        reason = where + " (" + job.file + "): " + reason;
        return false;
    }
    return true;
}

// An entry for a file show could not read ("ok": false).
bool IsFailedEntry(const json& entry) {
    if (!entry.is_object())
        return false;
    auto ok = entry.find("ok");
    // Only a boolean false counts; a missing "ok" or a string "false" leaves the entry in.
    return ok != entry.end() && ok->is_boolean() && !ok->get<bool>();
}

} // namespace

bool ReadJsonTable(const std::string& text, std::vector<CommentJob>& jobs, std::string& reason) {
    // Parsing without exceptions marks bad JSON as discarded instead of throwing.
    const json document = json::parse(text, nullptr, false);
    if (document.is_discarded()) {
        reason = "not JSON";
        return false;
    }
    const json* list = &document;
    // An object must carry "files"; any other top-level value is taken as the list itself and must
    // then be an array.
    if (document.is_object()) {
        auto files = document.find("files");
        if (files == document.end()) {
            reason = "no \"files\" list";
            return false;
        }
        list = &*files;
    }
    if (!list->is_array()) {
        reason = "\"files\" is not a list";
        return false;
    }
    for (size_t i = 0; i < list->size(); ++i) {
        const json& entry = (*list)[i];
        if (IsFailedEntry(entry))
            continue;
        CommentJob job;
        job.fromTable = true;
        if (!JsonRow(entry, i, job, reason))
            return false;
        jobs.push_back(std::move(job));
    }
    return true;
}

bool ReadCsvTable(const std::string& text, std::vector<CommentJob>& jobs, std::string& reason) {
    std::vector<CsvRecord> records;
    if (!ParseCsv(text, records, reason))
        return false;
    if (records.empty()) {
        reason = "no header line";
        return false;
    }
    const CsvRecord& header = records.front();
    // The first header cell with a given name is the column; later duplicates are ignored.
    auto column = [&header](const char* name) -> std::optional<size_t> {
        auto found = std::find(header.begin(), header.end(), name);
        return found == header.end() ? std::nullopt : std::optional(static_cast<size_t>(found - header.begin()));
    };
    const std::optional<size_t> fileColumn = column("file");
    const std::optional<size_t> commentColumn = column("comment");
    const std::optional<size_t> base64Column = column("commentBase64");
    if (!fileColumn || !commentColumn) {
        reason = "the first line must name the columns \"file\" and \"comment\"";
        return false;
    }
    for (size_t i = 1; i < records.size(); ++i) {
        const CsvRecord& record = records[i];
        // A line with no characters parses as one empty field.
        if (record.size() == 1 && record.front().empty())
            continue; // a blank line
        // Numbered by record, not by line: a quoted field holding line breaks makes the two
        // differ.
        const std::string where = "record " + std::to_string(i + 1);
        if (record.size() != header.size()) {
            reason = where + " has " + std::to_string(record.size()) + " fields, the header " +
                     std::to_string(header.size());
            return false;
        }
        CommentJob job;
        job.fromTable = true;
        job.file = record[*fileColumn];
        if (job.file.empty()) {
            reason = where + " names no file";
            return false;
        }
        std::optional<std::string> base64;
        // An empty commentBase64 cell still gives a value, which RowComment treats as no bytes.
        // The comment column always gives a text, so a CSV row never fails for lacking a comment.
        if (base64Column)
            base64 = record[*base64Column];
        if (!RowComment(record[*commentColumn], base64, job, reason)) {
            reason = where + " (" + job.file + "): " + reason;
            return false;
        }
        jobs.push_back(std::move(job));
    }
    return true;
}

} // namespace tessane::cli
