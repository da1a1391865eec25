#pragma once
// A capped list: at most maxLength entries (0 = unlimited), the oldest
// dropped first. A FixedList is a handle: a copy of the handle is the same
// list (same entries, same identity), like passing the list object around.
// copyFixedList makes a new list object (a new identity) over the same
// entries, which is how a notifier publishes an addition:
//
//   FixedList<Log> logs(1000);
//   auto next = copyFixedList(logs);    // a new object over the same entries
//   addToFixedList(next, line);         // also visible through logs
//   notifier.setState(next);            // new identity: listeners are told
//   auto shown = fixedListItems(next);  // a snapshot, oldest first
//
// State holders compare FixedLists by identity() (rx's automatic policy): a
// new object always notifies, the same object never does; there is no ==.
// An entry of the wrong type is a compile error.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace corvanta::base {

template <typename T>
class FixedList {
public:
    using value_type = T;

    // An empty list; maxLength 0 means unlimited.
    explicit FixedList(int maxLength = 0) : FixedList(maxLength, std::vector<T>{}) {}

    // The given entries become the storage (moved, not duplicated) and are
    // trimmed at once.
    FixedList(int maxLength, std::vector<T> initial)
        : entries_(std::make_shared<std::deque<T>>(std::make_move_iterator(initial.begin()),
                                                   std::make_move_iterator(initial.end()))),
          maxLength_(maxLength < 0 ? 0 : maxLength),
          identity_(nextIdentity())
    {
        truncate();
    }

    int maxLength() const { return maxLength_; }
    std::size_t size() const { return entries_->size(); }
    bool empty() const { return entries_->empty(); }
    const T& at(std::size_t i) const { return entries_->at(i); }
    // The newest entry; throws std::out_of_range on an empty list.
    const T& last() const { return entries_->at(entries_->size() - 1); }

    // Appends at the end, then trims. Const because it changes the shared
    // entries, never the handle: appending to a notifier's current list in
    // place (appendLog) needs no new object and tells nobody.
    void add(T entry) const
    {
        entries_->push_back(std::move(entry));
        truncate();
    }

    // A new list object with the same capacity over the same storage.
    FixedList copy() const { return FixedList(entries_, maxLength_); }

    // A snapshot of the entries, oldest first; later additions do not change it.
    std::vector<T> items() const { return std::vector<T>(entries_->begin(), entries_->end()); }

    // Drops the oldest entries over maxLength in one step.
    void truncate() const
    {
        if (maxLength_ == 0)
            return;
        auto limit = static_cast<std::size_t>(maxLength_);
        if (entries_->size() > limit)
            entries_->erase(entries_->begin(), entries_->begin() + static_cast<std::ptrdiff_t>(entries_->size() - limit));
    }

    // Identity of the list object: equal for copies of one handle, different
    // for every construction and copyFixedList.
    std::uint64_t identity() const { return identity_; }
    // True when both handles use the same storage (a list and its copies).
    bool sharesEntriesWith(const FixedList& other) const { return entries_ == other.entries_; }

private:
    FixedList(std::shared_ptr<std::deque<T>> entries, int maxLength)
        : entries_(std::move(entries)), maxLength_(maxLength), identity_(nextIdentity())
    {
    }

    static std::uint64_t nextIdentity()
    {
        static std::atomic<std::uint64_t> counter{0};
        return ++counter;
    }

    // Shared by the copies made with copy(); the handle itself is a value.
    std::shared_ptr<std::deque<T>> entries_;
    int maxLength_ = 0;
    std::uint64_t identity_ = 0;
};

// The free-function forms the state code uses.
template <typename T>
void addToFixedList(const FixedList<T>& list, T entry)
{
    list.add(std::move(entry));
}

template <typename T>
FixedList<T> copyFixedList(const FixedList<T>& list)
{
    return list.copy();
}

template <typename T>
std::vector<T> fixedListItems(const FixedList<T>& list)
{
    return list.items();
}

template <typename T>
void truncateFixedList(const FixedList<T>& list)
{
    list.truncate();
}

}  // namespace corvanta::base
