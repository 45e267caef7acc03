#pragma once
// The small expression language of formula fields: text parsed once against variable names into
// an immutable tree, then evaluated many times with one number per variable.
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace TolvaCore {

class Formula {
public:
    /// A parse error; the message is a complete sentence for the user.
    struct Failure : std::runtime_error {
        explicit Failure(const std::string& message) : std::runtime_error(message) {}
        std::string message() const { return what(); }
        friend bool operator==(const Failure& a, const Failure& b) { return a.message() == b.message(); }
    };

    struct Node;
    using NodeRef = std::shared_ptr<const Node>;

    /// One expression of the tree; operator characters are the plain ASCII ones.
    struct Node {
        struct Number {
            double value = 0;
        };
        struct Variable {
            int index = 0;
        };
        struct Unary {
            char op = '-';
            NodeRef operand;
        };
        struct Binary {
            char op = '+';
            NodeRef left, right;
        };
        struct Call {
            std::string name;
            std::vector<NodeRef> arguments;
        };
        std::variant<Number, Variable, Unary, Binary, Call> value;

        /// Never fails: problems come out as infinities or NaN. A missing value reads as NaN.
        double evaluate(std::span<const double> values) const;
    };

    /// Parses `text`; every name of `variables` may be used in it. Throws `Failure`.
    static Formula parse(std::string_view text, std::vector<std::string> variables);

    double evaluate(std::span<const double> values) const { return root_->evaluate(values); }
    const Node& root() const { return *root_; }
    const std::vector<std::string>& variables() const { return variables_; }

    /// Deepest nesting of parentheses, signs, powers and calls a text may have.
    static constexpr int maxDepth = 256;

private:
    Formula(NodeRef root, std::vector<std::string> variables)
        : root_(std::move(root)), variables_(std::move(variables)) {}
    NodeRef root_;
    std::vector<std::string> variables_;
};

} // namespace TolvaCore
