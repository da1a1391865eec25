/*
 * Looks up one of four short texts by enum value and locale name in a constant table. The name is
 * normalised to underscores, the rows are tried in order, and the first row serves as the
 * fallback. Tool tips take the same path through a function that asks again for the active locale.
 */
#include "widgets/kit_texts.h"

#include <array>

#include "l10n/message_lookup.h"
#include "widgets/locale_texts.h"

namespace corvanta::widgets {

namespace {

// The texts stand in the order of the KitText enumerators, whose values index this array directly.
struct Row {
    const char* locale;
    std::array<const char*, 4> texts;  // dismiss, back, close, clear
};

// zh_TW before zh: the first row whose locale prefixes the name wins.
constexpr Row rows[] = {
    {"en", {"Dismiss", "Back", "Close", "Clear"}},
    {"ja", {"閉じる", "戻る", "閉じる", "消去"}},
    {"ko", {"닫기", "뒤로", "닫기", "지우기"}},
    {"ru", {"Закрыть", "Назад", "Закрыть", "Очистить"}},
    {"vi", {"Bỏ qua", "Quay lại", "Đóng", "Xóa"}},
    {"zh_TW", {"關閉", "返回", "關閉", "清除"}},
    {"zh_Hant", {"關閉", "返回", "關閉", "清除"}},
    {"zh", {"关闭", "返回", "关闭", "清除"}},
};

}  // namespace

QString kitText(KitText text, const QString& localeName)
{
    const auto index = static_cast<std::size_t>(text);
    const QString name = QString(localeName).replace(QLatin1Char('-'), QLatin1Char('_'));
    for (const Row& row : rows) {
        const QString prefix = QString::fromLatin1(row.locale);
        // A whole subtag must match: "zh-Hant-HK" becomes "zh_Hant_HK" and finds "zh_Hant", while
        // "kok" does not find "ko".
        if (name == prefix || name.startsWith(prefix + QLatin1Char('_')))
            return QString::fromUtf8(row.texts[index]);
    }
    return QString::fromUtf8(rows[0].texts[index]);
}

QString kitText(KitText text)
{
    return kitText(text, l10n::activeLocaleName());
}

void setKitToolTip(QWidget* widget, KitText text)
{
    setToolTip(widget, l10n::Text::composed([text] { return kitText(text); }));
}

}  // namespace corvanta::widgets
