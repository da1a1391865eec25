/*
 * Small independent helpers for the shell: proxy export text for a terminal, random text, colour
 * darkening, insets that follow the text scale, and the choice of a local IP address. They share
 * no state, except that contentInsets and cardInsets each keep the first value they compute.
 */
#include "shell/shell_utils.h"

#include <algorithm>
#include <random>

#include "platform/clipboard.h"

namespace corvanta::shell {

QString proxyEnvironmentText(int port)
{
    return QStringLiteral("export all_proxy=http://127.0.0.1:") + QString::number(port);
}

QCoro::Task<> copyProxyEnvironment(int port)
{
    auto task = platform::clipboard().setClipboardText(proxyEnvironmentText(port));
    co_await task;
}

QString randomString()
{
    static constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::mt19937 generator(std::random_device{}());
    // The length runs from 10 to 190 characters.
    const int length = 10 + std::uniform_int_distribution<int>(0, 180)(generator);
    std::uniform_int_distribution<int> kind(0, 1);
    // Added to 0x4E00 this spans 0x4E00 to 0x9FA5, so each ideograph fits in one QChar and the
    // length stays exact.
    std::uniform_int_distribution<int> ideograph(0, 20901);
    // sizeof counts the closing NUL: 63 bytes for 62 characters, so the last valid index is 61.
    std::uniform_int_distribution<int> letter(0, static_cast<int>(sizeof(alphabet)) - 2);
    QString out;
    out.reserve(length);
    for (int i = 0; i < length; ++i) {
        if (kind(generator) == 0)
            out += QChar(static_cast<char16_t>(0x4E00 + ideograph(generator)));
        else
            out += QLatin1Char(alphabet[letter(generator)]);
    }
    return out;
}

QColor darken(const QColor& color, int amount)
{
    if (amount <= 0)
        return color;
    // This black is opaque, whereas an amount of exactly 100 takes the path below and keeps the
    // colour's alpha.
    if (amount > 100)
        return QColor(0, 0, 0);
    const QColor hsl = color.toHsl();
    // The amount is subtracted in percentage points: lightness 0.5 with amount 20 gives 0.3, and
    // with 60 it is clamped to 0.
    const float lightness = std::clamp(hsl.lightnessF() - static_cast<float>(amount) / 100.0f, 0.0f, 1.0f);
    // A grey has no hue (-1), which fromHslF refuses.
    const float hue = std::max(hsl.hslHueF(), 0.0f);
    return QColor::fromHslF(hue, hsl.hslSaturationF(), lightness, hsl.alphaF()).convertTo(color.spec());
}

double textScaleAdjustment(double textScale)
{
    // Half of the enlargement is passed on: 1.5 gives 1.25. A scale below 1 gives 1, so insets
    // never shrink.
    return std::max(1.0, 1.0 + (textScale - 1.0) / 2.0);
}

QMarginsF contentInsetsFor(double textScale)
{
    const double f = textScaleAdjustment(textScale);
    return QMarginsF(16 * f, 24 * f, 8 * f, 8 * f);
}

QMarginsF cardInsetsFor(double textScale)
{
    const double f = textScaleAdjustment(textScale);
    return QMarginsF(16 * f, 16 * f, 16 * f, 16 * f);
}

const QMarginsF& contentInsets(double textScale)
{
    // Computed on the first call and kept for the process; later calls return the same margins
    // whatever scale they pass. Use contentInsetsFor for a fresh value.
    static const QMarginsF insets = contentInsetsFor(textScale);
    return insets;
}

const QMarginsF& cardInsets(double textScale)
{
    static const QMarginsF insets = cardInsetsFor(textScale);
    return insets;
}

namespace {
bool isPreferredInterface(const QString& name)
{
    const QString n = name.toLower();
    // "wlan" and "wi-fi" match anywhere in the name, the other two only as a whole, so "wlan1" is
    // preferred and "veth0" is not.
    return n.contains(QLatin1String("wlan")) || n.contains(QLatin1String("wi-fi")) || n == QLatin1String("en0") ||
           n == QLatin1String("eth0");
}

bool isIPv4(const QHostAddress& a)
{
    return a.protocol() == QAbstractSocket::IPv4Protocol;
}

bool hasIPv4(const platform::InterfaceEntry& e)
{
    return std::any_of(e.addresses.begin(), e.addresses.end(), isIPv4);
}
}  // namespace

QString pickLocalIpAddress(std::vector<platform::InterfaceEntry> interfaces)
{
    // The name outranks the address family: an "en0" with only IPv6 comes before another interface
    // with IPv4, and its IPv6 address is returned. Ties keep the order of the list.
    std::stable_sort(interfaces.begin(), interfaces.end(),
                     [](const platform::InterfaceEntry& a, const platform::InterfaceEntry& b) {
                         const bool pa = isPreferredInterface(a.name), pb = isPreferredInterface(b.name);
                         if (pa != pb)
                             return pa;
                         return hasIPv4(a) && !hasIPv4(b);
                     });
    for (platform::InterfaceEntry& e : interfaces) {
        if (e.addresses.empty())
            continue;
        // Moves IPv4 addresses to the front without reordering them otherwise, so an IPv6 address
        // is returned only when the interface has no IPv4.
        std::stable_partition(e.addresses.begin(), e.addresses.end(), isIPv4);
        return e.addresses.front().toString();
    }
    // Reached when no interface has an address; the result is a null string.
    return {};
}

QString getLocalIpAddress(const platform::NetworkInterfaces& interfaces)
{
    return pickLocalIpAddress(interfaces.list());
}

}  // namespace corvanta::shell
