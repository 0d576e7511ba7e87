#pragma once

#include <functional>
#include <unordered_map>

namespace fw {

/// What an update handler may say of a command: whether it can run now and
/// whether its menu item carries a check.
struct CommandState {
    bool enabled = true;
    bool checkable = false;
    bool checked = false;
};

class CommandTarget;

/// A target's table of command handlers, by command id:
///   commands.on(ID_EDIT_FIND, &NotesView::OnEditFind);
class CommandMap {
public:
    explicit CommandMap(CommandTarget* owner) : owner_(owner) {}

    template <class T>
    void on(int id, void (T::*handler)()) {
        T* self = static_cast<T*>(owner_);
        handlers_[id] = [self, handler] { (self->*handler)(); };
    }
    void on(int id, std::function<void()> handler) { handlers_[id] = std::move(handler); }

    /// An update handler decides the enabled and checked state of a command
    /// that this target answers.
    void onUpdate(int id, std::function<void(CommandState&)> update) { updates_[id] = std::move(update); }

    bool answers(int id) const { return handlers_.count(id) != 0; }
    bool run(int id) const;
    bool update(int id, CommandState& state) const;

private:
    CommandTarget* owner_;
    std::unordered_map<int, std::function<void()>> handlers_;
    std::unordered_map<int, std::function<void(CommandState&)>> updates_;
};

/// Anything on the command route: view, document, frames, application.
class CommandTarget {
public:
    virtual ~CommandTarget() = default;

    /// Runs the command if this target answers it.
    virtual bool OnCommand(int id) { return commands.run(id); }
    /// Fills the state of a command this target answers; false if it does not.
    virtual bool OnUpdateCommand(int id, CommandState& state) { return commands.update(id, state); }

protected:
    CommandMap commands{this};
};

inline bool CommandMap::run(int id) const {
    auto it = handlers_.find(id);
    if (it == handlers_.end()) return false;
    it->second();
    return true;
}

inline bool CommandMap::update(int id, CommandState& state) const {
    if (!answers(id)) return false;
    auto it = updates_.find(id);
    if (it != updates_.end()) it->second(state);
    return true;
}

}  // namespace fw
