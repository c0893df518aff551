#pragma once
// A run-time value that a copied component must not inherit (a held pointer, a pressed
// state): copying yields the default value.
#include <utility>

namespace tov::ui {

template <class T>
struct Transient {
  T value{};
  Transient() = default;
  explicit Transient(T v) : value(std::move(v)), initial_(value) {}
  Transient(const Transient& other) : value(other.initial_), initial_(other.initial_) {}
  Transient& operator=(const Transient&) { return *this; }

 private:
  T initial_{};
};

}  // namespace tov::ui
