/*
 * Writes and reads CSV records. FormatCsvRecord quotes only the fields that need it. ParseCsv runs
 * a CsvReader, which walks the text once with a position and a line counter. It reads fields until
 * a line break or the end of the text closes each record, and keeps the first problem together
 * with the line it was found on.
 */
#include "csv_table.h"

namespace tessane::cli {

namespace {

bool NeedsQuotes(const std::string& field) {
    // A field with a comma, quote or line break must be quoted, or a reader would split it there.
    return field.find_first_of(",\"\r\n") != std::string::npos;
}

class CsvReader {
public:
    // Holds only a reference, so the text must outlive the reader.
    explicit CsvReader(const std::string& text) : text_(text) {}

    bool Read(std::vector<CsvRecord>& records, std::string& reason) {
        // Empty text gives no records, and a final line break does not start an extra empty
        // record.
        while (pos_ < text_.size()) {
            CsvRecord record;
            if (!ReadRecord(record)) {
                reason = "line " + std::to_string(line_) + ": " + problem_;
                return false;
            }
            records.push_back(std::move(record));
        }
        return true;
    }

private:
    // A record up to and including its line break (or the end of the text).
    bool ReadRecord(CsvRecord& record) {
        for (;;) {
            std::string field;
            if (!ReadField(field))
                return false;
            record.push_back(std::move(field));
            // A text ending right after a comma still gets its last field: "a," reads as "a" and
            // an empty field.
            if (pos_ >= text_.size())
                return true;
            const char c = text_[pos_++];
            if (c == ',')
                continue;
            // CR LF is one break, and a bare LF is one too.
            if (c == '\r' && pos_ < text_.size() && text_[pos_] == '\n')
                ++pos_;
            ++line_;
            return true; // a line break ends the record
        }
    }

    // A field up to (not including) the comma or line break after it.
    bool ReadField(std::string& field) {
        if (pos_ < text_.size() && text_[pos_] == '"')
            return ReadQuotedField(field);
        const size_t end = text_.find_first_of(",\r\n\"", pos_);
        const size_t stop = end == std::string::npos ? text_.size() : end;
        field.assign(text_, pos_, stop - pos_);
        pos_ = stop;
        if (pos_ < text_.size() && text_[pos_] == '"') {
            problem_ = "a quote inside a field that does not start with one";
            return false;
        }
        // A CR not followed by LF is rejected here, since CR LF would have ended the record.
        if (pos_ < text_.size() && text_[pos_] == '\r' &&
            (pos_ + 1 >= text_.size() || text_[pos_ + 1] != '\n')) {
            problem_ = "a carriage return outside quotes";
            return false;
        }
        return true;
    }

    bool ReadQuotedField(std::string& field) {
        const size_t startLine = line_;
        ++pos_; // the opening quote
        for (;;) {
            const size_t quote = text_.find('"', pos_);
            if (quote == std::string::npos) {
                // The reason names the line where the unfinished field opened, not the line where
                // the text ran out.
                line_ = startLine;
                problem_ = "a quoted field that never ends";
                return false;
            }
            // Line breaks inside quotes still advance the counter, so later problems name the
            // right line.
            for (size_t i = pos_; i < quote; ++i)
                line_ += text_[i] == '\n' ? 1 : 0;
            field.append(text_, pos_, quote - pos_);
            pos_ = quote + 1;
            if (pos_ < text_.size() && text_[pos_] == '"') {
                field += '"'; // a doubled quote stands for one
                ++pos_;
                continue;
            }
            // After a closing quote only a comma, a line break or the end of the text may follow;
            // "ab"c fails.
            if (pos_ < text_.size() && text_.find_first_of(",\r\n", pos_) != pos_) {
                problem_ = "text after the closing quote of a field";
                return false;
            }
            return true;
        }
    }

    const std::string& text_;
    size_t pos_ = 0;
    size_t line_ = 1;
    std::string problem_;
};

} // namespace

std::string FormatCsvRecord(const CsvRecord& fields) {
    std::string out;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i != 0)
            out += ',';
        if (!NeedsQuotes(fields[i])) {
            out += fields[i];
            continue;
        }
        out += '"';
        for (char c : fields[i]) {
            if (c == '"')
                out += '"';
            out += c;
        }
        out += '"';
    }
    // A record with no fields, or with one empty field, comes out as just CR LF.
    out += "\r\n";
    return out;
}

bool ParseCsv(const std::string& text, std::vector<CsvRecord>& records, std::string& reason) {
    return CsvReader(text).Read(records, reason);
}

} // namespace tessane::cli
