// The least a parallel walk of one file system can do, to show how close the measurer comes
// to the machine: one shared queue of folders, each opened from its parent with openat and
// listed with getdents64 through a 32 KiB buffer, one statx per entry, nothing else.
//
//   floor_walker [-t threads] [-s] folder
//
// -s splits a long listing: past its second batch, a batch goes to a thread that waits
// instead of being read by the one that listed it. Prints the entries met and the allocated
// bytes of everything but folders and links, a file with several links counted once (what
// the measurer answers for uniqueAllocatedBytes), so that both can be checked to agree.

#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

enum { bufferSize = 32 * 1024, splitAfter = 2 };

// An open folder, closed when nothing queued needs it any more.
struct folder {
    int fd;
    atomic_int uses;
};

struct job {
    struct job* next;
    struct folder* parent;
    // A folder to list (its name), or a batch of its parent's listing to read.
    char* batch;
    long length;
    char name[];
};

static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t changed = PTHREAD_COND_INITIALIZER;
static struct job* queue;
static int queued, waiting, active;
static int split;
static dev_t rootDevice;
static atomic_ulong entries, bytes;

static pthread_mutex_t linksLock = PTHREAD_MUTEX_INITIALIZER;
static uint64_t* links;
static size_t linkCount, linkSlots;

// True the first time a file with several links is met.
static int firstLink(uint64_t device, uint64_t inode)
{
    uint64_t key = (device << 40) ^ inode;
    if (key == 0) key = 1;
    pthread_mutex_lock(&linksLock);
    if (2 * (linkCount + 1) > linkSlots) {
        size_t slots = linkSlots ? 2 * linkSlots : 1024;
        uint64_t* grown = calloc(slots, sizeof *grown);
        for (size_t i = 0; i < linkSlots; ++i) {
            if (!links[i]) continue;
            size_t at = (links[i] * 0x9E3779B97F4A7C15ull) & (slots - 1);
            while (grown[at]) at = (at + 1) & (slots - 1);
            grown[at] = links[i];
        }
        free(links);
        links = grown;
        linkSlots = slots;
    }
    size_t at = (key * 0x9E3779B97F4A7C15ull) & (linkSlots - 1);
    int first = 1;
    while (links[at]) {
        if (links[at] == key) {
            first = 0;
            break;
        }
        at = (at + 1) & (linkSlots - 1);
    }
    if (first) {
        links[at] = key;
        ++linkCount;
    }
    pthread_mutex_unlock(&linksLock);
    return first;
}

static void release(struct folder* folder)
{
    if (atomic_fetch_sub(&folder->uses, 1) == 1) {
        close(folder->fd);
        free(folder);
    }
}

static void push(struct job* job)
{
    pthread_mutex_lock(&lock);
    job->next = queue;
    queue = job;
    ++queued;
    if (waiting) pthread_cond_signal(&changed);
    pthread_mutex_unlock(&lock);
}

static void pushFolder(struct folder* parent, const char* name)
{
    size_t length = strlen(name);
    struct job* job = malloc(sizeof *job + length + 1);
    memcpy(job->name, name, length + 1);
    job->parent = parent;
    job->batch = NULL;
    atomic_fetch_add(&parent->uses, 1);
    push(job);
}

static void readBatch(struct folder* folder, const char* buffer, long count)
{
    for (long at = 0; at < count;) {
        const struct dirent64* record = (const struct dirent64*)(buffer + at);
        at += record->d_reclen;
        const char* name = record->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        atomic_fetch_add_explicit(&entries, 1, memory_order_relaxed);
        struct statx sx;
        if (statx(folder->fd, name, AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC, STATX_TYPE | STATX_INO | STATX_NLINK | STATX_BLOCKS, &sx) != 0)
            continue;
        if (S_ISDIR(sx.stx_mode)) {
            if (makedev(sx.stx_dev_major, sx.stx_dev_minor) == rootDevice) pushFolder(folder, name);
            continue;
        }
        if (S_ISLNK(sx.stx_mode)) continue;
        if (sx.stx_nlink > 1 && !firstLink(makedev(sx.stx_dev_major, sx.stx_dev_minor), sx.stx_ino)) continue;
        atomic_fetch_add_explicit(&bytes, sx.stx_blocks * 512, memory_order_relaxed);
    }
}

static void list(struct folder* parent, const char* name, char* buffer)
{
    int fd = openat(parent->fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    struct folder* folder = malloc(sizeof *folder);
    folder->fd = fd;
    atomic_init(&folder->uses, 1);
    for (int batches = 0;; ++batches) {
        long count = syscall(SYS_getdents64, fd, buffer, bufferSize);
        if (count <= 0) break;
        int handOver = 0;
        if (split && batches >= splitAfter) {
            pthread_mutex_lock(&lock);
            handOver = waiting > queued;
            pthread_mutex_unlock(&lock);
        }
        if (!handOver) {
            readBatch(folder, buffer, count);
            continue;
        }
        struct job* job = malloc(sizeof *job + 1);
        job->name[0] = 0;
        job->parent = folder;
        job->batch = malloc((size_t)count);
        memcpy(job->batch, buffer, (size_t)count);
        job->length = count;
        atomic_fetch_add(&folder->uses, 1);
        push(job);
    }
    release(folder);
}

static void* work(void* unused)
{
    (void)unused;
    char* buffer = malloc(bufferSize);
    pthread_mutex_lock(&lock);
    for (;;) {
        while (!queue && active) {
            ++waiting;
            pthread_cond_wait(&changed, &lock);
            --waiting;
        }
        if (!queue) break;
        struct job* job = queue;
        queue = job->next;
        --queued;
        ++active;
        pthread_mutex_unlock(&lock);
        if (job->batch) {
            readBatch(job->parent, job->batch, job->length);
            free(job->batch);
        } else {
            list(job->parent, job->name, buffer);
        }
        release(job->parent);
        free(job);
        pthread_mutex_lock(&lock);
        if (--active == 0 && !queue) pthread_cond_broadcast(&changed);
    }
    pthread_mutex_unlock(&lock);
    free(buffer);
    return NULL;
}

int main(int argc, char** argv)
{
    int threads = (int)sysconf(_SC_NPROCESSORS_ONLN);
    int option;
    while ((option = getopt(argc, argv, "t:s")) != -1) {
        if (option == 't') threads = atoi(optarg);
        else if (option == 's') split = 1;
        else return 2;
    }
    if (optind + 1 != argc || threads < 1) {
        fprintf(stderr, "usage: %s [-t threads] [-s] folder\n", argv[0]);
        return 2;
    }
    // A queue of open folders needs more descriptors than the usual soft limit.
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    struct stat root;
    if (stat(argv[optind], &root) != 0 || !S_ISDIR(root.st_mode)) {
        perror(argv[optind]);
        return 1;
    }
    rootDevice = root.st_dev;
    struct folder* top = malloc(sizeof *top);
    top->fd = AT_FDCWD;
    atomic_init(&top->uses, 2);
    // The root is listed like any folder, opened from the working folder.
    pushFolder(top, argv[optind]);
    active = 0;
    pthread_t* helpers = calloc((size_t)threads, sizeof *helpers);
    for (int i = 1; i < threads; ++i) pthread_create(&helpers[i], NULL, work, NULL);
    work(NULL);
    for (int i = 1; i < threads; ++i) pthread_join(helpers[i], NULL);
    printf("%lu entries, %lu bytes\n", (unsigned long)atomic_load(&entries), (unsigned long)atomic_load(&bytes));
    return 0;
}
