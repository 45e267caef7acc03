#pragma once
// Ordered containers whose copies share their entries: a copy costs a pointer, and a change makes
// new nodes only on the path from the root to what it changes (about log2 n of them), sharing every
// other node and every entry with the copies before it. Made for the states a timeline keeps, one
// per step, each the one before it with a few entries changed: as plain maps their memory grew
// with the square of the steps. Entries never change once made, so copies may be read from any
// thread; one object is changed by one thread at a time, as a std::map is.
#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace TolvaCore {

/// A balanced search tree (AVL) of immutable nodes. Iterators stay valid while the map they came
/// from is not changed; a change through one copy never shows in another.
template <class Key, class Value, class Compare = std::less<Key>>
class SharedMap {
    struct Node;
    using Link = std::shared_ptr<const Node>;

public:
    using key_type = Key;
    using mapped_type = Value;
    using value_type = std::pair<const Key, Value>;
    using Entry = std::shared_ptr<const value_type>;

    class Iterator {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = SharedMap::value_type;
        using difference_type = std::ptrdiff_t;
        using pointer = const value_type*;
        using reference = const value_type&;

        Iterator() = default;
        reference operator*() const { return *node()->entry; }
        pointer operator->() const { return node()->entry.get(); }
        Iterator& operator++() {
            const Node* at = node();
            if (at->right) return descend(at->right.get(), &Node::left);
            return climbFrom(&Node::right);
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++*this;
            return before;
        }
        /// From the end, to the last entry.
        Iterator& operator--() {
            if (depth_ == 0) return root_ ? descend(root_, &Node::right) : *this;
            const Node* at = node();
            if (at->left) return descend(at->left.get(), &Node::right);
            return climbFrom(&Node::left);
        }
        Iterator operator--(int) {
            Iterator before = *this;
            --*this;
            return before;
        }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.current() == b.current(); }

    private:
        friend class SharedMap;
        explicit Iterator(const Node* root) : root_(root) {}
        const Node* node() const { return path_[depth_ - 1]; }
        const Node* current() const { return depth_ == 0 ? nullptr : node(); }
        // Goes down from `from` along `side` to the last node there.
        Iterator& descend(const Node* from, Link Node::*side) {
            for (const Node* n = from; n; n = (n->*side).get()) {
                assert(depth_ < path_.size());
                path_[depth_++] = n;
            }
            return *this;
        }
        // Climbs while leaving a `side` child: the first node reached the other way is next.
        Iterator& climbFrom(Link Node::*side) {
            for (;;) {
                const Node* child = path_[--depth_];
                if (depth_ == 0 || (node()->*side).get() != child) return *this;
            }
        }

        const Node* root_ = nullptr;
        // Root to current node. The height of an AVL tree of n nodes is below 1.45 log2(n + 2),
        // so 96 holds every tree that fits in memory.
        std::array<const Node*, 96> path_{};
        size_t depth_ = 0;
    };
    using const_iterator = Iterator;
    using iterator = Iterator;

    SharedMap() = default;
    /// As std::map, the first entry of a key is kept.
    SharedMap(std::initializer_list<value_type> entries) {
        for (const auto& [key, value] : entries)
            if (!contains(key)) set(key, value);
    }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    Iterator begin() const {
        Iterator it(root_.get());
        return root_ ? it.descend(root_.get(), &Node::left) : it;
    }
    Iterator end() const { return Iterator(root_.get()); }
    Iterator find(const Key& key) const {
        Iterator it(root_.get());
        return search(key, [&it](const Node* n) { it.path_[it.depth_++] = n; }) ? it : end();
    }
    /// The value under `key`, or null.
    const Value* lookup(const Key& key) const {
        const Node* n = nodeOf(key);
        return n ? &n->entry->second : nullptr;
    }
    bool contains(const Key& key) const { return lookup(key) != nullptr; }
    /// Throws std::out_of_range without an entry, as std::map does.
    const Value& at(const Key& key) const {
        if (const Value* value = lookup(key)) return *value;
        throw std::out_of_range("SharedMap::at");
    }

    /// Adds the entry, or replaces the value under `key`.
    void set(const Key& key, Value value) {
        bool added = false;
        root_ = insert(root_, std::make_shared<const value_type>(key, std::move(value)), added);
        size_ += added;
    }
    /// Whether there was an entry to remove.
    bool erase(const Key& key) {
        bool removed = false;
        root_ = remove(root_, key, removed);
        size_ -= removed;
        return removed;
    }

    /// Calls visit(entry) for each entry of this map that `earlier` does not hold: a new key, or a
    /// key set again since. Subtrees the two maps share are passed over, so after a few changes
    /// to a copy this costs about log2 n lookups a change, however large the map.
    template <class Visit>
    void forEachChange(const SharedMap& earlier, Visit&& visit) const {
        changesUnder(root_.get(), earlier, visit);
    }

    std::map<Key, Value, Compare> toMap() const { return std::map<Key, Value, Compare>(begin(), end()); }

private:
    struct Node {
        Entry entry;
        Link left, right;
        int height;
    };

    // The node of `key`, or null; `pass` sees every node on the way down to it.
    template <class Pass>
    const Node* search(const Key& key, Pass&& pass) const {
        for (const Node* n = root_.get(); n;) {
            pass(n);
            if (less_(key, n->entry->first))
                n = n->left.get();
            else if (less_(n->entry->first, key))
                n = n->right.get();
            else
                return n;
        }
        return nullptr;
    }
    const Node* nodeOf(const Key& key) const {
        return search(key, [](const Node*) {});
    }
    // A node `earlier` holds itself holds its whole subtree there too.
    template <class Visit>
    void changesUnder(const Node* n, const SharedMap& earlier, Visit& visit) const {
        if (!n) return;
        const Node* held = earlier.nodeOf(n->entry->first);
        if (held == n) return;
        if (!held || held->entry != n->entry) visit(*n->entry);
        changesUnder(n->left.get(), earlier, visit);
        changesUnder(n->right.get(), earlier, visit);
    }

    static int height(const Link& n) { return n ? n->height : 0; }
    static Link make(Entry entry, Link left, Link right) {
        const int h = 1 + std::max(height(left), height(right));
        return std::make_shared<const Node>(Node{std::move(entry), std::move(left), std::move(right), h});
    }
    // A node over two subtrees whose heights differ by at most two, rotated to differ by one at most.
    static Link balance(Entry entry, Link left, Link right) {
        if (height(left) > height(right) + 1) {
            if (height(left->left) >= height(left->right))
                return make(left->entry, left->left, make(std::move(entry), left->right, std::move(right)));
            const Node& inner = *left->right;
            return make(inner.entry, make(left->entry, left->left, inner.left),
                        make(std::move(entry), inner.right, std::move(right)));
        }
        if (height(right) > height(left) + 1) {
            if (height(right->right) >= height(right->left))
                return make(right->entry, make(std::move(entry), std::move(left), right->left), right->right);
            const Node& inner = *right->left;
            return make(inner.entry, make(std::move(entry), std::move(left), inner.left),
                        make(right->entry, inner.right, right->right));
        }
        return make(std::move(entry), std::move(left), std::move(right));
    }
    Link insert(const Link& n, Entry entry, bool& added) const {
        if (!n) {
            added = true;
            return make(std::move(entry), nullptr, nullptr);
        }
        if (less_(entry->first, n->entry->first))
            return balance(n->entry, insert(n->left, std::move(entry), added), n->right);
        if (less_(n->entry->first, entry->first))
            return balance(n->entry, n->left, insert(n->right, std::move(entry), added));
        return make(std::move(entry), n->left, n->right);
    }
    static Link removeFirst(const Link& n, Entry& first) {
        if (!n->left) {
            first = n->entry;
            return n->right;
        }
        return balance(n->entry, removeFirst(n->left, first), n->right);
    }
    // An unchanged subtree is handed back as it was, shared.
    Link remove(const Link& n, const Key& key, bool& removed) const {
        if (!n) return n;
        if (less_(key, n->entry->first)) {
            Link left = remove(n->left, key, removed);
            return removed ? balance(n->entry, std::move(left), n->right) : n;
        }
        if (less_(n->entry->first, key)) {
            Link right = remove(n->right, key, removed);
            return removed ? balance(n->entry, n->left, std::move(right)) : n;
        }
        removed = true;
        if (!n->left) return n->right;
        if (!n->right) return n->left;
        Entry next;
        Link right = removeFirst(n->right, next);
        return balance(std::move(next), n->left, std::move(right));
    }

    Link root_;
    size_t size_ = 0;
    [[no_unique_address]] Compare less_;
};

/// A sequence with the sharing of SharedMap: items are added at the end and removed anywhere.
template <class T>
class SharedList {
    using Items = SharedMap<uint64_t, T>;

public:
    class Iterator {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;

        Iterator() = default;
        reference operator*() const { return at_->second; }
        pointer operator->() const { return &at_->second; }
        Iterator& operator++() {
            ++at_;
            return *this;
        }
        Iterator operator++(int) { return Iterator(at_++); }
        Iterator& operator--() {
            --at_;
            return *this;
        }
        Iterator operator--(int) { return Iterator(at_--); }
        friend bool operator==(const Iterator&, const Iterator&) = default;

    private:
        friend class SharedList;
        explicit Iterator(typename Items::Iterator at) : at_(at) {}
        typename Items::Iterator at_;
    };
    using const_iterator = Iterator;
    using iterator = Iterator;
    using reverse_iterator = std::reverse_iterator<Iterator>;

    size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    Iterator begin() const { return Iterator(items_.begin()); }
    Iterator end() const { return Iterator(items_.end()); }
    reverse_iterator rbegin() const { return reverse_iterator(end()); }
    reverse_iterator rend() const { return reverse_iterator(begin()); }
    bool contains(const T& item) const { return std::find(begin(), end(), item) != end(); }

    void append(T item) { items_.set(next_++, std::move(item)); }
    /// Removes every item equal to `item`.
    void erase(const T& item) {
        std::vector<uint64_t> places;
        for (const auto& [place, held] : items_)
            if (held == item) places.push_back(place);
        for (uint64_t place : places) items_.erase(place);
    }

private:
    Items items_;
    // Places only grow, so that the order of the places is the order of the items.
    uint64_t next_ = 0;
};

} // namespace TolvaCore
