#include "notice.h"

#include <algorithm>

namespace fw {

Notice::Subscription& Notice::Subscription::operator=(Subscription&& other) noexcept {
    if (this != &other) {
        reset();
        listeners_ = std::move(other.listeners_);
        listener_ = std::move(other.listener_);
    }
    return *this;
}

void Notice::Subscription::reset() {
    if (!listener_) return;
    listener_->active = false;
    if (const std::shared_ptr<Listeners> listeners = listeners_.lock()) std::erase(*listeners, listener_);
    listener_.reset();
    listeners_.reset();
}

Notice::~Notice() {
    for (const std::shared_ptr<Listener>& listener : *listeners_) listener->active = false;
}

Notice::Subscription Notice::listen(std::function<void()> call) {
    auto listener = std::make_shared<Listener>(Listener{std::move(call)});
    listeners_->push_back(listener);
    return Subscription(listeners_, std::move(listener));
}

void Notice::notify() const {
    // A listener may end itself or others, or the notice's owner, while it
    // is told: call from a copy, and only those still listening.
    const Listeners snapshot = *listeners_;
    for (const std::shared_ptr<Listener>& listener : snapshot)
        if (listener->active) listener->call();
}

}  // namespace fw
