// Reading and writing on Windows: one ReadFile or WriteFile a call, at an offset or where the
// handle stands, and a file's flush, length and room on the disk. Only disk files get here: a
// console, pipe or serial port could keep a read or write waiting for ever.
#include "files/file_windows.h"

#include <algorithm>

namespace {

// One call moves at most this much; the flow asks again for the rest.
constexpr std::size_t largestCall = 1 << 20;

OVERLAPPED at(std::int64_t offset) {
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset));
    where.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    return where;
}

} // namespace

std::int64_t readSome(const SystemObject& file, std::int64_t offset, void* bytes,
                      std::size_t size) {
    OVERLAPPED where = at(offset);
    DWORD got = 0;
    DWORD chunk = static_cast<DWORD>(std::min(size, largestCall));
    if (!ReadFile(handleOf(file), bytes, chunk, &got, offset < 0 ? nullptr : &where)) {
        return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    }
    return got;
}

std::int64_t writeSome(const SystemObject& file, std::int64_t offset, const void* bytes,
                       std::size_t size) {
    OVERLAPPED where = at(offset);
    DWORD written = 0;
    DWORD chunk = static_cast<DWORD>(std::min(size, largestCall));
    if (!WriteFile(handleOf(file), bytes, chunk, &written, offset < 0 ? nullptr : &where)) {
        return -1;
    }
    return written;
}

bool flush(const SystemObject& file) {
    return FlushFileBuffers(handleOf(file)) != 0;
}

bool setLength(const SystemObject& file, std::uint64_t length) {
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(length);
    return SetFileInformationByHandle(handleOf(file), FileEndOfFileInfo, &end, sizeof end) != 0;
}

bool reserve(const SystemObject& file, std::uint64_t size) {
    // Room is only ever added: an allocation below the file's length would cut it.
    LARGE_INTEGER length{};
    if (!GetFileSizeEx(handleOf(file), &length) ||
        static_cast<std::uint64_t>(length.QuadPart) >= size) {
        return true;
    }
    FILE_ALLOCATION_INFO room{};
    room.AllocationSize.QuadPart = static_cast<LONGLONG>(size);
    return SetFileInformationByHandle(handleOf(file), FileAllocationInfo, &room, sizeof room) ||
           GetLastError() != ERROR_DISK_FULL;
}
