#pragma once

#include <string>

namespace qd {

/// Keeps a second instance of the program off a root. Take it before the board is made. It ends with this object, with
/// the process however that ends, and at a reboot.
class InstanceLock {
public:
    /// Creates the root's folder "board". Throws std::runtime_error, with one line for the user, when it is unusable.
    explicit InstanceLock(const std::string& rootFolder);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    /// False when another instance runs on this root.
    bool held() const { return held_; }

private:
    int file_ = -1;
    bool held_ = false;
};

} // namespace qd
