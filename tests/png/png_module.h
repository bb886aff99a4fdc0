// bin/png.cpi loaded with the platform's LoadLibraryA and its exports bound by
// name, as the host does it; plus small file helpers for the writer's tests.
#pragma once

#include <string>

#include "cpi.h"
#include "loaded_plugin.h"
#include "png_fixtures.h"

namespace pngtest {

// The module, loaded once for the whole test run; fails the test when missing.
const tsntest::LoadedPlugin& Plugin();

// A fresh directory for this process's output files, removed at exit.
std::string TempDirectory();
// A file name in TempDirectory(), removed first if a file of that name exists.
std::string TempFile(const std::string& name);
bool FileExists(const std::string& path);
Bytes ReadFile(const std::string& path);
void WriteFile(const std::string& path, const Bytes& bytes);

// The comment and information text GetComment hands back for image.
struct CommentResult {
    int32_t result = 0;
    bool hasComment = false;
    Bytes comment; // the block's text before its first zero byte
    std::string info;
};
CommentResult GetCommentOf(const Bytes& image);

// Runs WriteComment over a copy of image; the written file's bytes land in
// *written (empty when no file is left).
int32_t WriteCommentOf(const Bytes& image, const Bytes& text, Bytes* written);

} // namespace pngtest
