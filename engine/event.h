// An ordered list of handlers, as buttons and input fields carry them. Handlers added while
// the event is being invoked run from the next invocation on; removing them during an
// invocation takes effect at once.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    void add(Handler handler) { handlers_->push_back(std::move(handler)); }
    void removeAll() { handlers_ = std::make_shared<std::vector<Handler>>(); }
    // Removes every handler and adds this one.
    void replace(Handler handler) {
        removeAll();
        add(std::move(handler));
    }
    std::size_t size() const { return handlers_->size(); }
    bool empty() const { return handlers_->empty(); }

    void invoke(Args... args) {
        // A handler may clear or replace the list (or destroy the owner): keep the list that is
        // running alive, and stop at the first change.
        auto list = handlers_;
        const std::size_t count = list->size();
        for (std::size_t i = 0; i < count && i < list->size(); ++i) {
            Handler handler = (*list)[i];
            if (handler) handler(args...);
            if (list != handlers_) break;
        }
    }

private:
    std::shared_ptr<std::vector<Handler>> handlers_ = std::make_shared<std::vector<Handler>>();
};

}  // namespace engine
