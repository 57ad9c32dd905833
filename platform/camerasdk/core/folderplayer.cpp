/*
 * Plays the image files of a folder as emulated frames. Each renderNext call takes the next file
 * in name order, renders it at the requested size, format and mirroring, and copies it into the
 * frame buffer. rescan lists the folder again when its modification time changes or after a file
 * went missing. Each file is statted before use, so a rewritten file is decoded anew. Renders are
 * kept in a small most-recent-first cache keyed by file identity and render settings, and the last
 * good frame is repeated when a file cannot be decoded. All decoding runs on one DecodingThread
 * shared by the players, which a player joins on its first decode and leaves through stopDecoding
 * or its destruction.
 */
#include "folderplayer.h"

#include "pixelconvert.h"

#include <QDebug>
#include <QString>


#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

#include <pthread.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace camcore {

namespace {

// The cache holds at most this many renders, and the oldest, at the back, is dropped first.
constexpr size_t kCachedFrames = 8;

bool isImageFile(const fs::path &file)
{
    static const char *const kExtensions[] = {".png", ".bmp", ".jpg", ".jpeg", ".tif", ".tiff", ".pgm", ".ppm"};
    const std::string name = file.filename().string();
    // Hidden names are skipped, and the extension is compared without regard to case. "Shot.JPG"
    // counts as an image, while ".cover.png" and "notes.txt" do not.
    if (name.empty() || name.front() == '.')
        return false;
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return std::find_if(std::begin(kExtensions), std::end(kExtensions),
                        [&](const char *e) { return extension == e; })
           != std::end(kExtensions);
}

// Modification time (ns), size and inode of a file in one call; a file
// replaced by a rename shows a new inode even when time and size match.
bool statFile(const std::string &file, int64_t *modified, uint64_t *size, uint64_t *inode)
{
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0)
        return false;
    *modified = int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    *size = uint64_t(info.st_size);
    *inode = uint64_t(info.st_ino);
    return true;
}

QString text(const std::string &s)
{
    return QString::fromStdString(s);
}

}  // namespace

// Files are decoded on one thread for every player. Each emulated camera
// plays from a thread of its own, and the decoding buffers would otherwise
// stay behind in each of those threads' heaps once a file is decoded.
// The players that play share it (shared), and it ends with the last of
// them: when the last camera stops streaming, or the last player goes.
class FolderPlayer::DecodingThread
{
public:
    static std::shared_ptr<DecodingThread> shared()
    {
        static std::mutex sharing;
        // Only players hold the thread alive. After the last one lets go, the next call starts a
        // fresh thread.
        static std::weak_ptr<DecodingThread> current;
        std::lock_guard<std::mutex> guard(sharing);
        std::shared_ptr<DecodingThread> thread = current.lock();
        if (!thread) {
            // std::make_shared cannot reach the private constructor, so the object is made with
            // new.
            thread.reset(new DecodingThread);
            current = thread;
        }
        return thread;
    }

    ~DecodingThread()
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            // ending is set under the lock so the loop's wait predicate is sure to see it before
            // join.
            ending = true;
        }
        changed.notify_all();
        worker.join();
    }
    DecodingThread(const DecodingThread &) = delete;
    DecodingThread &operator=(const DecodingThread &) = delete;

    // Runs `work` there, one caller at a time, and returns when it is done;
    // what it throws is thrown here.
    void run(const std::function<void()> &work)
    {
        std::unique_lock<std::mutex> guard(lock);
        // Callers queue here until the single job slot is free.
        changed.wait(guard, [this] { return job == nullptr; });
        // The pointer stays valid because run blocks until the worker marks the job done.
        job = &work;
        done = false;
        changed.notify_all();
        changed.wait(guard, [this] { return done; });
        // Clearing job and notifying lets the next queued caller proceed. The failure is taken
        // while the lock is still held.
        job = nullptr;
        const std::exception_ptr error = std::exchange(failure, nullptr);
        changed.notify_all();
        if (error)
            std::rethrow_exception(error);
    }

private:
    DecodingThread() : worker([this] { loop(); }) {}

    void loop()
    {
        pthread_setname_np(pthread_self(), "frame decoding");
        std::unique_lock<std::mutex> guard(lock);
        for (;;) {
            // Requiring !done keeps a finished job from running again before run clears the slot.
            changed.wait(guard, [this] { return ending || (job != nullptr && !done); });
            if (ending)
                return;
            const std::function<void()> *work = job;
            // The lock is released while the work runs, so other callers wait on the condition
            // rather than on the mutex.
            guard.unlock();
            std::exception_ptr error;
            try {
                (*work)();
            } catch (...) {
                // Anything the work throws is captured here and rethrown in the calling thread by
                // run.
                error = std::current_exception();
            }
            guard.lock();
            failure = error;
            done = true;
            changed.notify_all();
        }
    }

    std::mutex lock;
    std::condition_variable changed;
    const std::function<void()> *job = nullptr;
    bool done = false;
    bool ending = false;
    std::exception_ptr failure;
    std::thread worker;  // last: it starts with everything above in place
};

// One cached render holds the file's identity (path, time, size, inode), the settings it was made
// with, and its pixels.
struct FolderPlayer::Rendered {
    std::string path;
    int64_t modified = 0;
    uint64_t size = 0;
    uint64_t inode = 0;
    int width = 0;
    int height = 0;
    uint32_t format = 0;
    bool mirrorX = false;
    bool mirrorY = false;
    std::vector<uint8_t> pixels;

    // An earlier version of the file: the folder never shows it again.
    bool supersededBy(const FileEntry &f) const
    {
        // Only a render of the same path whose time, size or inode differs counts as superseded.
        return path == f.path && (modified != f.modified || size != f.size || inode != f.inode);
    }
    bool matches(const FileEntry &f, int w, int h, uint32_t fmt, bool mx, bool my) const
    {
        return path == f.path && !supersededBy(f) && width == w && height == h && format == fmt && mirrorX == mx
               && mirrorY == my;
    }
};

FolderPlayer::FolderPlayer(std::string folder) : path(std::move(folder)) {}

FolderPlayer::~FolderPlayer() = default;

void FolderPlayer::stopDecoding()
{
    decoding.reset();
}

void FolderPlayer::rescan()
{
    int64_t modified = 0;
    uint64_t size = 0;
    uint64_t inode = 0;
    // folderModified set to -2 marks an unreadable folder. The warning shows once until the folder
    // can be read again, and the file list is emptied.
    if (!statFile(path, &modified, &size, &inode)) {
        if (folderModified != -2)
            qWarning().noquote() << "emulated camera: frames folder" << text(path) << "cannot be read";
        folderModified = -2;
        files.clear();
        return;
    }
    // A folder's time changes with additions, removals and renames but not with edits inside a
    // file, which the per-file stat in renderNext covers.
    if (modified == folderModified)
        return;
    folderModified = modified;

    std::vector<FileEntry> found;
    std::error_code error;
    // If the folder cannot be opened, the error_code form ends the loop at once and leaves the
    // list empty.
    for (const auto &item : fs::directory_iterator(path, error)) {
        std::error_code itemError;
        if (!item.is_regular_file(itemError) || !isImageFile(item.path()))
            continue;
        // The file's identity stays zero until renderNext stats it on first play.
        found.push_back({item.path().string(), 0, 0, 0});
    }
    std::sort(found.begin(), found.end(),
              [](const FileEntry &a, const FileEntry &b) { return a.path < b.path; });
    files = std::move(found);
    // When the list shrank below the position, playback starts over at the first file.
    if (next >= files.size())
        next = 0;
}

std::shared_ptr<const FolderPlayer::Rendered> FolderPlayer::render(const FileEntry &file, int width,
                                                                    int height, uint32_t format,
                                                                    bool mirrorX, bool mirrorY)
{
    // A hit is moved to the front, so the back always holds the least recently used render.
    for (auto it = cache.begin(); it != cache.end(); ++it) {
        if ((*it)->matches(file, width, height, format, mirrorX, mirrorY)) {
            cache.splice(cache.begin(), cache, it);
            return cache.front();
        }
    }

    auto rendered = std::make_shared<Rendered>();
    bool decoded = false;
    bool renderedOk = false;
    if (!decoding)
        decoding = DecodingThread::shared();
    decoding->run([&] {
        const PictureRender outcome =
            renderPictureFile(file.path, width, height, format, mirrorX, mirrorY, rendered->pixels);
        // NotAPicture is logged. Any other outcome that is not Rendered returns nullptr without a
        // message, and neither outcome is cached.
        decoded = outcome != PictureRender::NotAPicture;
        renderedOk = outcome == PictureRender::Rendered;
    });
    if (!decoded) {
        // The key joins path and modification time, so a failing file warns once until it is
        // rewritten.
        const std::string failure = file.path + "@" + std::to_string(file.modified);
        if (failure != lastFailure)
            qWarning().noquote() << "emulated camera: cannot decode" << text(file.path)
                                 << "- keeping the last image";
        lastFailure = failure;
        return nullptr;
    }
    if (!renderedOk)
        return nullptr;
    rendered->path = file.path;
    rendered->modified = file.modified;
    rendered->size = file.size;
    rendered->inode = file.inode;
    rendered->width = width;
    rendered->height = height;
    rendered->format = format;
    rendered->mirrorX = mirrorX;
    rendered->mirrorY = mirrorY;

    // Older versions of the same path are dropped first, so the cache never holds two versions of
    // one file.
    cache.remove_if([&file](const std::shared_ptr<const Rendered> &r) { return r->supersededBy(file); });
    cache.push_front(rendered);
    if (cache.size() > kCachedFrames)
        cache.pop_back();
    return rendered;
}

bool FolderPlayer::renderNext(uint8_t *dst, size_t dstBytes, int width, int height, uint32_t format,
                              bool mirrorX, bool mirrorY)
{
    const size_t bytes = packedFrameBytes(width, height, format);
    // The call returns false, writing nothing, when there is no buffer, the format gives a size of
    // 0, or the frame is larger than dstBytes. Past this check it always returns true.
    if (!dst || bytes == 0 || bytes > dstBytes)
        return false;

    rescan();
    std::shared_ptr<const Rendered> frame;
    if (!files.empty()) {
        FileEntry &file = files[next];
        // The position moves on before the stat, so with three files the order is 0, 1, 2, 0, and
        // a missing file is simply passed over.
        next = (next + 1) % files.size();
        // The stat updates the entry's time, size and inode, which render compares against cached
        // renders.
        if (statFile(file.path, &file.modified, &file.size, &file.inode))
            frame = render(file, width, height, format, mirrorX, mirrorY);
        else
            folderModified = -1;  // the file went away: list the folder again
        // This is reset so that a folder which becomes empty warns again.
        emptyLogged = false;
    } else if (!emptyLogged) {
        qWarning().noquote() << "emulated camera: no image in" << text(path);
        emptyLogged = true;
    }

    if (frame)
        lastGood = frame;
    // The last good frame is reused only at the same size and format, even if its mirroring
    // differs. After a decode failure the previous image is therefore repeated.
    if (lastGood && lastGood->width == width && lastGood->height == height
        && lastGood->format == format) {
        std::memcpy(dst, lastGood->pixels.data(), bytes);
        return true;
    }
    // Nothing decoded yet, or only at another sensor size or format.
    std::memset(dst, 0, bytes);
    return true;
}

}  // namespace camcore
