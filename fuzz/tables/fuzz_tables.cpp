// The comment tables set reads: JSON and CSV, and CSV records written back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "comment_table.h"
#include "csv_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<tessane::cli::CommentJob> jobs;
    std::string reason;
    tessane::cli::ReadJsonTable(text, jobs, reason);
    tessane::cli::ReadCsvTable(text, jobs, reason);
    std::vector<tessane::cli::CsvRecord> records;
    if (tessane::cli::ParseCsv(text, records, reason)) {
        std::string again;
        for (const tessane::cli::CsvRecord& record : records)
            again += tessane::cli::FormatCsvRecord(record);
        std::vector<tessane::cli::CsvRecord> back;
        if (!tessane::cli::ParseCsv(again, back, reason) || back != records)
            __builtin_trap(); // what the writer makes, the reader must read back
    }
    return 0;
}
