#include "korvane/platform/DirectoryWalker.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

namespace korvane::platform {

namespace {

constexpr std::size_t listingBufferSize = 32 * 1024;
constexpr int directoryFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
// Helper threads start once this many folders wait, so that small walks stay on one thread.
constexpr std::size_t helperStartBacklog = 4;
// Threads a walk that waits on the disk may grow to.
constexpr int waitingThreads = 64;
// How often a thread of a walk that may grow asks how much it read from the disk, in folders.
constexpr std::uint64_t sampleEvery = 8;
// Batches of one listing its own thread reads before it hands the next ones to threads that wait.
constexpr int batchesBeforeSplitting = 2;
constexpr auto pollWhileWaiting = std::chrono::milliseconds(5);

bool isDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

bool isVanished(int error) { return error == ENOENT || error == ENOTDIR; }

struct OpenedFolder {
    FileIdentity identity;
    std::uint64_t mountId = 0;
    bool hasMountId = false;
    bool isMountRoot = false;
};

int readOpenedFolder(int descriptor, OpenedFolder& out)
{
    struct statx sx {};
    if (statx(descriptor, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_TYPE | STATX_INO | STATX_MNT_ID, &sx) != 0) return errno;
    out.identity = {encodedDevice(makedev(sx.stx_dev_major, sx.stx_dev_minor)), sx.stx_ino};
    out.hasMountId = (sx.stx_mask & STATX_MNT_ID) != 0;
    out.mountId = out.hasMountId ? sx.stx_mnt_id : 0;
    out.isMountRoot = (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
    return 0;
}

bool crossesMount(const OpenedFolder& parent, const OpenedFolder& child)
{
    if (child.isMountRoot || child.identity.device != parent.identity.device) return true;
    return parent.hasMountId && child.hasMountId && parent.mountId != child.mountId;
}

long descriptorLimit()
{
    struct rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) return static_cast<long>(limit.rlim_cur);
    return 1024;
}

// Leave room for what the process already holds and for each thread's working descriptors.
long spareDescriptors(long available, int threads) { return available - 32 - 4L * threads; }

int rlimitBudget(long available, int threads)
{
    return static_cast<int>(std::clamp(spareDescriptors(available, threads) / 2, 2L, 2048L));
}

// Threads past the asked-for ones start only while this many descriptors stay for kept folders.
constexpr long keptWhileGrowing = 128;

// Blocks this thread has asked the disk for so far.
long inputBlocks()
{
    struct rusage usage {};
    if (getrusage(RUSAGE_THREAD, &usage) != 0) return 0;
    return usage.ru_inblock;
}

} // namespace

// A folder of the walk: what it takes to reopen it from its parent, and its descriptor while
// subfolders still have to be opened from it.
struct DirectoryWalker::Folder {
    // Alive as long as this folder is: a folder is freed only once every subfolder is finished.
    Folder* parent = nullptr;
    std::string name;
    // Tells the folder from any other of the walk, also one later made at the same address.
    std::uint64_t serial = 0;
    std::uint32_t index = 0;
    int depth = 0;
    void* context = nullptr;
    bool hasContext = false;
    // Written before any subfolder exists, read-only afterwards.
    OpenedFolder opened;

    std::mutex mutex;
    int descriptor = -1;
    // Threads opening a subfolder from `descriptor` outside the lock: it stays open until they are done.
    int borrowers = 0;
    // Its own listing and the batches of it handed to other threads, still being read.
    int parts = 1;
    // Every part read.
    bool listed = false;
    bool countedInBudget = false;
    int unopened = 0;
    // Its own listing, every batch of it handed over and every subfolder, not finished yet.
    std::atomic<int> unfinished{1};
    // Written by the threads that read it, read once it is finished.
    std::atomic<int> error{0};

    ~Folder()
    {
        if (descriptor >= 0) ::close(descriptor);
    }
};

namespace {

// A subfolder found and not taken yet: all that listing it needs, and no more, since a folder of
// many thousand subfolders queues them all at once. Its Folder is made only when it is taken.
class PendingFolder {
public:
    static PendingFolder* make(DirectoryWalker::Folder* parent, std::string_view name, std::uint32_t index, void* context)
    {
        void* memory = ::operator new(sizeof(PendingFolder) + name.size());
        auto* pending = new (memory) PendingFolder(parent, index, context, name.size());
        std::memcpy(pending->nameData(), name.data(), name.size());
        return pending;
    }

    static void free(PendingFolder* pending)
    {
        pending->~PendingFolder();
        ::operator delete(pending);
    }

    DirectoryWalker::Folder* parent() const { return parent_; }
    std::string_view name() const { return {nameData(), nameLength_}; }
    std::uint32_t index() const { return index_; }
    void* context() const { return context_; }

private:
    PendingFolder(DirectoryWalker::Folder* parent, std::uint32_t index, void* context, std::size_t nameLength)
        : parent_(parent), context_(context), index_(index), nameLength_(static_cast<std::uint32_t>(nameLength))
    {
    }
    char* nameData() { return reinterpret_cast<char*>(this + 1); }
    const char* nameData() const { return reinterpret_cast<const char*>(this + 1); }

    DirectoryWalker::Folder* parent_;
    void* context_;
    std::uint32_t index_;
    std::uint32_t nameLength_;
};

// Part of a long listing handed to a thread that waits: the records as they were read, and the
// listing position of the first.
struct ListingBatch {
    DirectoryWalker::Folder* folder;
    int descriptor;
    std::uint32_t firstIndex;
    long length;
    std::unique_ptr<char[]> records;
};

// What a thread takes from the queue: a subfolder to list or a batch of a listing to read.
struct Job {
    PendingFolder* folder = nullptr;
    ListingBatch* batch = nullptr;
    explicit operator bool() const { return folder || batch; }
};

std::uint32_t namesIn(const char* records, long length)
{
    std::uint32_t names = 0;
    for (long at = 0; at < length;) {
        auto* record = reinterpret_cast<const dirent64*>(records + at);
        at += record->d_reclen;
        if (!isDotOrDotDot(record->d_name)) ++names;
    }
    return names;
}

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

std::vector<std::uint32_t> DirectoryWalker::Entry::position() const
{
    std::vector<std::uint32_t> out;
    out.reserve(static_cast<std::size_t>(depth_));
    out.push_back(index_);
    for (const Folder* folder = folder_; folder && folder->parent; folder = folder->parent) out.push_back(folder->index);
    std::reverse(out.begin(), out.end());
    return out;
}

void* DirectoryWalker::Entry::folderContext() const { return folder_ ? folder_->context : nullptr; }

int DirectoryWalker::defaultThreadCount()
{
    unsigned cores = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(cores, 1u, 8u));
}

int DirectoryWalker::waitingThreadCount() { return std::max(defaultThreadCount(), waitingThreads); }

int DirectoryWalker::threadSlots(const Options& options)
{
    const int threads = options.threads <= 0 ? defaultThreadCount() : options.threads;
    return std::max(threads, options.maximumThreads);
}

class WalkRun {
public:
    using Folder = DirectoryWalker::Folder;
    using Entry = DirectoryWalker::Entry;
    using Action = DirectoryWalker::Action;

    WalkRun(const std::string& root, const DirectoryWalker::Options& options, const DirectoryWalker::Visitor& visitor,
            const DirectoryWalker::ErrorHandler& onError)
        : options_(options), visitor_(visitor), onError_(onError),
          threads_(options.threads <= 0 ? DirectoryWalker::defaultThreadCount() : options.threads),
          limit_(growthLimit(threads_, options.maximumThreads)), budget_(rlimitBudget(descriptorLimit(), limit_))
    {
        growing_ = threads_ > 1 && limit_ > threads_;
        const int cores = static_cast<int>(std::max(std::thread::hardware_concurrency(), 1u));
        busyLimit_ = std::min(limit_, std::max(threads_, cores));
        // The root "/" joins its children without doubling the slash.
        rootPath_ = root;
        while (rootPath_.size() > 1 && rootPath_.back() == '/') rootPath_.pop_back();
        if (rootPath_ == "/") rootPath_.clear();
    }

    int run(const std::string& root)
    {
        int descriptor = ::open(root.c_str(), directoryFlags);
        if (descriptor < 0) return errno;
        auto top = std::make_unique<Folder>();
        top->descriptor = descriptor;
        top->context = options_.rootContext;
        top->hasContext = true;
        top->serial = ++serials_;
        if (int error = readOpenedFolder(descriptor, top->opened); error != 0) return error;
        root_ = top.get();
        rootFolder_ = std::move(top);
        active_ = 1;

        work(0, true);
        // A thread may start another until it ends, so join until none is left.
        for (;;) {
            std::vector<std::thread> helpers;
            {
                std::lock_guard lock(mutex_);
                helpers = std::move(helpers_);
                helpers_.clear();
            }
            if (helpers.empty()) break;
            for (auto& helper : helpers) helper.join();
        }
        if (options_.statistics) *options_.statistics = DirectoryWalker::Statistics{pathBytes_, started_};
        // Folders still queued after a stop are finished unwalked, so every context is handed back.
        std::vector<Job> unwalked;
        unwalked.swap(queue_);
        for (Job job : unwalked) {
            if (job.folder) abandon(job.folder, ECANCELED);
            else drop(job.batch);
        }
        if (failure_) std::rethrow_exception(failure_);
        if (cancelled_) return ECANCELED;
        return rootError_;
    }

private:
    // The folders whose path a thread's entry path begins with, root first: each one's serial
    // and the length of its path, so that the next folder's path is joined from the nearest one
    // they share, not from the root.
    struct Trail {
        struct Step {
            std::uint64_t serial;
            std::size_t length;
        };
        std::vector<Step> steps;
        std::vector<const Folder*> down;
        std::uint64_t pathBytes = 0;
    };

    static int growthLimit(int threads, int maximum)
    {
        if (threads <= 1 || maximum <= threads) return threads;
        // Each thread past the asked-for ones must leave the descriptors kept for folders.
        long room = spareDescriptors(descriptorLimit(), threads) - keptWhileGrowing;
        return static_cast<int>(std::clamp(static_cast<long>(threads) + room / 4, static_cast<long>(threads), static_cast<long>(maximum)));
    }

    // Lists folders until none is left; the calling thread's begins with the root.
    void work(int worker, bool atRoot = false)
    {
        // Left unfilled, so that a thread that lists only small folders keeps only a page of it.
        auto buffer = std::make_unique_for_overwrite<char[]>(listingBufferSize);
        Entry entry;
        entry.worker_ = worker;
        entry.rootLength_ = rootPath_.size();
        entry.path_ = rootPath_;
        Trail trail;
        trail.steps.push_back({root_->serial, rootPath_.size()});
        std::vector<PendingFolder*> found;
        long blocks = growing_.load(std::memory_order_relaxed) ? inputBlocks() : 0;
        std::uint64_t folders = 0;
        std::uint64_t sampled = 0;
        bool done = false;
        int grow = 0;
        for (;;) {
            Job job;
            if (!atRoot) {
                job = next(worker, done, grow);
                if (!job) break;
            }
            done = true;
            grow = 0;
            try {
                if (job.batch) {
                    readBatch(job.batch, entry, trail, found);
                    continue;
                }
                Folder* folder = atRoot ? root_ : take(job.folder);
                atRoot = false;
                process(folder, entry, trail, buffer.get(), found);
                // Sampled, not asked after every folder: the first folder, then every few. Waiting
                // for other threads reads nothing, so what was read since is these folders'.
                if (growing_.load(std::memory_order_relaxed) && ++folders % sampleEvery == 1) {
                    const long now = inputBlocks();
                    // About one more thread for each folder that read a page.
                    if (now > blocks) grow = static_cast<int>(std::clamp((now - blocks) / 8, 1L, static_cast<long>(folders - sampled)));
                    blocks = now;
                    sampled = folders;
                }
            } catch (...) {
                std::lock_guard lock(mutex_);
                if (!failure_) failure_ = std::current_exception();
                stopped_ = true;
                changed_.notify_all();
            }
        }
        std::lock_guard lock(mutex_);
        pathBytes_ += trail.pathBytes;
    }

    // One more thread, while there is work queued for it (or a listing to share) and the limit allows. Holds mutex_.
    void grow(bool forListing = false)
    {
        // Past the asked-for threads only while folders wait for them, not one alone (a chain).
        if (stopped_ || !helpersStarted_ || started_ >= limit_ || (queue_.size() < 2 && !forListing)) return;
        try {
            helpers_.emplace_back([this, worker = started_] { work(worker); });
            ++started_;
        } catch (const std::system_error&) {
            growing_ = false;
        }
        if (started_ >= limit_) growing_ = false;
    }

    // The next folder or batch, or nothing once the walk is over or stopped. `done` hands back
    // the work taken before, `grow` asks for threads because it waited on the disk: one lock for all.
    Job next(int worker, bool done, int grow)
    {
        std::unique_lock lock(mutex_);
        if (done) --active_;
        // A walk that waits on the disk reads ahead however few folders wait: one more thread
        // for them, and only one, since each thread that takes a folder of a deep chain holds its whole path.
        if (grow > 0 && !queue_.empty()) startHelpers(2);
        for (int more = 0; more < grow && growing_.load(std::memory_order_relaxed); ++more) this->grow();
        for (;;) {
            if (stopped_) return {};
            if (!queue_.empty()) {
                Job job = queue_.back();
                queue_.pop_back();
                if (job.batch) batchesQueued_.fetch_sub(1, std::memory_order_relaxed);
                ++active_;
                // Work waits that no thread is free for, cached or not: one more, up to the cores.
                if (queue_.size() >= static_cast<std::size_t>(started_) && waiting_.load(std::memory_order_relaxed) == 0 &&
                    started_ < busyLimit_ && growing_.load(std::memory_order_relaxed))
                    this->grow();
                return job;
            }
            if (active_ == 0) {
                changed_.notify_all();
                return {};
            }
            waiting_.fetch_add(1, std::memory_order_relaxed);
            if (worker == 0 && options_.poll) {
                changed_.wait_for(lock, pollWhileWaiting);
                waiting_.fetch_sub(1, std::memory_order_relaxed);
                lock.unlock();
                bool cancel = askPoll();
                lock.lock();
                if (cancel) stop(lock);
            } else {
                changed_.wait(lock);
                waiting_.fetch_sub(1, std::memory_order_relaxed);
            }
        }
    }

    // Wakes as many waiting threads as there is new work for, and no more. Holds mutex_.
    int toWake(std::size_t added) const { return static_cast<int>(std::min<std::size_t>(added, static_cast<std::size_t>(waiting_.load(std::memory_order_relaxed)))); }

    void wake(int threads)
    {
        for (int woken = 0; woken < threads; ++woken) changed_.notify_one();
    }

    // The asked-for threads, once there is work for them. Holds mutex_.
    void startHelpers(int upTo = 0)
    {
        if (helpersStarted_ || threads_ <= 1 || stopped_) return;
        const int wanted = upTo > 0 ? std::min(upTo, threads_) : threads_;
        // Fewer threads than asked for when the system refuses more: the walk goes on with those it has.
        try {
            while (started_ < wanted) {
                helpers_.emplace_back([this, worker = started_] { work(worker); });
                ++started_;
            }
        } catch (const std::system_error&) {
            growing_ = false;
            helpersStarted_ = true;
        }
        if (started_ >= threads_) helpersStarted_ = true;
    }

    bool askPoll()
    {
        try {
            return options_.poll();
        } catch (...) {
            std::lock_guard lock(mutex_);
            if (!failure_) failure_ = std::current_exception();
            return true;
        }
    }

    void stop(std::unique_lock<std::mutex>&)
    {
        if (!failure_) cancelled_ = true;
        stopped_ = true;
        changed_.notify_all();
    }

    void stopNow(bool cancelled)
    {
        std::unique_lock lock(mutex_);
        if (cancelled) stop(lock);
        stopped_ = true;
        changed_.notify_all();
    }

    // The Folder of a subfolder taken from the queue, made outside the queue's lock.
    Folder* take(PendingFolder* pending)
    {
        std::unique_ptr<Folder> folder;
        try {
            folder = std::make_unique<Folder>();
            folder->name = pending->name();
        } catch (...) {
            abandon(pending, ECANCELED);
            throw;
        }
        folder->parent = pending->parent();
        folder->index = pending->index();
        folder->depth = folder->parent->depth + 1;
        folder->context = pending->context();
        folder->hasContext = folder->context != nullptr;
        folder->serial = serials_.fetch_add(1, std::memory_order_relaxed) + 1;
        PendingFolder::free(pending);
        return folder.release();
    }

    // A subfolder left unlisted, finished with `error`.
    void abandon(PendingFolder* pending, int error)
    {
        Folder* parent = pending->parent();
        void* context = pending->context();
        PendingFolder::free(pending);
        if (context && options_.folderFinished) options_.folderFinished(context, error);
        finish(parent);
    }

    // Queues the subfolders of `folder` that one listing batch found, each lock taken once for all.
    void queue(Folder* folder, std::vector<PendingFolder*>& found)
    {
        if (found.empty()) return;
        {
            std::lock_guard lock(folder->mutex);
            folder->unopened += static_cast<int>(found.size());
        }
        int woken = 0;
        {
            std::lock_guard lock(mutex_);
            queue_.reserve(queue_.size() + found.size());
            for (PendingFolder* pending : found) queue_.push_back(Job{pending, nullptr});
            woken = toWake(found.size());
            found.clear();
            if (queue_.size() >= helperStartBacklog) startHelpers();
        }
        wake(woken);
    }

    // Hands a batch of `folder`'s listing to a thread that waits, when one does and has nothing
    // else to take; false leaves it to the caller.
    bool handOver(Folder* folder, int descriptor, const char* records, long length, std::uint32_t firstIndex)
    {
        if (threads_ <= 1) return false;
        if (!helpersStarted_.load(std::memory_order_relaxed)) {
            std::lock_guard lock(mutex_);
            startHelpers();
        }
        if (waiting_.load(std::memory_order_relaxed) <= batchesQueued_.load(std::memory_order_relaxed)) {
            // No thread free for it: one more, up to the cores, to take the next batch.
            if (growing_.load(std::memory_order_relaxed)) {
                std::lock_guard lock(mutex_);
                if (started_ < busyLimit_) grow(true);
            }
            return false;
        }
        auto batch = std::make_unique<ListingBatch>(ListingBatch{folder, descriptor, firstIndex, length, std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(length))});
        std::memcpy(batch->records.get(), records, static_cast<std::size_t>(length));
        // Counted before another thread can take it; the caller's own share keeps the folder meanwhile.
        {
            std::lock_guard lock(folder->mutex);
            ++folder->parts;
        }
        folder->unfinished.fetch_add(1, std::memory_order_relaxed);
        bool queued = false;
        {
            std::lock_guard lock(mutex_);
            if (!stopped_) {
                queue_.push_back(Job{nullptr, batch.get()});
                batchesQueued_.fetch_add(1, std::memory_order_relaxed);
                queued = true;
            }
        }
        if (!queued) {
            {
                std::lock_guard lock(folder->mutex);
                --folder->parts;
            }
            folder->unfinished.fetch_sub(1, std::memory_order_relaxed);
            return false;
        }
        batch.release();
        changed_.notify_one();
        return true;
    }

    // Makes the entry path that of `folder`, from the nearest folder on the trail: the folder
    // this thread listed before is mostly its parent, so a chain of any depth costs each name once.
    std::size_t joinPath(const Folder* folder, Entry& entry, Trail& trail) const
    {
        trail.down.clear();
        const Folder* at = folder;
        while (static_cast<std::size_t>(at->depth) >= trail.steps.size() || trail.steps[static_cast<std::size_t>(at->depth)].serial != at->serial) {
            trail.down.push_back(at);
            at = at->parent;
        }
        trail.steps.resize(static_cast<std::size_t>(at->depth) + 1);
        entry.path_.resize(trail.steps.back().length);
        for (auto below = trail.down.rbegin(); below != trail.down.rend(); ++below) {
            entry.path_ += '/';
            entry.path_ += (*below)->name;
            trail.pathBytes += (*below)->name.size() + 1;
            trail.steps.push_back({(*below)->serial, entry.path_.size()});
        }
        return entry.path_.size();
    }

    void report(std::string_view path, int error)
    {
        if (!onError_) return;
        onError_(path.empty() ? std::string_view("/") : path, error);
    }

    // Once a folder is listed and nothing opens from its descriptor: closes it when no subfolder
    // needs it any more, or when keeping it would pass the budget (the subfolders then reopen
    // the folder when their turn comes). Holds folder->mutex.
    void settleDescriptor(Folder* folder)
    {
        if (folder == root_ || !folder->listed || folder->descriptor < 0 || folder->borrowers > 0) return;
        if (folder->unopened > 0 && (folder->countedInBudget || takeBudget())) {
            folder->countedInBudget = true;
            return;
        }
        ::close(folder->descriptor);
        folder->descriptor = -1;
        if (folder->countedInBudget) {
            folder->countedInBudget = false;
            cached_.fetch_sub(1, std::memory_order_relaxed);
        }
    }

    // One part of `folder`'s listing is read.
    void partDone(Folder* folder)
    {
        std::lock_guard lock(folder->mutex);
        if (--folder->parts > 0) return;
        folder->listed = true;
        settleDescriptor(folder);
    }

    bool takeBudget()
    {
        int now = cached_.load(std::memory_order_relaxed);
        while (now < budget_)
            if (cached_.compare_exchange_weak(now, now + 1, std::memory_order_relaxed)) return true;
        return false;
    }

    // A descriptor of `folder` that the caller owns, opened again one component at a time from
    // the nearest folder that still has one, each checked to be the folder listed before.
    int reopen(Folder* folder, int& error)
    {
        std::vector<Folder*> down;
        int descriptor = -1;
        for (Folder* at = folder;; at = at->parent) {
            std::unique_lock lock(at->mutex);
            if (at->descriptor >= 0) {
                if (down.empty()) {
                    descriptor = ::fcntl(at->descriptor, F_DUPFD_CLOEXEC, 0);
                    if (descriptor < 0) error = errno;
                    return descriptor;
                }
                descriptor = ::openat(at->descriptor, down.back()->name.c_str(), directoryFlags | O_NOFOLLOW);
                if (descriptor < 0) error = errno;
                break;
            }
            down.push_back(at);
        }
        while (descriptor >= 0) {
            Folder* reached = down.back();
            down.pop_back();
            OpenedFolder now;
            if (int failed = readOpenedFolder(descriptor, now); failed != 0 || !(now.identity == reached->opened.identity)) {
                ::close(descriptor);
                // Replaced since it was listed.
                error = failed != 0 ? failed : ENOENT;
                return -1;
            }
            if (down.empty()) return descriptor;
            int deeper = ::openat(descriptor, down.back()->name.c_str(), directoryFlags | O_NOFOLLOW);
            if (deeper < 0) error = errno;
            // Keep a reopened folder while the budget allows, so that its other subfolders need not climb again.
            {
                std::lock_guard lock(reached->mutex);
                if (reached->descriptor < 0 && !reached->listed) {
                    ::close(descriptor);
                } else if (reached->descriptor < 0 && reached->unopened > 0 && takeBudget()) {
                    reached->descriptor = descriptor;
                    reached->countedInBudget = true;
                } else {
                    ::close(descriptor);
                }
            }
            descriptor = deeper;
        }
        return -1;
    }

    // Opens a subfolder from its parent's descriptor, reopening the parent when it was closed.
    int open(Folder* folder, int& error)
    {
        Folder* parent = folder->parent;
        int descriptor = -1;
        int borrowed = -1;
        {
            std::lock_guard lock(parent->mutex);
            if (parent->descriptor >= 0) {
                borrowed = parent->descriptor;
                ++parent->borrowers;
            }
        }
        if (borrowed >= 0) {
            // Outside the lock, so that an open that waits on the disk holds up no sibling; the
            // descriptor stays open while borrowed.
            descriptor = ::openat(borrowed, folder->name.c_str(), directoryFlags | O_NOFOLLOW);
            if (descriptor < 0) error = errno;
            std::lock_guard lock(parent->mutex);
            --parent->borrowers;
            --parent->unopened;
            settleDescriptor(parent);
            return descriptor;
        }

        int parentDescriptor = reopen(parent, error);
        if (parentDescriptor >= 0) {
            descriptor = ::openat(parentDescriptor, folder->name.c_str(), directoryFlags | O_NOFOLLOW);
            if (descriptor < 0) error = errno;
        }
        std::lock_guard lock(parent->mutex);
        --parent->unopened;
        if (parentDescriptor >= 0) {
            if (parent->descriptor < 0 && parent->unopened > 0 && takeBudget()) {
                parent->descriptor = parentDescriptor;
                parent->countedInBudget = true;
            } else {
                ::close(parentDescriptor);
            }
        }
        settleDescriptor(parent);
        return descriptor;
    }

    // One share of `folder` is done; folders whose every share is done are handed to the caller.
    void finish(Folder* folder)
    {
        while (folder && folder->unfinished.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            if (folder->hasContext && options_.folderFinished) options_.folderFinished(folder->context, folder->error);
            Folder* parent = folder->parent;
            // Nothing refers to a finished folder any more; the root is the run's own.
            if (folder != root_) delete folder;
            folder = parent;
        }
    }

    bool pollDue(int worker)
    {
        if (worker != 0 || !options_.poll) return false;
        if (++polled_ % static_cast<std::uint64_t>(std::max(options_.pollEvery, 1)) != 0) return false;
        return askPoll();
    }

    // Queues what a part of a listing found and hands the part back, also when it throws.
    struct PartFinisher {
        WalkRun* run;
        Folder* folder;
        std::vector<PendingFolder*>& found;
        ~PartFinisher()
        {
            if (std::uncaught_exceptions() > 0) folder->error = ECANCELED;
            // Subfolders found before a throw are queued too, so that each is finished.
            try {
                run->queue(folder, found);
            } catch (...) {
                for (PendingFolder* child : found) run->abandon(child, ECANCELED);
                found.clear();
            }
            run->partDone(folder);
            run->finish(folder);
        }
    };

    void process(Folder* folder, Entry& entry, Trail& trail, char* buffer, std::vector<PendingFolder*>& found)
    {
        const bool isRoot = folder == root_;
        PartFinisher finisher{this, folder, found};

        const std::size_t folderLength = joinPath(folder, entry, trail);
        const std::string_view folderPath(entry.path_);
        int descriptor = folder->descriptor;
        if (!isRoot) {
            int error = 0;
            descriptor = open(folder, error);
            if (descriptor < 0) {
                folder->error = error;
                if (!isVanished(error)) report(folderPath, error);
                return;
            }
            OpenedFolder opened;
            if (int failed = readOpenedFolder(descriptor, opened); failed != 0) {
                ::close(descriptor);
                folder->error = failed;
                if (!isVanished(failed)) report(folderPath, failed);
                return;
            }
            if (crossesMount(folder->parent->opened, opened)) {
                ::close(descriptor);
                folder->error = EXDEV;
                report(folderPath, EXDEV);
                return;
            }
            folder->opened = opened;
            std::lock_guard lock(folder->mutex);
            folder->descriptor = descriptor;
        }

        entry.depth_ = folder->depth + 1;
        entry.directoryDescriptor_ = descriptor;
        entry.folder_ = folder;
        std::uint32_t index = 0;
        int listingError = 0;

        for (int batches = 0;; ++batches) {
            long count = getdents64(descriptor, buffer, listingBufferSize);
            if (count <= 0) {
                if (count < 0) listingError = errno;
                break;
            }
            // A long listing is shared: its later batches go to threads that wait, each entry at its own position.
            if (batches >= batchesBeforeSplitting && handOver(folder, descriptor, buffer, count, index)) {
                index += namesIn(buffer, count);
                continue;
            }
            if (!visitRecords(folder, entry, trail, folderLength, buffer, count, index, found)) break;
            queue(folder, found);
        }

        if (listingError != 0) {
            folder->error = listingError;
            if (isRoot) {
                std::lock_guard lock(mutex_);
                rootError_ = listingError;
            } else if (!isVanished(listingError)) {
                report(std::string_view(entry.path_).substr(0, folderLength), listingError);
            }
        }
    }

    // A batch of a listing that another thread read, visited here.
    void readBatch(ListingBatch* batch, Entry& entry, Trail& trail, std::vector<PendingFolder*>& found)
    {
        std::unique_ptr<ListingBatch> owned(batch);
        Folder* folder = batch->folder;
        PartFinisher finisher{this, folder, found};
        const std::size_t folderLength = joinPath(folder, entry, trail);
        entry.depth_ = folder->depth + 1;
        entry.directoryDescriptor_ = batch->descriptor;
        entry.folder_ = folder;
        std::uint32_t index = batch->firstIndex;
        visitRecords(folder, entry, trail, folderLength, batch->records.get(), batch->length, index, found);
    }

    // A batch left in the queue when the walk stopped.
    void drop(ListingBatch* batch)
    {
        std::unique_ptr<ListingBatch> owned(batch);
        batch->folder->error = ECANCELED;
        partDone(batch->folder);
        finish(batch->folder);
    }

    // Visits the entries of one batch of `folder`'s listing, numbering them from `index`; false
    // once the walk stops.
    bool visitRecords(Folder* folder, Entry& entry, Trail& trail, std::size_t folderLength, const char* records, long count,
                      std::uint32_t& index, std::vector<PendingFolder*>& found)
    {
        if (threads_ <= 1) return visitPass(Pass::all, folder, entry, trail, folderLength, records, count, index, found);
        // The batch's folders first, queued for other threads at once: the next level is read
        // from the disk while this one's files are (a deep chain read cold waits for one read at a time otherwise).
        std::uint32_t folders = index;
        if (!visitPass(Pass::folders, folder, entry, trail, folderLength, records, count, folders, found)) return false;
        queue(folder, found);
        return visitPass(Pass::others, folder, entry, trail, folderLength, records, count, index, found);
    }

    enum class Pass { all, folders, others };

    // Visits the entries of a batch that `pass` takes, numbering every entry from `index`.
    bool visitPass(Pass pass, Folder* folder, Entry& entry, Trail& trail, std::size_t folderLength, const char* records, long count,
                   std::uint32_t& index, std::vector<PendingFolder*>& found)
    {
        for (long at = 0; at < count;) {
            auto* record = reinterpret_cast<const dirent64*>(records + at);
            at += record->d_reclen;
            const char* name = record->d_name;
            if (isDotOrDotDot(name)) continue;
            if (pass != Pass::all && (record->d_type == DT_DIR) != (pass == Pass::folders)) {
                ++index;
                continue;
            }
            if (stopped_.load(std::memory_order_relaxed) || pollDue(entry.worker_)) {
                if (entry.worker_ == 0 && !stopped_.load(std::memory_order_relaxed)) stopNow(true);
                folder->error = ECANCELED;
                return false;
            }

            const std::string_view nameText(name);
            entry.path_.resize(folderLength);
            entry.path_ += '/';
            entry.nameOffset_ = entry.path_.size();
            entry.path_ += nameText;
            trail.pathBytes += nameText.size() + 1;
            entry.index_ = index++;
            entry.infoRead_ = false;
            entry.infoError_ = 0;
            entry.childContext_ = nullptr;
            switch (record->d_type) {
            case DT_DIR: entry.known_ = Entry::Known::directory; break;
            case DT_LNK: entry.known_ = Entry::Known::symbolicLink; break;
            case DT_UNKNOWN: entry.known_ = Entry::Known::unknown; break;
            default: entry.known_ = Entry::Known::other; break;
            }

            Action action = visitor_(entry);
            if (action == Action::stop) {
                stopNow(false);
                folder->error = ECANCELED;
                return false;
            }
            if (action != Action::proceed || !entry.isDirectory()) continue;

            PendingFolder* child = PendingFolder::make(folder, nameText, entry.index_, entry.childContext_);
            try {
                found.push_back(child);
            } catch (...) {
                PendingFolder::free(child);
                throw;
            }
            folder->unfinished.fetch_add(1, std::memory_order_relaxed);
        }
        return true;
    }

    const DirectoryWalker::Options& options_;
    const DirectoryWalker::Visitor& visitor_;
    const DirectoryWalker::ErrorHandler& onError_;
    const int threads_;
    // The most threads the walk may grow to while it waits on the disk.
    const int limit_;
    const int budget_;
    std::string rootPath_;
    Folder* root_ = nullptr;

    // Threads may grow to this many while work waits, cached or not.
    int busyLimit_ = 1;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Job> queue_;
    // Threads waiting for work, and batches queued for them; written under mutex_.
    std::atomic<int> waiting_ = 0;
    std::atomic<int> batchesQueued_ = 0;
    std::unique_ptr<Folder> rootFolder_;
    std::vector<std::thread> helpers_;
    int active_ = 0;
    int started_ = 1;
    std::atomic<bool> helpersStarted_ = false;
    std::atomic<bool> growing_ = false;
    std::uint64_t pathBytes_ = 0;
    std::atomic<bool> stopped_ = false;
    bool cancelled_ = false;
    std::exception_ptr failure_;
    int rootError_ = 0;

    std::atomic<int> cached_ = 0;
    std::atomic<std::uint64_t> serials_ = 0;
    std::uint64_t polled_ = 0;
};

int DirectoryWalker::walk(const std::string& root, const Visitor& visitor, const ErrorHandler& onError)
{
    return walk(root, Options{}, visitor, onError);
}

int DirectoryWalker::walk(const std::string& root, const Options& options, const Visitor& visitor, const ErrorHandler& onError)
{
    WalkRun run(root, options, visitor, onError);
    return run.run(root);
}

Result<std::vector<std::string>> directoryEntryNames(int directoryDescriptor, const char* name)
{
    std::vector<std::string> names;
    int descriptor = ::openat(directoryDescriptor, name, directoryFlags);
    if (descriptor < 0) return Failure{errno, {}};
    auto buffer = std::make_unique_for_overwrite<char[]>(listingBufferSize);
    int readError = 0;
    for (;;) {
        long count = getdents64(descriptor, buffer.get(), listingBufferSize);
        if (count < 0) readError = errno;
        if (count <= 0) break;
        for (long at = 0; at < count;) {
            auto* record = reinterpret_cast<dirent64*>(buffer.get() + at);
            at += record->d_reclen;
            if (!isDotOrDotDot(record->d_name)) names.emplace_back(record->d_name);
        }
    }
    ::close(descriptor);
    if (readError != 0) return Failure{readError, {}};
    return names;
}

Result<std::vector<std::string>> directoryEntryNames(const std::string& path)
{
    return directoryEntryNames(AT_FDCWD, path.c_str());
}

bool isMountPoint(int directoryDescriptor, const char* name)
{
    struct statx folder {};
    struct statx entry {};
    constexpr unsigned mask = STATX_TYPE | STATX_INO | STATX_MNT_ID;
    constexpr int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC;
    if (statx(directoryDescriptor, name, flags, mask, &entry) != 0) return false;
    if ((entry.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (entry.stx_attributes & STATX_ATTR_MOUNT_ROOT)) return true;
    std::string parent = std::string(name) + "/..";
    if ((entry.stx_mode & S_IFMT) != S_IFDIR || statx(directoryDescriptor, parent.c_str(), flags, mask, &folder) != 0) return false;
    if (entry.stx_dev_major != folder.stx_dev_major || entry.stx_dev_minor != folder.stx_dev_minor) return true;
    return (entry.stx_mask & folder.stx_mask & STATX_MNT_ID) && entry.stx_mnt_id != folder.stx_mnt_id;
}

bool isBareRepositoryLayout(int directoryDescriptor, const char* name)
{
    auto typeOf = [&](const char* inside) -> int {
        std::string path = std::string(name) + "/" + inside;
        struct stat info {};
        if (::fstatat(directoryDescriptor, path.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return -1;
        return static_cast<int>(info.st_mode & S_IFMT);
    };
    const int head = typeOf("HEAD");
    if (head != S_IFREG && head != S_IFLNK) return false;
    // Git reaches objects/ and refs/ through links too.
    auto folderLike = [](int type) { return type == S_IFDIR || type == S_IFLNK; };
    return folderLike(typeOf("objects")) && folderLike(typeOf("refs"));
}

bool isMountPoint(const std::string& path) { return isMountPoint(AT_FDCWD, path.c_str()); }

} // namespace korvane::platform
