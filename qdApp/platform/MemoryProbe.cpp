#include "platform/MemoryProbe.h"

#include "platform/HostFolder.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace qd {

// The kernel answers a bad address with an error instead of a signal, so it is given a byte of each page to send.
bool isReadablePointer(const void* pointer, size_t length)
{
    const auto first = reinterpret_cast<uintptr_t>(pointer);
    int ends[2];
    if (!pointer || length == 0 || length > UINTPTR_MAX - first || pipe2(ends, O_CLOEXEC) != 0)
        return false;
    const host::Descriptor out(ends[0]);
    const host::Descriptor in(ends[1]);

    const auto pageSize = static_cast<uintptr_t>(getpagesize());
    for (uintptr_t address = first; address < first + length; address += pageSize - address % pageSize) {
        u8 byte = 0;
        if (syscall(SYS_write, in.get(), address, 1) != 1 || read(out.get(), &byte, 1) != 1)
            return false;
    }
    return true;
}

} // namespace qd
