/*
 * Turns a value into text and a type into its printed name, choosing the branch for each type at
 * compile time. textForm starts with an empty string and appendText writes into it; records,
 * lists, maps and optionals call appendText again for their contents, so a nested value of any
 * shape grows one string from left to right. Records take their heading from typeNameOf, which
 * recurses through type arguments in the same way. Both chains take the first branch that fits, so
 * their order matters, and a type that fits none does not compile.
 */
#pragma once
// The text form of records and their field values, as logs and the log
// export show them:
//
//   textForm(delay);    // "Delay(name: a b, url: http://x, value: null)"
//   textForm(result);   // "Result<Json>(data: {a: 1}, type: ResultType.success, message: )"
//
// Texts print without quotes, absent values as "null", enumerations as
// "Enum.value", doubles keep a decimal point ("1.0"), lists as "[a, b]", maps
// as "{k: v}", sets as "{a, b}", a FixedList as the list of its entries,
// secret fields as "***", JSON nested past maxJsonDepth with "..." for the
// deeper levels. Generic records put their type arguments in angle brackets
// after the type name.

#include <QDateTime>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include "base/callback.h"
#include "base/enum_traits.h"
#include "base/number.h"
#include "base/record.h"

namespace corvanta::base {

namespace detail {
void appendDouble(QString& out, double value);
void appendDateTime(QString& out, const QDateTime& value);
void appendMicroseconds(QString& out, std::int64_t us);
void appendJsonText(QString& out, const Json& value);
void appendCodePoint(QString& out, char32_t codePoint);

// Takes each byte as one Latin-1 character and passes the length along, so the view needs no
// terminating zero.
inline QString latin1(std::string_view text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}
}  // namespace detail

// The name a type argument prints as: records and enumerations by their own
// names, "String", "int", "double", "bool", "Json", "List<X>", "Map<K, V>",
// "X?" for optional values.
template <typename T>
QString typeNameOf();

namespace detail {
// The pointer only carries the argument types for deduction and is not read, so the caller passes
// null and no tuple is built. The braces keep the names in the order of the arguments.
template <typename... A>
QString typeNameList(std::tuple<A...>*)
{
    QStringList names{typeNameOf<A>()...};
    return names.join(QStringLiteral(", "));
}
}  // namespace detail

template <typename T>
QString typeNameOf()
{
    using namespace detail;
    // Must come before the Record branch, which prints the bare name: a generic record that also
    // fits Record would lose its "<...>".
    if constexpr (GenericRecord<T>) {
        return latin1(T::typeName) + QLatin1Char('<')
               + typeNameList(static_cast<typename T::TypeArguments*>(nullptr)) + QLatin1Char('>');
    } else if constexpr (Record<T>) {
        return detail::latin1(T::typeName);
    } else if constexpr (NamedEnum<T>) {
        return detail::latin1(EnumTraits<T>::typeName);
    } else if constexpr (std::is_same_v<T, QString>) {
        return QStringLiteral("String");
    } else if constexpr (std::is_same_v<T, bool>) {
        // bool counts as an integral type too, so it has to be caught before the next test or it
        // would be named "int".
        return QStringLiteral("bool");
    } else if constexpr (std::is_integral_v<T>) {
        return QStringLiteral("int");
    } else if constexpr (std::is_floating_point_v<T>) {
        return QStringLiteral("double");
    } else if constexpr (std::is_same_v<T, Json>) {
        return QStringLiteral("Json");
    } else if constexpr (std::is_same_v<T, Number>) {
        return QStringLiteral("Number");
    } else if constexpr (std::is_same_v<T, QDateTime>) {
        return QStringLiteral("DateTime");
    } else if constexpr (std::is_same_v<T, QSizeF>) {
        return QStringLiteral("Size");
    } else if constexpr (IsDuration<T>::value) {
        return QStringLiteral("Duration");
    } else if constexpr (IsCallback<T>::value) {
        return QStringLiteral("Function");
    } else if constexpr (IsOptional<T>::value) {
        // The mark follows the complete inner name: an optional list of int is "List<int>?", a
        // list of optional int "List<int?>".
        return typeNameOf<typename T::value_type>() + QLatin1Char('?');
    } else if constexpr (IsVector<T>::value) {
        return QStringLiteral("List<") + typeNameOf<typename T::value_type>() + QLatin1Char('>');
    } else if constexpr (IsSet<T>::value) {
        return QStringLiteral("Set<") + typeNameOf<typename T::value_type>() + QLatin1Char('>');
    } else if constexpr (IsFixedList<T>::value) {
        return QStringLiteral("FixedList<") + typeNameOf<typename T::value_type>() + QLatin1Char('>');
    } else if constexpr (IsOrderedMap<T>::value) {
        using V = std::remove_cvref_t<decltype(std::declval<T>().at(QString()))>;
        // V is stripped of const and reference, since the tests above compare bare types and would
        // not match what at() returns by reference. The key type is fixed, as at() is asked with a
        // QString.
        return QStringLiteral("Map<String, ") + typeNameOf<V>() + QLatin1Char('>');
    } else {
        // The condition depends on T, so it fails only when this branch is really chosen, not when
        // the template is parsed.
        static_assert(alwaysFalse<T>, "no type name for this type");
    }
}

// Declared ahead of its definition because the two helpers below call it for their contents while
// it calls them in turn.
template <typename M>
void appendText(QString& out, const M& value);

namespace detail {
// An empty range leaves just the bracket pair, such as "[]".
template <typename Range>
void appendList(QString& out, const Range& items, QChar open, QChar close)
{
    out += open;
    bool first = true;
    for (const auto& item : items) {
        if (!first)
            out += QStringLiteral(", ");
        first = false;
        appendText(out, item);
    }
    out += close;
}

// Fields appear in the order in which forEachField visits them, separated by ", ".
template <Record T>
void appendRecord(QString& out, const T& value)
{
    out += typeNameOf<T>();
    out += QLatin1Char('(');
    bool first = true;
    forEachField<T>([&](const auto& f) {
        if (!first)
            out += QStringLiteral(", ");
        first = false;
        out += latin1(f.name);
        out += QStringLiteral(": ");
        const auto& member = value.*f.member;
        // Only an empty optional counts as absent. A secret that is not set therefore prints
        // "null", while one that is set prints "***" even when it holds an empty string.
        bool absent = false;
        if constexpr (IsOptional<std::remove_cvref_t<decltype(member)>>::value)
            absent = !member.has_value();
        if (f.isSecret && !absent)
            out += QStringLiteral("***");
        else
            appendText(out, member);
    });
    out += QLatin1Char(')');
}
}  // namespace detail

template <typename M>
void appendText(QString& out, const M& value)
{
    using namespace detail;
    if constexpr (Record<M>) {
        appendRecord(out, value);
    } else if constexpr (NamedEnum<M>) {
        out += enumText(value);
    } else if constexpr (std::is_same_v<M, QString>) {
        out += value;
    } else if constexpr (std::is_same_v<M, bool>) {
        // bool and char32_t are handled ahead of the integral branch, which would accept both:
        // U'A' would print as "65" instead of "U+0041".
        out += value ? QStringLiteral("true") : QStringLiteral("false");
    } else if constexpr (std::is_same_v<M, char32_t>) {
        appendCodePoint(out, value);
    } else if constexpr (std::is_integral_v<M>) {
        out += QString::number(value);
    } else if constexpr (std::is_floating_point_v<M>) {
        // A float is widened first and prints the digits of the double: 0.1f gives
        // "0.10000000149011612".
        appendDouble(out, static_cast<double>(value));
    } else if constexpr (std::is_same_v<M, Number>) {
        // Keeps the two kinds apart in the text: an integer 1 prints "1", a floating-point 1
        // prints "1.0".
        if (value.isInteger())
            out += QString::number(value.toInt());
        else
            appendDouble(out, value.toDouble());
    } else if constexpr (std::is_same_v<M, Json>) {
        appendJsonText(out, value);
    } else if constexpr (std::is_same_v<M, QDateTime>) {
        appendDateTime(out, value);
    } else if constexpr (std::is_same_v<M, QSizeF>) {
        out += QStringLiteral("Size(");
        appendDouble(out, value.width());
        out += QStringLiteral(", ");
        appendDouble(out, value.height());
        out += QLatin1Char(')');
    } else if constexpr (IsDuration<M>::value) {
        // duration_cast cuts toward zero, so 1500 ns prints as one microsecond.
        appendMicroseconds(out, std::chrono::duration_cast<std::chrono::microseconds>(value).count());
    } else if constexpr (IsCallback<M>::value) {
        out += value ? QStringLiteral("Function") : QStringLiteral("null");
    } else if constexpr (IsOptional<M>::value) {
        // An optional string that holds "" prints nothing, which differs from the "null" of an
        // empty optional.
        if (value)
            appendText(out, *value);
        else
            out += QStringLiteral("null");
    } else if constexpr (IsVector<M>::value) {
        appendList(out, value, QLatin1Char('['), QLatin1Char(']'));
    } else if constexpr (IsFixedList<M>::value) {
        appendList(out, value.items(), QLatin1Char('['), QLatin1Char(']'));
    } else if constexpr (IsSet<M>::value) {
        appendList(out, value, QLatin1Char('{'), QLatin1Char('}'));
    } else if constexpr (IsOrderedMap<M>::value) {
        out += QLatin1Char('{');
        bool first = true;
        for (const auto& [key, element] : value) {
            if (!first)
                out += QStringLiteral(", ");
            first = false;
            // Keys go in as they are, like string values, with no escaping. A key or string
            // containing ", " or ": " looks like a separator, so the text is for reading and not
            // for parsing back.
            out += key;
            out += QStringLiteral(": ");
            appendText(out, element);
        }
        out += QLatin1Char('}');
    } else {
        static_assert(alwaysFalse<M>, "no text form for this type");
    }
}

template <typename T>
QString textForm(const T& value)
{
    QString out;
    appendText(out, value);
    return out;
}

}  // namespace corvanta::base
