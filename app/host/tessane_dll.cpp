// CTessaneDLL: loads one plug-in module at a time, binds its exports by name
// and turns each call into host strings and result codes.
#include "tessane_dll.h"

#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <new>

namespace {

// The exports, by their index in a pinned module's record.
enum ExportIndex : int { kGetPluginInfo, kIsSupported, kGetComment, kWriteComment, kConfigurationDlg };
constexpr const char* kExportNames[] = {"GetPluginInfo", "IsSupported", "GetComment", "WriteComment",
                                        "ConfigurationDlg"};
static_assert(std::size(kExportNames) == CTessaneDLL::kExportCount);

// FARPROC to the interface's function type; both are plain function pointers.
template <typename Func>
Func asExport(FARPROC proc) {
    return reinterpret_cast<Func>(proc);
}

// Copies the text of a block handed over by a plug-in and frees the block
// (locked, without unlocking first: LocalFree releases it either way). The
// text ends at its zero byte or at the end of the block, whichever comes
// first: a block without its zero byte is never read past its end.
// False when the block cannot be locked or its text cannot be copied; the
// block is freed on every path.
bool takeTextBlock(HLOCAL block, std::string& text) {
    const size_t size = LocalSize(block);
    const auto* data = static_cast<const char*>(LocalLock(block));
    if (data == nullptr) {
        LocalFree(block);
        return false;
    }
    bool copied = true;
    try {
        text.assign(data, strnlen(data, size));
    } catch (const std::bad_alloc&) {
        copied = false;
    }
    LocalFree(block);
    return copied;
}

// Holds the guard, when there is one, while plug-in code runs.
class GuardedRun {
public:
    explicit GuardedRun(IPluginGuard* guard) : guard_(guard) {
        if (guard_ != nullptr)
            guard_->Enter();
    }
    ~GuardedRun() {
        if (guard_ != nullptr)
            guard_->Leave();
    }
    GuardedRun(const GuardedRun&) = delete;
    GuardedRun& operator=(const GuardedRun&) = delete;

private:
    IPluginGuard* const guard_;
};

} // namespace

HMODULE CTessaneDLL::LoadModule(const std::string& path) {
    GuardedRun running(guard_);
    return LoadLibraryA(path.c_str());
}

void CTessaneDLL::FreeModule(HMODULE module) {
    GuardedRun running(guard_);
    FreeLibrary(module);
}

CTessaneDLL::~CTessaneDLL() {
    Unload();
    for (const auto& pinned : pinned_)
        FreeModule(pinned->module);
}

bool CTessaneDLL::Load(const std::string& path) {
    Unload();
    if (TPinnedModule* pinned = FindPinned(path)) {
        held_ = pinned;
        Module = pinned->module;
        return true;
    }
    Module = LoadModule(path);
    return Module != nullptr;
}

void CTessaneDLL::Unload() {
    if (Module != nullptr && held_ == nullptr)
        FreeModule(Module);
    Module = nullptr;
    held_ = nullptr;
    // Entry pointers of the freed module must never be called again.
    GetPluginInfoProc = nullptr;
    IsSupportedProc = nullptr;
    GetCommentProc = nullptr;
    WriteCommentProc = nullptr;
    ConfigurationDlgProc = nullptr;
}

CTessaneDLL::TPinnedModule* CTessaneDLL::FindPinned(const std::string& path) const {
    for (const auto& pinned : pinned_) {
        if (pinned->path == path)
            return pinned.get();
    }
    return nullptr;
}

bool CTessaneDLL::Pin(const std::string& path) {
    if (FindPinned(path) != nullptr)
        return true;
    HMODULE module = LoadModule(path);
    if (module == nullptr)
        return false;
    pinned_.push_back(std::make_unique<TPinnedModule>(TPinnedModule{path, module, {}}));
    return true;
}

FARPROC CTessaneDLL::BindExport(int which) {
    if (held_ == nullptr)
        return GetProcAddress(Module, kExportNames[which]);
    TPinnedExport& entry = held_->exports[which];
    if (!entry.looked) {
        entry.proc = GetProcAddress(Module, kExportNames[which]);
        entry.looked = true;
    }
    return entry.proc;
}

bool CTessaneDLL::BindGetPluginInfo() {
    GetPluginInfoProc = asExport<CPI_GetPluginInfoFunc>(BindExport(kGetPluginInfo));
    if (GetPluginInfoProc == nullptr)
        return false;
    return CallGetPluginInfo(CPI_INFO_VERSION) == CPI_VERSION_TEXT;
}

bool CTessaneDLL::BindIsSupported() {
    IsSupportedProc = asExport<CPI_IsSupportedFunc>(BindExport(kIsSupported));
    return IsSupportedProc != nullptr;
}

bool CTessaneDLL::BindGetComment() {
    GetCommentProc = asExport<CPI_GetCommentFunc>(BindExport(kGetComment));
    return GetCommentProc != nullptr;
}

bool CTessaneDLL::BindWriteComment() {
    WriteCommentProc = asExport<CPI_WriteCommentFunc>(BindExport(kWriteComment));
    return WriteCommentProc != nullptr;
}

int32_t CTessaneDLL::BindConfigurationDlg() {
    ConfigurationDlgProc = asExport<CPI_ConfigurationDlgFunc>(BindExport(kConfigurationDlg));
    if (ConfigurationDlgProc == nullptr)
        return 0;
    return CallConfigurationDlg(nullptr, CPI_CONFIG_FLAGS);
}

std::string CTessaneDLL::CallGetPluginInfo(uint32_t index) {
    // Zero-filled, so a plug-in that reports text but writes none gives "".
    char buffer[CPI_INFO_CAPACITY + 1] = {};
    int32_t result = 0;
    {
        GuardedRun running(guard_);
        result = GetPluginInfoProc(index, buffer, CPI_INFO_CAPACITY);
    }
    buffer[CPI_INFO_CAPACITY] = '\0';
    return result != 0 ? std::string(buffer) : std::string();
}

bool CTessaneDLL::CallIsSupported(const unsigned char* image, int32_t size) {
    GuardedRun running(guard_);
    return IsSupportedProc(image, size) == CPI_OK;
}

int32_t CTessaneDLL::CallGetComment(HWND owner, const unsigned char* image, int32_t size, std::string& comment,
                                    std::string& info, bool* commentPresent) {
    HLOCAL commentBlock = nullptr;
    HLOCAL infoBlock = nullptr;
    int32_t result = CPI_OK;
    {
        GuardedRun running(guard_);
        result = GetCommentProc(owner, image, size, &commentBlock, &infoBlock);
    }
    if (result != CPI_OK)
        return result; // the plug-in keeps (and has freed) whatever it made

    // Both blocks are ours now: take them into locals first, so that a block
    // that cannot be taken leaves both strings as they were. A null block
    // leaves its string untouched.
    std::string commentText;
    std::string infoText;
    if (commentBlock != nullptr && !takeTextBlock(commentBlock, commentText)) {
        if (infoBlock != nullptr)
            LocalFree(infoBlock);
        return CPI_ERR_MEMORY;
    }
    if (infoBlock != nullptr && !takeTextBlock(infoBlock, infoText))
        return CPI_ERR_MEMORY;
    if (commentBlock != nullptr)
        comment.swap(commentText);
    if (commentPresent != nullptr)
        *commentPresent = commentBlock != nullptr;
    if (infoBlock != nullptr)
        info.swap(infoText);
    return CPI_OK;
}

int32_t CTessaneDLL::CallWriteComment(HWND owner, const std::string& fileName, unsigned char* image, int32_t size,
                                      const std::string& comment) {
    // The plug-in sees a zero-terminated text, so a comment holding a zero
    // byte ends there; textLength must always equal the text's length.
    size_t length = std::strlen(comment.c_str());
    if (length > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        return CPI_ERR_WRITE; // cannot be described by a 32-bit length
    GuardedRun running(guard_);
    return WriteCommentProc(owner, fileName.c_str(), image, size, comment.c_str(), static_cast<int32_t>(length));
}

int32_t CTessaneDLL::CallConfigurationDlg(HWND owner, int32_t function) {
    GuardedRun running(guard_);
    return ConfigurationDlgProc(owner, function);
}
