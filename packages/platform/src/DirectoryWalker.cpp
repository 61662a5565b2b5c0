#include "korvane/platform/DirectoryWalker.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace korvane::platform {

namespace {

constexpr std::size_t listingBufferSize = 32 * 1024;
constexpr int directoryFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

struct Frame {
    int descriptor = -1;
    std::size_t pathLength = 0;
    int depth = 0;
    char* buffer = nullptr;
    long filled = 0;
    long position = 0;
};

bool isDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Frames and their listing buffers; buffers are kept per depth and reused.
class FrameStack {
public:
    ~FrameStack()
    {
        for (auto& frame : frames_) close(frame.descriptor);
    }

    Frame& push(int descriptor, std::size_t pathLength, int depth)
    {
        if (buffers_.size() <= frames_.size()) buffers_.push_back(std::make_unique<char[]>(listingBufferSize));
        frames_.push_back({descriptor, pathLength, depth, buffers_[frames_.size()].get(), 0, 0});
        return frames_.back();
    }

    void pop()
    {
        close(frames_.back().descriptor);
        frames_.pop_back();
    }

    bool empty() const { return frames_.empty(); }
    Frame& top() { return frames_.back(); }

private:
    std::vector<Frame> frames_;
    std::vector<std::unique_ptr<char[]>> buffers_;
};

} // namespace

std::string_view DirectoryWalker::Entry::topLevelName() const
{
    std::string_view below = std::string_view(path_).substr(rootLength_ + 1);
    return below.substr(0, below.find('/'));
}

const FileInfo* DirectoryWalker::Entry::info()
{
    if (!infoRead_) {
        infoRead_ = true;
        infoError_ = readFileInfo(directoryDescriptor_, path_.c_str() + nameOffset_, info_);
    }
    return infoError_ == 0 ? &info_ : nullptr;
}

bool DirectoryWalker::Entry::isDirectory()
{
    if (known_ != Known::unknown) return known_ == Known::directory;
    const FileInfo* read = info();
    return read && read->isDirectory();
}

bool DirectoryWalker::Entry::isSymbolicLink()
{
    if (known_ != Known::unknown) return known_ == Known::symbolicLink;
    const FileInfo* read = info();
    return read && read->isSymbolicLink();
}

int DirectoryWalker::walk(const std::string& root, const Visitor& visitor, const ErrorHandler& onError)
{
    int rootDescriptor = open(root.c_str(), directoryFlags);
    if (rootDescriptor < 0) return errno;

    // The root "/" joins its children without doubling the slash.
    std::string path = root;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    if (path == "/") path.clear();
    const std::size_t rootLength = path.size();

    FrameStack stack;
    stack.push(rootDescriptor, rootLength, 0);
    Entry entry(path);
    entry.rootLength_ = rootLength;

    while (!stack.empty()) {
        Frame& frame = stack.top();
        if (frame.position >= frame.filled) {
            long count = getdents64(frame.descriptor, frame.buffer, listingBufferSize);
            if (count <= 0) {
                int error = count < 0 ? errno : 0;
                int depth = frame.depth;
                path.resize(frame.pathLength);
                stack.pop();
                if (error != 0) {
                    if (depth == 0) return error;
                    if (onError) onError(path.empty() ? std::string_view("/") : std::string_view(path), error);
                }
                if (!stack.empty()) path.resize(stack.top().pathLength);
                continue;
            }
            frame.filled = count;
            frame.position = 0;
        }

        auto* record = reinterpret_cast<dirent64*>(frame.buffer + frame.position);
        frame.position += record->d_reclen;
        const char* name = record->d_name;
        if (isDotOrDotDot(name)) continue;

        path.resize(frame.pathLength);
        path += '/';
        entry.nameOffset_ = path.size();
        path += name;
        entry.depth_ = frame.depth + 1;
        entry.directoryDescriptor_ = frame.descriptor;
        entry.infoRead_ = false;
        entry.infoError_ = 0;
        switch (record->d_type) {
        case DT_DIR: entry.known_ = Entry::Known::directory; break;
        case DT_LNK: entry.known_ = Entry::Known::symbolicLink; break;
        case DT_UNKNOWN: entry.known_ = Entry::Known::unknown; break;
        default: entry.known_ = Entry::Known::other; break;
        }

        Action action = visitor(entry);
        if (action == Action::stop) return 0;
        if (action != Action::proceed || !entry.isDirectory()) continue;

        // O_NOFOLLOW: a folder replaced by a link since it was listed is not followed.
        int child = openat(frame.descriptor, name, directoryFlags | O_NOFOLLOW);
        if (child < 0) {
            if (onError) onError(path, errno);
            continue;
        }
        int depth = frame.depth + 1;
        stack.push(child, path.size(), depth);
    }
    return 0;
}

std::optional<std::vector<std::string>> directoryEntryNames(const std::string& path, int* error)
{
    std::vector<std::string> names;
    int descriptor = open(path.c_str(), directoryFlags);
    if (descriptor < 0) {
        if (error) *error = errno;
        return std::nullopt;
    }
    DIR* directory = fdopendir(descriptor);
    if (!directory) {
        if (error) *error = errno;
        close(descriptor);
        return std::nullopt;
    }
    errno = 0;
    while (dirent64* record = readdir64(directory)) {
        if (!isDotOrDotDot(record->d_name)) names.emplace_back(record->d_name);
        errno = 0;
    }
    int readError = errno;
    closedir(directory);
    if (readError != 0) {
        if (error) *error = readError;
        return std::nullopt;
    }
    if (error) *error = 0;
    return names;
}

} // namespace korvane::platform
