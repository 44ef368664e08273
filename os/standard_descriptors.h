// Descriptors 0, 1 and 2 open before a program opens any file of its own. A program started with
// one of them closed would otherwise be handed that number by its next open, and then whatever it
// reads from standard input or writes to standard output or error would land in that file.
// Platform: POSIX.
#pragma once

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, for reading on 0 and for
// writing on 1 and 2. False when one of them cannot be opened: the program must then open nothing.
inline bool openStandardDescriptors() {
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF)
            continue;
        // Every lower descriptor is open by now, so the lowest free one is this one.
        int opened = open("/dev/null", descriptor == 0 ? O_RDONLY : O_WRONLY);
        if (opened != descriptor) {
            if (opened >= 0)
                close(opened);
            return false;
        }
    }
    return true;
}
