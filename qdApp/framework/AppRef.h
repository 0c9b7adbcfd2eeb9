#pragma once

#include "framework/BaseApp.h"

#include <utility>

namespace qd {

/// An app and the count of its users. It outlives the app, so a thread that found it in a slot just before the app
/// was taken out can still ask, and be turned away.
struct AppAnchor {
    static constexpr s32 closed = -(1 << 30);

    std::atomic<s32> uses = 0;
    CqdBaseApp* app = nullptr;

    bool BeginUse()
    {
        if (uses.fetch_add(1, std::memory_order_acquire) >= 0)
            return true;
        EndUse();
        return false;
    }
    void EndUse() { uses.fetch_sub(1, std::memory_order_release); }
};

/// An app, kept alive for as long as this exists, or none. It holds no lock. Keep it for a call or a pass, not longer:
/// whoever removes the app waits for it.
template <class App = CqdBaseApp>
class AppRefTo {
public:
    AppRefTo() = default;
    explicit AppRefTo(AppAnchor* anchor) requires std::is_same_v<App, CqdBaseApp>
    {
        if (anchor && anchor->BeginUse()) {
            anchor_ = anchor;
            app_ = anchor->app;
        }
    }
    /// None unless the app is an `App`, which may also be an interface that it offers.
    template <class Other>
    explicit AppRefTo(AppRefTo<Other>&& other) : app_(dynamic_cast<App*>(other.app_))
    {
        if (app_) {
            anchor_ = std::exchange(other.anchor_, nullptr);
            other.app_ = nullptr;
        }
    }
    AppRefTo(AppRefTo&& other) noexcept
        : anchor_(std::exchange(other.anchor_, nullptr)), app_(std::exchange(other.app_, nullptr))
    {
    }
    AppRefTo& operator=(AppRefTo&& other) noexcept
    {
        std::swap(anchor_, other.anchor_);
        std::swap(app_, other.app_);
        return *this;
    }
    ~AppRefTo()
    {
        if (anchor_)
            anchor_->EndUse();
    }

    explicit operator bool() const { return app_ != nullptr; }
    App* operator->() const { return app_; }
    App& operator*() const { return *app_; }

private:
    template <class>
    friend class AppRefTo;
    AppAnchor* anchor_ = nullptr;
    App* app_ = nullptr;
};

using AppRef = AppRefTo<>;

} // namespace qd
