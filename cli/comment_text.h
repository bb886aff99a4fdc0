// Comment bytes as text for a terminal or a JSON reader. Files carry comments
// as bytes, often in Shift-JIS; printing those raw to a UTF-8 terminal shows
// garbage, so show and show --json decode them the way the editor does: valid
// UTF-8 as it is, anything else as Shift-JIS (code page 932). get always
// gives the bytes untouched.
#pragma once

#include <string>
#include <string_view>

namespace tessane::cli {

struct CommentText {
    std::string utf8;     // the text in UTF-8; the bytes themselves when they fit no encoding
    std::string encoding; // "UTF-8", "Shift_JIS", or "" when the bytes fit neither
};

CommentText CommentAsUtf8(const std::string& bytes);

bool IsValidUtf8(const std::string& bytes);

// One line of text made safe for a terminal: every control character (C0
// other than tab, a carriage return, DEL, and the C1 range, ESC above all)
// is shown as "\x1b" or "\u009b" instead of being sent, so that no text
// from a file can move the cursor, retitle or clear the terminal. Bytes that
// are not UTF-8 are shown as "\xNN" too.
std::string VisibleLine(std::string_view utf8);
// The same, appended to out.
void AppendVisibleLine(std::string_view utf8, std::string& out);

// Bytes as show prints them: decoded like CommentAsUtf8, then each line made
// visible; lines stay separated by "\n" (a CR LF pair is one line break).
std::string VisibleText(const std::string& bytes);
// The same, appended to out.
void AppendVisibleText(const std::string& bytes, std::string& out);

// UTF-8 text in Windows code page 932. False, with the first character that
// has no Shift-JIS form in unencodable, when some character cannot be written.
bool Utf8ToShiftJis(const std::string& utf8, std::string& out, std::string& unencodable);

} // namespace tessane::cli
