// Not called by a korvel run: library code, built and tested with the rest.
//
// Tovra::Isomorphism: a mutable one-to-one correspondence between the values
// of two element modules, kept as two hash tables (one per direction).
//
// A bijection is a handle: every copy of the C++ object names the same two
// tables, and the operations change them in place and return the same
// bijection; `copy` makes an independent one. As long as only these
// operations change it, x is bound to y forward exactly when y is bound to x
// backward, and no element has two partners.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/format.hpp"
#include "util/hashtblx.hpp"

namespace Tovra::Isomorphism {

template <class D, class R>
struct Make {
  using dom = typename D::t;
  using ran = typename R::t;
  using forward_table = Hashtblx::Table<dom, ran, Hashtblx::ModuleHash<D>, Hashtblx::ModuleEqual<D>>;
  using backward_table = Hashtblx::Table<ran, dom, Hashtblx::ModuleHash<R>, Hashtblx::ModuleEqual<R>>;

  struct t {
    forward_table forward;
    backward_table backward;
  };

  // Binds x <-> y when neither is bound yet; otherwise nothing changes.
  static t add(const dom& x, const ran& y, t b) {
    if (b.forward.mem(x) || b.backward.mem(y)) return b;
    b.backward.replace(y, x);
    b.forward.replace(x, y);
    return b;
  }
  static t empty(int n) {
    std::size_t size = n < 0 ? 0 : static_cast<std::size_t>(n);
    return t{forward_table(size), backward_table(size)};
  }
  // Afterwards x <-> y is the only pair that involves x or y.
  static t replace(const dom& x, const ran& y, t b) {
    if (const ran* old = b.forward.find_opt(x)) {
      ran y_old = *old;
      b.backward.remove(y_old);
    }
    if (const dom* old = b.backward.find_opt(y)) {
      dom x_old = *old;
      b.forward.remove(x_old);
    }
    b.backward.replace(y, x);
    b.forward.replace(x, y);
    return b;
  }
  template <class F, class A>
  static A fold(F&& f, A init, const t& b) {
    return b.forward.fold(std::forward<F>(f), std::move(init));
  }
  template <class F>
  static void iter(F&& f, const t& b) {
    b.forward.iter(std::forward<F>(f));
  }
  template <class F>
  static void iteri(F&& f, const t& b) {
    int i = 0;
    b.forward.iter([&](const dom& x, const ran& y) { std::invoke(f, i++, x, y); });
  }
  static bool mem_dom(const dom& x, const t& b) { return b.forward.mem(x); }
  static bool mem_ran(const ran& y, const t& b) { return b.backward.mem(y); }
  static const dom& find_dom(const ran& y, const t& b) { return b.backward.find(y); }
  static const ran& find_ran(const dom& x, const t& b) { return b.forward.find(x); }
  static t clear(t b) {
    b.backward.clear();
    b.forward.clear();
    return b;
  }
  static t copy(const t& b) {
    forward_table f(static_cast<std::size_t>(b.forward.length()));
    b.forward.iter([&f](const dom& x, const ran& y) {
      dom cx = D::copy(x);
      if (!f.mem(cx)) f.add(cx, R::copy(y));
    });
    backward_table g(static_cast<std::size_t>(b.backward.length()));
    b.backward.iter([&g](const ran& y, const dom& x) {
      ran cy = R::copy(y);
      if (!g.mem(cy)) g.add(cy, D::copy(x));
    });
    return t{f, g};
  }
  // The keys of a table are distinct by construction, so no duplicate
  // removal is needed; the order follows the table's iteration.
  static std::vector<dom> domain(const t& b) {
    std::vector<dom> l;
    l.reserve(static_cast<std::size_t>(b.forward.length()));
    b.forward.iter([&l](const dom& x, const ran&) { l.push_back(x); });
    return l;
  }
  static std::vector<ran> range(const t& b) {
    std::vector<ran> l;
    l.reserve(static_cast<std::size_t>(b.backward.length()));
    b.backward.iter([&l](const ran& y, const dom&) { l.push_back(y); });
    return l;
  }
  static int size(const t& b) { return b.forward.length(); }
  // One box, one pair per line: "@[%a@ <->@ %a@]", later ones after "@\n".
  static void fprintf(platform::Formatter& ppf, const t& b) {
    auto body = [](platform::Formatter& f, const t& x) {
      iteri(
          [&f](int i, const dom& d, const ran& r) {
            platform::fprintf(f, i == 0 ? "@[%a@ <->@ %a@]" : "@\n@[%a@ <->@ %a@]",
                              platform::pr(D::fprintf, d), platform::pr(R::fprintf, r));
          },
          x);
    };
    platform::fprintf(ppf, "@[%a@]", platform::pr(body, b));
  }
  static std::string to_string(const t& b) { return platform::to_string(fprintf, b); }
};

}  // namespace Tovra::Isomorphism
