// CTessaneDLL: the host's only gateway into plug-in code. It holds at most one
// loaded plug-in module, binds its exports one at a time and wraps each call
// in host strings and result codes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cpi.h"

// Taken around every run of plug-in code (its calls, and the loading and
// freeing of its module) by a binder it is given to. A program that runs a
// host on each of several threads gives all their binders one guard, so that
// plug-ins, which need not expect it, are never run by two threads at once.
class IPluginGuard {
public:
    virtual void Enter() = 0;
    virtual void Leave() = 0;

protected:
    ~IPluginGuard() = default;
};

class CTessaneDLL {
public:
    CTessaneDLL() = default;
    ~CTessaneDLL(); // frees the module held, if any
    CTessaneDLL(const CTessaneDLL&) = delete;
    CTessaneDLL& operator=(const CTessaneDLL&) = delete;

    // Frees the module held, then loads path. True when a module was loaded.
    // A pinned path is not loaded again: its module is taken as it is.
    bool Load(const std::string& path);
    // Frees the module held, if any (a pinned module stays loaded).
    void Unload();
    bool IsLoaded() const { return Module != nullptr; }

    // Keeps the module at path loaded until this object ends, with its
    // exports looked up once, so that a run over thousands of files does
    // not load, bind and free the plug-in again for each of them. Loading
    // and freeing a pinned module never changes what is mapped, so calls
    // through it are the same as through a module loaded for each task.
    // False when path cannot be loaded.
    bool Pin(const std::string& path);

    // Guards every later run of plug-in code through this binder; null: none.
    void SetGuard(IPluginGuard* guard) { guard_ = guard; }

    // Binders work on the module now loaded and look exports up by name.
    bool BindGetPluginInfo(); // also demands "CPI1" for index 0
    bool BindIsSupported();
    bool BindGetComment();
    bool BindWriteComment();
    int32_t BindConfigurationDlg(); // 0 when missing, else the capability flags

    // Callers require their binder to have succeeded for the loaded module.
    std::string CallGetPluginInfo(uint32_t index);
    bool CallIsSupported(const unsigned char* image, int32_t size);
    // Fills comment and info only on success; a null block leaves its string.
    // commentPresent, when given, says on success whether the plug-in gave a
    // comment block at all (an empty comment that is there) or none.
    int32_t CallGetComment(HWND owner, const unsigned char* image, int32_t size, std::string& comment,
                           std::string& info, bool* commentPresent = nullptr);
    int32_t CallWriteComment(HWND owner, const std::string& fileName, unsigned char* image, int32_t size,
                             const std::string& comment);
    int32_t CallConfigurationDlg(HWND owner, int32_t function);

    HMODULE Module = nullptr;
    CPI_GetPluginInfoFunc GetPluginInfoProc = nullptr;
    CPI_IsSupportedFunc IsSupportedProc = nullptr;
    CPI_GetCommentFunc GetCommentProc = nullptr;
    CPI_WriteCommentFunc WriteCommentProc = nullptr;
    CPI_ConfigurationDlgFunc ConfigurationDlgProc = nullptr;

    static constexpr int kExportCount = 5; // the interface's five functions

private:
    // An export of a pinned module, looked up at its first binding.
    struct TPinnedExport {
        bool looked = false;
        FARPROC proc = nullptr;
    };
    struct TPinnedModule {
        std::string path;
        HMODULE module = nullptr;
        TPinnedExport exports[kExportCount]; // in the order of kExportNames
    };

    // The export name of module held, through the pinned record when there is one.
    FARPROC BindExport(int which);
    // The pinned record of path, or null.
    TPinnedModule* FindPinned(const std::string& path) const;

    // Loads or frees a module under the guard: both may run its code.
    HMODULE LoadModule(const std::string& path);
    void FreeModule(HMODULE module);

    std::vector<std::unique_ptr<TPinnedModule>> pinned_;
    TPinnedModule* held_ = nullptr; // the pinned record of Module, or null
    IPluginGuard* guard_ = nullptr;
};
