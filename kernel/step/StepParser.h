#pragma once
// The clear-text exchange file (ISO 10303-21) read into a table of entity instances: a one-pass
// scanner over the raw bytes that neither checks types against a schema nor resolves references.
#include <cstdint>
#include <utility>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace TolvaKernel {

/// One parameter of an entity instance.
struct StepValue {
    struct Int {
        std::int64_t value = 0;
        friend bool operator==(const Int&, const Int&) = default;
    };
    struct Real {
        double value = 0;
        friend bool operator==(const Real&, const Real&) = default;
    };
    struct String {
        std::string text;
        friend bool operator==(const String&, const String&) = default;
    };
    struct Enumeration {
        std::string text; ///< between the points, case kept
        friend bool operator==(const Enumeration&, const Enumeration&) = default;
    };
    struct Ref {
        std::int64_t id = 0;
        friend bool operator==(const Ref&, const Ref&) = default;
    };
    struct List {
        std::vector<StepValue> items;
        friend bool operator==(const List&, const List&) = default;
    };
    struct Typed {
        std::string name; ///< upper case
        std::vector<StepValue> args;
        friend bool operator==(const Typed&, const Typed&) = default;
    };
    struct Null {
        friend bool operator==(const Null&, const Null&) = default;
    };
    struct Derived {
        friend bool operator==(const Derived&, const Derived&) = default;
    };

    std::variant<Int, Real, String, Enumeration, Ref, List, Typed, Null, Derived> value{Null{}};
    friend bool operator==(const StepValue&, const StepValue&) = default;

    template <class T>
    bool is() const {
        return std::holds_alternative<T>(value);
    }
    template <class T>
    const T& get() const {
        return std::get<T>(value);
    }

    /// An integer or real; a typed measure gives its first argument's number.
    std::optional<double> number() const;
    /// `.T.` true, `.F.` false, anything else nothing.
    std::optional<bool> boolean() const;
    /// The references of a list, other elements skipped; empty for anything but a list.
    std::vector<std::int64_t> refs() const;
    /// The numbers of a list truncated toward zero and held to −1...10000 (NaN gives −1).
    std::vector<int> ints() const;
    /// The numbers of a list as they are.
    std::vector<double> doubles() const;
};

/// One entity instance: one part for a simple instance, one per partial record (in file order)
/// for a complex one.
struct StepEntity {
    struct Part {
        std::string type; ///< upper case
        std::vector<StepValue> args;
        friend bool operator==(const Part&, const Part&) = default;
    };
    std::vector<Part> parts;
    friend bool operator==(const StepEntity&, const StepEntity&) = default;

    /// The arguments of the first part of that type.
    const std::vector<StepValue>* args(const std::string& type) const;
    bool has(const std::string& type) const;
};

/// Entity instances by number, listed in increasing number; a number given twice in the file
/// keeps its later instance.
class StepTable {
public:
    using Entry = std::pair<std::int64_t, StepEntity>;
    const StepEntity* find(std::int64_t id) const;
    /// The instance with that number; std::out_of_range when there is none.
    const StepEntity& at(std::int64_t id) const;
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
    std::vector<Entry>::const_iterator end() const { return entries_.end(); }

private:
    friend class StepParser;
    std::vector<Entry> entries_;
};

/// The parser of one file; failures are `KernelError`s of kind io whose sentence names the byte
/// offset where it has one.
class StepParser {
public:
    explicit StepParser(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    StepTable parse();

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
    int depth_ = 0;
    // The values of the lists being read, innermost last: each list takes its own once, at the
    // size it ends with, instead of growing one value at a time.
    std::vector<StepValue> pending_;

    bool atEnd() const { return pos_ >= bytes_.size(); }
    void skipSpace();
    bool accept(std::string_view keyword);
    std::optional<std::size_t> findData(std::size_t from) const;
    std::int64_t entityNumber();
    std::string keyword();
    std::vector<StepValue> list();
    StepValue value();
    std::string quotedString();
    StepValue number();
    std::string textUntil(std::uint8_t end);
};

} // namespace TolvaKernel
