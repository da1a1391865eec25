#pragma once
// A plan's content on its card: a JSON list of features as rows of a check
// or a cross before a text of at most three lines, laid out once per width;
// any other content as the compact rich text.
//
//   QWidget* content = buildPlanContent(*plan->content, narrow);

#include <vector>

#include <QStaticText>
#include <QStringList>
#include <QWidget>

#include "commerce/plans/plans_state.h"

namespace corvanta::commerce {

// A content given as a JSON list: one row per feature, a check or a cross
// before its text of at most three lines.
class PlanFeatureList : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlanFeatureList)

public:
    PlanFeatureList(std::vector<PlanFeatureItem> items, bool narrow, QWidget* parent = nullptr);

    const std::vector<PlanFeatureItem>& items() const { return items_; }
    // The lines row shows at width (after the ellipsis).
    QStringList linesOf(int row, int width) const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {40, 0}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Laid {
        int width = -1;
        std::vector<QStringList> rows;
        std::vector<std::vector<QStaticText>> statics;
        int height = 0;
    };
    const Laid& layoutFor(int width) const;
    QFont textFont() const;
    double lineHeight() const;

    std::vector<PlanFeatureItem> items_;
    bool narrow_;
    mutable Laid laid_;
};

// A feature list for a JSON list of objects, else the compact rich text.
QWidget* buildPlanContent(const QString& content, bool narrow, QWidget* parent = nullptr);

}  // namespace corvanta::commerce
