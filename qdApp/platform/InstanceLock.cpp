#include "platform/InstanceLock.h"

#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qd {

InstanceLock::InstanceLock(const std::string& rootFolder)
{
    const auto folder = std::filesystem::path(rootFolder) / "board";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!error) {
        file_ = open((folder / "instance.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, DEFFILEMODE);
        if (file_ < 0)
            error.assign(errno, std::generic_category());
    }
    if (error)
        throw std::runtime_error("cannot use " + folder.string() + ": " + error.message());
    held_ = flock(file_, LOCK_EX | LOCK_NB) == 0;
}

InstanceLock::~InstanceLock()
{
    close(file_);
}

} // namespace qd
