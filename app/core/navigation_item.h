#pragma once
// A navigation entry. The page and its icon stay out of app/core: the entry
// holds the icon's code point in the icon font and a factory for the page.

#include <optional>
#include <vector>

#include <QString>

#include "base/record.h"
#include "core/enums.h"
#include "core/widget_factory.h"

namespace corvanta::core {

// Builds the page under parent; the caller owns it through the parent.
using PageFactory = WidgetFactory;

struct NavigationItem {
    IconCode icon = 0;
    PageLabel label = PageLabel::dashboard;
    std::optional<QString> description;  // message key, e.g. "logsDesc"
    PageFactory builder;
    bool keep = false;
    std::optional<QString> path;
    std::vector<NavigationItemMode> modes;  // none: shown nowhere

    static constexpr std::string_view typeName = "NavigationItem";
    static constexpr auto fields = std::tuple{
        base::field("icon", &NavigationItem::icon),
        base::field("label", &NavigationItem::label),
        base::field("description", &NavigationItem::description),
        base::field("builder", &NavigationItem::builder),
        base::field("keep", &NavigationItem::keep),
        base::field("path", &NavigationItem::path),
        base::field("modes", &NavigationItem::modes),
    };
    bool operator==(const NavigationItem&) const = default;
};

}  // namespace corvanta::core
