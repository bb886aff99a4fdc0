// Per-file comments from a table: the output of show --json or show --csv,
// edited by hand or by a script. A row's exact bytes (commentBase64) count
// as long as its comment text is absent or still the text show gives for
// them; a changed text is taken as the new comment.
#pragma once

#include <string>
#include <vector>

#include "cli_commands.h"

namespace tessane::cli {

// The jobs of a JSON table: {"files": [...]} or a bare array of objects with
// "file" (or "fileBase64") and "comment"/"commentBase64". Entries with
// "ok": false (files show could not read) are left out. False with reason
// for text that is no such table.
bool ReadJsonTable(const std::string& text, std::vector<CommentJob>& jobs, std::string& reason);

// The jobs of a CSV table whose first record names the columns (at least
// "file" and "comment"; "commentBase64" optional; others ignored).
bool ReadCsvTable(const std::string& text, std::vector<CommentJob>& jobs, std::string& reason);

} // namespace tessane::cli
