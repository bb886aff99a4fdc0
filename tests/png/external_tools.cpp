#include "external_tools.h"

#include <cstdio>
#include <sys/wait.h>

namespace pngtest {

// The tools run in the C locale: under a locale the machine has not generated
// some of them warn on standard error, which would mix into what is compared.
static const std::string kCLocale = "LC_ALL=C ";

ToolOutput RunTool(const std::string& command) {
    ToolOutput result;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return result;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.out.append(buffer, n);
    int status = pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

ToolOutput Pngcheck(const std::string& path) {
    return RunTool(kCLocale + "pngcheck -q '" + path + "'");
}

ToolOutput PillowComment(const std::string& path) {
    // The system's interpreter, which has Pillow, whatever python3 a PATH finds first.
    return RunTool(kCLocale + "/usr/bin/python3 -c 'import sys; from PIL import Image; "
                   "image = Image.open(sys.argv[1]); image.load(); "
                   "sys.stdout.buffer.write(image.info[\"Comment\"].encode(\"utf-8\"))' '" +
                   path + "'");
}

// Twice -q: no warnings (such as on texts after IDAT) among the output.
ToolOutput ExiftoolComment(const std::string& path) {
    return RunTool(kCLocale + "exiftool -q -q -b -Comment '" + path + "'");
}

} // namespace pngtest
