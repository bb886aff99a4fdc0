// CTessane, comment transfer: chooses the plug-in for a file, reads whole
// files into memory and carries comments between the editor and the plug-in.
// Every path frees its buffer, closes its file and unloads the plug-in module
// (except after a configuration call, which keeps the module loaded).
#include "tessane_data.h"

#include "input_file.h"

#include <cerrno>
#include <new>
#include <algorithm>
#include <cstdint>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

using tessane::InputFile;

using tessane::TFileStamp;

// The extension of fileName: from its last '.' when no '/' follows it, else
// empty. UTF-8 needs no care here: every byte of a multi-byte character is
// 0x80 or above, so none of them can be taken for '.' or '/'.
std::string extensionOf(const std::string& fileName) {
    size_t pos = fileName.find_last_of("./");
    if (pos == std::string::npos || fileName[pos] != '.')
        return {};
    return fileName.substr(pos);
}

// The size of a large page on the machines we run on (x86-64, arm64 with 4 KiB pages).
constexpr size_t kLargePage = size_t{2} << 20;
// From this buffer size on, large pages are asked for.
constexpr size_t kLargePageImage = size_t{16} << 20;

// Unloads the plug-in module when the task ends, on every path.
class UnloadOnExit {
public:
    explicit UnloadOnExit(CTessaneDLL& dll) : dll_(dll) {}
    UnloadOnExit(const UnloadOnExit&) = delete;
    UnloadOnExit& operator=(const UnloadOnExit&) = delete;
    ~UnloadOnExit() { dll_.Unload(); }

private:
    CTessaneDLL& dll_;
};

// Whether name is the file info describes.
bool IsFile(const std::string& name, const struct stat& info) {
    struct stat other {};
    return ::stat(name.c_str(), &other) == 0 && other.st_dev == info.st_dev && other.st_ino == info.st_ino;
}

// Gives up a mapped image when the task that read it ends, on every path.
class ReleaseOnExit {
public:
    explicit ReleaseOnExit(tessane::CLeasedImage& image) : image_(image) {}
    ReleaseOnExit(const ReleaseOnExit&) = delete;
    ReleaseOnExit& operator=(const ReleaseOnExit&) = delete;
    ~ReleaseOnExit() { image_.Release(); }

private:
    tessane::CLeasedImage& image_;
};

} // namespace

int32_t CTessane::ReadWholeFile(const std::string& path, bool mayReuse, unsigned char*& data, int32_t& size,
                                const std::string* writtenName) {
    if (mayReuse && imageHeld_) {
        struct stat info {};
        if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && TFileStamp::Of(info) == imageStamp_) {
            data = imageBuffer_.get();
            size = static_cast<int32_t>(info.st_size);
            return CPI_OK;
        }
    }
    InputFile file;
    if (!file.Open(path))
        return CPI_ERR_FILEIO;
    const int64_t length = file.Size();
    if (length < 0 || length > CTessane::MaxImageSize)
        return CPI_ERR_FILEIO; // sizes cross the interface as int32_t
    if (length >= MappedImageSize && !(writtenName != nullptr && IsFile(*writtenName, file.Info()))) {
        struct stat info = file.Info();
        if (mappedImage_.Map(file.Fd(), info)) {
            file.ReleaseFd();
            data = mappedImage_.Data();
            size = static_cast<int32_t>(length);
            return CPI_OK; // the image buffer and what it holds stay as they were
        }
    }
    const TFileStamp stamp = TFileStamp::Of(file.Info());
    imageHeld_ = false; // the buffer is about to be overwritten
    unsigned char* buffer = ImageBuffer(static_cast<size_t>(length));
    if (buffer == nullptr)
        return CPI_ERR_MEMORY;
    if (file.ReadAll(buffer, static_cast<size_t>(length)) != length)
        return CPI_ERR_FILEIO; // a read error, or the file shrank or grew meanwhile
    imageHeld_ = true;
    imageStamp_ = stamp;
    data = buffer;
    size = static_cast<int32_t>(length);
    return CPI_OK;
}

std::unique_ptr<unsigned char[]> CTessane::AllocBuffer(size_t n) {
    if (n == static_cast<size_t>(-1))
        return nullptr;
    return std::unique_ptr<unsigned char[]>(new (std::nothrow) unsigned char[n + 1]);
}

void TMappedMemory::operator()(unsigned char* memory) const {
    if (memory != nullptr)
        ::munmap(memory, length);
}

unsigned char* CTessane::ImageBuffer(size_t n) {
    if (n < imageCapacity_)
        return imageBuffer_.get();
    imageBuffer_.reset(); // the old contents are not needed: no two copies at once
    imageCapacity_ = 0;
    imageHeld_ = false;
    if (n > SIZE_MAX - kLargePage)
        return nullptr;
    // Whole large pages, and at least a few of them: small files share one buffer.
    const size_t length = std::max((n + kLargePage) / kLargePage * kLargePage, 2 * kLargePage);
    void* memory = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return nullptr;
    // A hint, and only for large images: where the system makes large pages
    // on request it may first compact memory, which costs a small file more
    // than its page faults. Without large pages the buffer works as well.
    if (length >= kLargePageImage)
        ::madvise(memory, length, MADV_HUGEPAGE);
    imageBuffer_ = std::unique_ptr<unsigned char[], TMappedMemory>(static_cast<unsigned char*>(memory),
                                                                   TMappedMemory{length});
    imageCapacity_ = length;
    return imageBuffer_.get();
}

int32_t CTessane::OpenFile(HWND owner, const std::string& fileName, bool byContent) {
    int32_t index = byContent ? FindPluginByContent(fileName) : FindPluginByExtension(fileName);
    if (index < 0)
        return index;
    return ReadComment(owner, fileName, index);
}

int32_t CTessane::FindPluginByExtension(const std::string& fileName) {
    std::string pattern = "*";
    pattern += extensionOf(fileName);
    CharLowerBuffA(pattern.data(), static_cast<DWORD>(pattern.size()));
    for (size_t i = 0; i < Plugins.size(); ++i) {
        // A substring test: "*.jp" is found in "*.jpg;*.jpeg", "*" in any filter.
        if (Plugins[i].Filter.find(pattern) != std::string::npos)
            return static_cast<int32_t>(i);
    }
    return CPI_ERR_NOPLUGIN;
}

int32_t CTessane::FindPluginByContent(const std::string& fileName) {
    auto probe = AllocBuffer(ProbeSize);
    if (probe == nullptr)
        return CPI_ERR_MEMORY;
    int64_t n = 0;
    {
        InputFile file;
        if (!file.Open(fileName))
            return CPI_ERR_FILEIO;
        n = file.ReadUpTo(probe.get(), ProbeSize);
        if (n < 0)
            return CPI_ERR_FILEIO;
    }
    return FindPluginByProbe(probe.get(), static_cast<int32_t>(n));
}

int32_t CTessane::FindPluginByProbe(const unsigned char* probe, int32_t n) {
    for (size_t i = 0; i < Plugins.size(); ++i) {
        // A plug-in that cannot be loaded or lacks IsSupported ends the search.
        if (!Dll.Load(Plugins[i].Path))
            break;
        if (!Dll.BindIsSupported()) {
            Dll.Unload();
            break;
        }
        bool yes = Dll.CallIsSupported(probe, n);
        Dll.Unload();
        if (yes)
            return static_cast<int32_t>(i);
    }
    return CPI_ERR_NOPLUGIN;
}

int32_t CTessane::ReadComment(HWND owner, const std::string& fileName, int32_t index) {
    if (!IsValidIndex(index))
        return CPI_ERR_NOPLUGIN;
    unsigned char* data = nullptr;
    int32_t size = 0;
    if (int32_t result = ReadWholeFile(fileName, false, data, size); result != CPI_OK)
        return result;
    ReleaseOnExit release(mappedImage_);
    return TakeComment(owner, fileName, index, data, size);
}

int32_t CTessane::OpenFileImage(HWND owner, const std::string& fileName, bool byContent,
                                const unsigned char* data, int32_t size) {
    const int32_t probed = std::min(size, static_cast<int32_t>(ProbeSize));
    const int32_t index = byContent ? FindPluginByProbe(data, probed) : FindPluginByExtension(fileName);
    if (index < 0)
        return index;
    return TakeComment(owner, fileName, index, data, size);
}

int32_t CTessane::TakeComment(HWND owner, const std::string& fileName, int32_t index, const unsigned char* data,
                              int32_t size) {
    if (!Dll.Load(Plugins[static_cast<size_t>(index)].Path))
        return CPI_ERR_PLUGIN;
    UnloadOnExit unload(Dll);
    if (!Dll.BindGetComment())
        return CPI_ERR_PLUGIN;
    std::string comment;
    std::string info;
    bool present = false;
    int32_t result = Dll.CallGetComment(owner, data, size, comment, info, &present);
    if (result != CPI_OK)
        return result; // the current file stays as it was

    // All four fields together; the copy is made before any field changes.
    std::string name = fileName;
    FileName.swap(name);
    Comment.swap(comment);
    FileInfo.swap(info);
    PluginIndex = index;
    HasComment = present;
    return CPI_OK;
}

int32_t CTessane::SaveFile(HWND owner, const std::string& targetName, const std::string& comment) {
    // Without a current file there is no plug-in to write through.
    if (!IsValidIndex(PluginIndex))
        return CPI_ERR_NOPLUGIN;
    if (!Dll.Load(Plugins[static_cast<size_t>(PluginIndex)].Path))
        return CPI_ERR_PLUGIN;
    UnloadOnExit unload(Dll);
    if (!Dll.BindWriteComment())
        return CPI_ERR_PLUGIN;

    // The current file as it is on disk now, not as it was when opened: the
    // image read last is used again only while the file is unchanged since.
    unsigned char* data = nullptr;
    int32_t size = 0;
    // The plug-in writes targetName: were that the file read, it would wait
    // for the lease this process holds on it.
    if (int32_t result = ReadWholeFile(FileName, true, data, size, &targetName); result != CPI_OK)
        return result;
    ReleaseOnExit release(mappedImage_);
    imageHeld_ = false; // the plug-in may write into the image it is given
    return Dll.CallWriteComment(owner, targetName, data, size, comment);
}

bool CTessane::ConfigurePlugin(HWND owner, int32_t index, int32_t function) {
    if (!IsValidIndex(index))
        return false;
    if (!Dll.Load(Plugins[static_cast<size_t>(index)].Path))
        return false;
    if (Dll.BindConfigurationDlg() == 0) {
        Dll.Unload();
        return false;
    }
    // The module stays loaded until the next Load.
    return Dll.CallConfigurationDlg(owner, function) == CPI_OK;
}

void CTessane::CloseFile() {
    FileName.clear();
    Comment.clear();
    FileInfo.clear();
    PluginIndex = -1;
    HasComment = false;
}
