#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace fw {

/// A change notice heard by any number of listeners. listen() hands back a
/// Subscription that the listener keeps as a member: it hears the notice as
/// long as it keeps the subscription, and no listener replaces another.
/// Either side may end first.
class Notice {
    struct Listener {
        std::function<void()> call;
        bool active = true;
    };
    using Listeners = std::vector<std::shared_ptr<Listener>>;

public:
    /// One listener's hold on a notice; ending it (destroying, reset(),
    /// assigning another) stops the calls, also during a notice.
    class Subscription {
    public:
        Subscription() = default;
        Subscription(Subscription&& other) noexcept = default;
        Subscription& operator=(Subscription&& other) noexcept;
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;
        ~Subscription() { reset(); }

        void reset();
        bool active() const { return listener_ && listener_->active && !listeners_.expired(); }

    private:
        friend class Notice;
        Subscription(std::weak_ptr<Listeners> listeners, std::shared_ptr<Listener> listener)
            : listeners_(std::move(listeners)), listener_(std::move(listener)) {}
        std::weak_ptr<Listeners> listeners_;
        std::shared_ptr<Listener> listener_;
    };

    Notice() = default;
    /// Listeners not yet told of a notice in progress are not told.
    ~Notice();
    Notice(const Notice&) = delete;
    Notice& operator=(const Notice&) = delete;

    [[nodiscard]] Subscription listen(std::function<void()> call);
    /// Calls every listener, in the order they came. One that ends meanwhile
    /// (or whose notice ends) is not called; one that comes meanwhile hears
    /// the next notice.
    void notify() const;

private:
    std::shared_ptr<Listeners> listeners_ = std::make_shared<Listeners>();
};

}  // namespace fw
