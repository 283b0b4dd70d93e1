#pragma once

#include <QHashFunctions>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <unordered_map>
#include <utility>

namespace tessel {

// Turns a key into the form in which keys are hashed and compared, with an
// optional hash and equality of its own over that form.
class TStringComparer {
 public:
  using TConvert = std::function<QString(const QString&)>;
  using THash = std::function<size_t(const QString&)>;
  using TEqual = std::function<bool(const QString&, const QString&)>;

  explicit TStringComparer(TConvert convert, THash hash = {}, TEqual equal = {})
      : Convert(std::move(convert)), Hash(std::move(hash)), Equal(std::move(equal)) {}

  QString Key(const QString& text) const { return Convert ? Convert(text) : text; }
  size_t HashOf(const QString& key) const { return Hash ? Hash(key) : qHash(key); }
  bool Same(const QString& a, const QString& b) const { return Equal ? Equal(a, b) : a == b; }

 private:
  TConvert Convert;
  THash Hash;
  TEqual Equal;
};

// Keys upper-cased by the user's locale (linguistic, not ASCII), so "straße"
// and "STRASSE" are one key wherever the locale says so.
class TCaseInsensitiveComparer : public TStringComparer {
 public:
  TCaseInsensitiveComparer(THash hash = {}, TEqual equal = {})
      : TStringComparer([](const QString& text) { return QLocale().toUpper(text); }, std::move(hash),
                        std::move(equal)) {}
};

// A dictionary keyed by text without regard to letter case. A later store
// under an equal key replaces the value; the key is kept as first written.
template <typename TValue>
class TLookup {
 public:
  explicit TLookup(size_t capacity = 0, TStringComparer comparer = TCaseInsensitiveComparer())
      : Comparer(std::move(comparer)), Items(capacity, THasher{&Comparer}, TEqualKeys{&Comparer}) {}
  TLookup(const TLookup&) = delete;
  TLookup& operator=(const TLookup&) = delete;

  void Store(const QString& key, TValue value) {
    const QString converted = Comparer.Key(key);
    auto found = Items.find(converted);
    if (found != Items.end())
      found->second.second = std::move(value);
    else
      Items.emplace(converted, std::make_pair(key, std::move(value)));
  }

  std::optional<TValue> Find(const QString& key) const {
    auto found = Items.find(Comparer.Key(key));
    if (found == Items.end()) return std::nullopt;
    return found->second.second;
  }

  bool Contains(const QString& key) const { return Items.count(Comparer.Key(key)) != 0; }
  size_t Count() const { return Items.size(); }

  QStringList Keys() const {
    QStringList keys;
    for (const auto& item : Items) keys.append(item.second.first);
    return keys;
  }

 private:
  struct THasher {
    const TStringComparer* Comparer;
    size_t operator()(const QString& key) const { return Comparer->HashOf(key); }
  };
  struct TEqualKeys {
    const TStringComparer* Comparer;
    bool operator()(const QString& a, const QString& b) const { return Comparer->Same(a, b); }
  };

  TStringComparer Comparer;
  std::unordered_map<QString, std::pair<QString, TValue>, THasher, TEqualKeys> Items;
};

}  // namespace tessel
