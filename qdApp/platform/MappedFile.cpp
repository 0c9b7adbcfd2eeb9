#include "platform/MappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qd::host {

MappedFile::MappedFile(const std::string& hostPath, size_t size)
{
    const int file = open(hostPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, DEFFILEMODE);
    if (file < 0)
        return;
    if (posix_fallocate(file, 0, static_cast<off_t>(size)) == 0) {
        if (void* mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0); mapped != MAP_FAILED)
            bytes_ = {static_cast<u8*>(mapped), size};
    }
    close(file);
}

MappedFile::~MappedFile()
{
    if (!bytes_.empty())
        munmap(bytes_.data(), bytes_.size());
}

} // namespace qd::host
