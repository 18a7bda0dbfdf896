// SPDX-License-Identifier: GPL-3.0-or-later
// A hash table of small fixed-size keys kept in one array, for the sets a
// walk grows with every directory of a disc (directories met, names
// given): a slot is the key and its value, with no node, pointer or
// allocation of its own, where a std::set costs some 50 bytes more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <type_traits>
#include <vector>

// Open addressing with linear probing, at most two thirds full.  The keys
// come from a disc, so their hash starts from a value drawn once per table:
// no disc can choose keys that all fall on one probe run.  `Key` must be
// compared by its bytes alone (no padding).
template <typename Key, typename Value>
class flat_table {
  static_assert(std::is_trivially_copyable_v<Key> && std::has_unique_object_representations_v<Key>);

 public:
  flat_table() : basis_(0xcbf29ce484222325u ^ std::random_device{}()) {}

  // The value of `key`, null when the table does not hold it.
  Value* find(const Key& key) {
    if (slots_.empty()) return nullptr;
    slot& s = slots_[place(key)];
    return s.used ? &s.value : nullptr;
  }

  // Adds `key` with `value` unless it is there; true when it was added.
  bool insert(const Key& key, const Value& value = Value{}) {
    if ((count_ + 1) * 3 > slots_.size() * 2) grow();
    slot& s = slots_[place(key)];
    if (s.used) return false;
    s = {key, value, true};
    ++count_;
    return true;
  }

  // The value of `key`, added as Value{} when it was not there.
  Value& operator[](const Key& key) {
    insert(key);
    return *find(key);
  }

  size_t size() const { return count_; }

 private:
  struct slot {
    Key key;
    Value value;
    bool used;
  };

  // FNV-1a over the key's bytes, then mixed, so that keys alike in their
  // high bytes (block numbers, names of one stem) spread over the low bits
  // that choose the slot.
  uint64_t hash(const Key& key) const {
    unsigned char bytes[sizeof(Key)];
    memcpy(bytes, &key, sizeof(Key));
    uint64_t h = basis_;
    for (unsigned char b : bytes) h = (h ^ b) * 0x100000001b3u;
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdu;
    return h ^ (h >> 33);
  }

  // The slot holding `key`, or the free one where it would go.
  size_t place(const Key& key) const {
    size_t mask = slots_.size() - 1;
    size_t at = hash(key) & mask;
    while (slots_[at].used && memcmp(&slots_[at].key, &key, sizeof(Key)) != 0) at = (at + 1) & mask;
    return at;
  }

  void grow() {
    std::vector<slot> old(slots_.empty() ? 16 : slots_.size() * 2);
    old.swap(slots_);
    for (const slot& s : old)
      if (s.used) slots_[place(s.key)] = s;
  }

  uint64_t basis_;
  size_t count_ = 0;
  std::vector<slot> slots_;  // a power of two of them, or none
};
