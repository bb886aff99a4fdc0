// CTessane: the host object. It finds, checks and records the comment
// plug-ins, and holds the state of the file being edited.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

#include "input_file.h"
#include "leased_image.h"
#include "tessane_dll.h"

// The record of one accepted plug-in.
struct TPluginList {
    std::string Path;        // full path of the plug-in file
    std::string Description; // GetPluginInfo index 1
    std::string Filter;      // GetPluginInfo index 2, lower-cased
    std::string TypeName;    // GetPluginInfo index 3
    int32_t Flags = 0;       // ConfigurationDlg function 2
};

// Frees memory of length bytes that mmap gave. The image buffer is mapped
// directly, in large pages where the system has them, so that filling it
// costs few page faults.
struct TMappedMemory {
    size_t length = 0;
    void operator()(unsigned char* memory) const;
};

class CTessane {
public:
    CTessane() = default;
    CTessane(const CTessane&) = delete;
    CTessane& operator=(const CTessane&) = delete;

    // ---- Registry -------------------------------------------------------
    // Checks every file matching mask in directory (which ends in '/').
    // True when at least one plug-in was accepted. accepted, when given, is
    // called for each accepted plug-in while its module is still loaded.
    bool LoadPlugins(const std::string& directory, const std::string& mask,
                     const std::function<void(const TPluginList&)>& accepted = {});
    bool AddPlugin(const std::string& path);
    int32_t PluginCount() const;
    // Invalid indices (compared unsigned, so -1 too) give "" or 0.
    std::string PluginDescription(int32_t index) const;
    std::string PluginFilter(int32_t index) const;
    std::string PluginTypeName(int32_t index) const;
    int32_t PluginFlags(int32_t index) const;
    // True when index names a record (compared unsigned, so -1 is not valid).
    bool IsValidIndex(int32_t index) const;

    // ---- Comment transfer -------------------------------------------------
    // Chooses the plug-in, reads the file and its comment; on success the file
    // becomes the current file. A failure leaves the state as it was.
    int32_t OpenFile(HWND owner, const std::string& fileName, bool byContent);
    // The same for a file whose whole image was read already (size bytes at
    // data, which stay the caller's).
    int32_t OpenFileImage(HWND owner, const std::string& fileName, bool byContent, const unsigned char* data,
                          int32_t size);
    // Writes a copy of the current file carrying comment to targetName.
    int32_t SaveFile(HWND owner, const std::string& targetName, const std::string& comment);
    // Calls ConfigurationDlg of plug-in index; true when it answered 0.
    bool ConfigurePlugin(HWND owner, int32_t index, int32_t function);
    // Forgets the current file.
    void CloseFile();

    // Internal steps, public for the tests.
    int32_t FindPluginByExtension(const std::string& fileName);
    int32_t FindPluginByContent(const std::string& fileName);
    int32_t ReadComment(HWND owner, const std::string& fileName, int32_t index);
    // The first plug-in whose IsSupported accepts the size bytes at probe.
    int32_t FindPluginByProbe(const unsigned char* probe, int32_t size);
    // A buffer of n + 1 bytes, or null when it cannot be allocated.
    static std::unique_ptr<unsigned char[]> AllocBuffer(size_t n);
    // The buffer of at least n + 1 bytes that every whole-file read goes
    // into (opening a file, saving it, reading a new image back). It is kept
    // from read to read and from file to file, so that a large image's pages
    // are faulted in once; it only grows. Null when it cannot grow to n + 1.
    unsigned char* ImageBuffer(size_t n);

    // Sizes cross the plug-in interface as signed 32-bit integers, so a file
    // larger than this (2 GiB or more) is never handed to a plug-in: OpenFile
    // and SaveFile refuse it with CPI_ERR_FILEIO instead of truncating it.
    static constexpr int64_t MaxImageSize = INT32_MAX;
    // From this length on, an image that a plug-in reads or writes from is
    // mapped under a read lease instead of read, where a lease can be had.
    static constexpr int64_t MappedImageSize = int64_t{16} << 20;
    // How many bytes FindPluginByContent shows each plug-in's IsSupported.
    static constexpr size_t ProbeSize = 2048;

    // ---- Document state, read directly by the main window -----------------
    std::string FileName;
    int32_t PluginIndex = -1;
    std::string Comment;
    bool HasComment = false; // false: the file holds no comment (Comment is then empty)
    std::string FileInfo;

    std::vector<TPluginList> Plugins;
    CTessaneDLL Dll;

private:
    // Reads the whole file at path into the image buffer; with mayReuse the
    // image already there is taken instead when it is of that file, and the
    // file has not changed since it was read. CPI_ERR_FILEIO when the file
    // cannot be opened or read, is not an ordinary file, changed its length
    // while being read, or is too large to hand to a plug-in; CPI_ERR_MEMORY
    // when no buffer can be had. The file is closed before this returns,
    // except that a large file may be mapped instead (see MappedImageSize):
    // then data lies in mappedImage_, which the caller releases once the
    // plug-in is done with it. A file that is about to be written (the file
    // named writtenName, when given) is never mapped.
    int32_t ReadWholeFile(const std::string& path, bool mayReuse, unsigned char*& data, int32_t& size,
                          const std::string* writtenName = nullptr);
    // Has plug-in index (a valid one) read the comment of the image at data;
    // on success fileName becomes the current file.
    int32_t TakeComment(HWND owner, const std::string& fileName, int32_t index, const unsigned char* data,
                        int32_t size);

    std::unique_ptr<unsigned char[], TMappedMemory> imageBuffer_;
    size_t imageCapacity_ = 0;
    bool imageHeld_ = false; // the buffer holds the whole image of the file imageStamp_ describes
    tessane::TFileStamp imageStamp_;
    tessane::CLeasedImage mappedImage_;
};
