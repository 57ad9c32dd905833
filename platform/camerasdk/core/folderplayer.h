#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace camcore {

// Plays the images of a folder as the frames of an emulated camera: each
// frame shows the next image in name order, round and round, so one image
// in the folder is a still scene and several are a film. Whoever writes into
// the folder changes what the camera sees from the next frame on. Writers
// should write under a name beginning with "." and rename, so the camera
// never meets half a file; a file that does not decode keeps the last image.
//
// Images of another size are scaled to the sensor. Decoded frames are kept
// (a few at a time) until their file changes, so a still scene costs one
// copy per frame.
class FolderPlayer
{
public:
    explicit FolderPlayer(std::string folder);
    ~FolderPlayer();
    FolderPlayer(const FolderPlayer &) = delete;
    FolderPlayer &operator=(const FolderPlayer &) = delete;

    const std::string &folder() const { return path; }

    // Renders the next image into dst as a sensor of this size and pixel
    // format gives it (mirrored when asked). With no usable image yet the
    // frame is black. false when the format or size cannot be rendered.
    bool renderNext(uint8_t *dst, size_t dstBytes, int width, int height, uint32_t format,
                    bool mirrorX, bool mirrorY);
    // Decoded frames held now. A file's earlier versions are let go as soon
    // as its new one decodes.
    size_t framesKept() const { return cache.size(); }
    // The camera stopped playing: this player no longer keeps the decoding
    // thread it shares with the others (the next frame takes it again).
    void stopDecoding();

private:
    class DecodingThread;
    struct FileEntry {
        std::string path;
        int64_t modified = 0;  // nanoseconds
        uint64_t size = 0;
        uint64_t inode = 0;
    };
    struct Rendered;

    void rescan();
    std::shared_ptr<const Rendered> render(const FileEntry &file, int width, int height,
                                           uint32_t format, bool mirrorX, bool mirrorY);

    std::string path;
    int64_t folderModified = -1;
    std::vector<FileEntry> files;
    size_t next = 0;
    std::list<std::shared_ptr<const Rendered>> cache;  // newest first
    std::shared_ptr<const Rendered> lastGood;
    std::string lastFailure;  // logged once per file version
    bool emptyLogged = false;
    std::shared_ptr<DecodingThread> decoding;  // from the first frame on
};

}  // namespace camcore
