/*
 * Decides which links may leave the game and passes the accepted ones to the system. Open runs
 * IsAllowed first; a refusal ends in a log line carrying the reason, and only an accepted URL
 * reaches the current opener or, when none is set, SystemOpenUrl. IsWebPage applies the same check
 * and then narrows it to http and https. The opener is the one piece of shared state, replaced
 * through SetOpener.
 */
#include "platform/services/links.h"

#include <utility>

#include "platform/core/log.h"
#include "platform/services/system_hooks.h"

namespace tov {
namespace {

struct Scheme {
  std::string_view name;
  bool web;  // needs an "//host" part
};

constexpr Scheme kSchemes[] = {
    {"http", true}, {"https", true}, {"market", false}, {"amzn", false}, {"fb", false},
};

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The length test comes first, so b[i] is in range for every i below a.size(). Only A to Z are
// folded, which is enough for scheme names.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// Built on first use. While it is empty, Open falls back to SystemOpenUrl, so setting an empty
// opener restores the system's.
Links::Opener& CurrentOpener() {
  static Links::Opener opener;
  return opener;
}

// Returns false so that IsAllowed can refuse and give the reason in one statement; `why` may be
// null.
bool Refuse(std::string* why, std::string reason) {
  if (why) *why = std::move(reason);
  return false;
}

// The URL as it can be shown in a log line: control bytes escaped, cut when long.
std::string Printable(std::string_view url) {
  std::string out;
  static constexpr char kHex[] = "0123456789abcdef";
  for (unsigned char c : url.substr(0, 200)) {
    if (c < 0x20 || c >= 0x7f) {
      // Byte 0x0a becomes \x0a: the high half (0) and the low half (10) each pick one digit from
      // kHex.
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  if (url.size() > 200) out += "...";
  return out;
}

}  // namespace

bool Links::IsAllowed(std::string_view url, std::string* why) {
  if (url.empty()) return Refuse(why, "empty");
  if (url.size() > kMaxLength) return Refuse(why, "longer than " + std::to_string(kMaxLength));
  for (unsigned char c : url)
    if (c <= 0x20 || c >= 0x7f || c == '\\')
      return Refuse(why, "contains a space, a backslash, a control or a non-ASCII character");
  const std::size_t colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return Refuse(why, "has no scheme");
  const std::string_view scheme = url.substr(0, colon);
  const Scheme* found = nullptr;
  for (const Scheme& s : kSchemes)
    if (SameIgnoringCase(s.name, scheme)) found = &s;
  if (!found) return Refuse(why, "scheme \"" + std::string(scheme) + "\" is not allowed");
  std::string_view rest = url.substr(colon + 1);
  if (rest.substr(0, 2) != "//") return Refuse(why, "no \"//\" after the scheme");
  rest.remove_prefix(2);
  if (found->web) {
    // The host ends at the first '/', '?' or '#'; with none of them find_first_of gives npos and
    // the whole rest is the host. A port stays part of it.
    const std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
    if (host.empty()) return Refuse(why, "no host");
    // "https://store.example@elsewhere" reads as one site and opens another.
    if (host.find('@') != std::string_view::npos) return Refuse(why, "user name in the host");
  } else if (rest.empty()) {
    return Refuse(why, "nothing after the scheme");
  }
  return true;
}

bool Links::IsWebPage(std::string_view url) {
  if (!IsAllowed(url)) return false;
  const std::string_view scheme = url.substr(0, url.find(':'));
  return SameIgnoringCase(scheme, "http") || SameIgnoringCase(scheme, "https");
}

bool Links::Open(std::string_view url) {
  std::string why;
  if (!IsAllowed(url, &why)) {
    Debug::Log("links: refused to open \"" + Printable(url) + "\": " + why);
    return false;
  }
  const std::string text(url);
  const Opener& opener = CurrentOpener();
  const bool taken = opener ? opener(text) : SystemOpenUrl(text);
  // The text needs no escaping here, since IsAllowed let only printable ASCII through.
  if (!taken) Debug::Log("links: the system could not open " + text);
  return taken;
}

void Links::SetOpener(Opener opener) { CurrentOpener() = std::move(opener); }

}  // namespace tov
