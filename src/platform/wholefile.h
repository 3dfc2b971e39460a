#pragma once
// A file written whole or not at all: the new contents go to a fresh file of a unique name
// beside the target (created with O_CREAT | O_EXCL | O_NOFOLLOW, so never through a file or
// link someone else put there), which is then renamed over the target. A failed write leaves
// the old file as it was and removes only the fresh file. For files written at one go (PNG
// pictures, a sweep's manifest and job files); the file slots have their own replacement with
// fsync for the results snapshot and the command file.
//
// An output whose name is, or through links resolves to, a character device or a FIFO
// (/dev/stdout, /dev/null, a named pipe) is written in place instead: never renamed over or
// removed, so a device node stays a device node. A block device or a socket is refused. A
// regular file or a link at the name keeps the rule above (the link is replaced, not followed).
#include <cstddef>
#include <string>

namespace travek5 {

// False, with the reason (naming path) in error, when the file could not be written. mode is the
// new file's permission bits before the umask.
// True when path is, or through links resolves to, a character device or a FIFO: a stream that
// replaceWholeFile writes in place (and that needs no file-name ending to say what it holds).
bool isStreamOutput(const std::string& path);

bool replaceWholeFile(const std::string& path, const void* data, size_t size, unsigned mode,
                      std::string& error);

}  // namespace travek5
