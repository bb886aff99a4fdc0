// Tables as RFC 4180 text: fields separated by commas, records ended by
// CR LF, a field holding a comma, a quote or a line break enclosed in quotes
// with its quotes doubled.
#pragma once

#include <string>
#include <vector>

namespace tessane::cli {

using CsvRecord = std::vector<std::string>;

// One record with its CR LF.
std::string FormatCsvRecord(const CsvRecord& fields);

// Every record of text. Records may also end in a bare LF, as files edited
// on Linux do, and the last one need not end at all; line breaks inside
// quoted fields are kept as they are. False, with the line in reason, for a
// quote inside an unquoted field, text after a closing quote, or a quoted
// field that never ends.
bool ParseCsv(const std::string& text, std::vector<CsvRecord>& records, std::string& reason);

} // namespace tessane::cli
