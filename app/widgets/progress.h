#pragma once
// Circular and linear progress indicators: determinate with a value from 0 to
// 1, or indeterminate (no value) turning for as long as they are shown.
//
//   auto* ring = new CircularProgress(CircularProgressStyle::small(), this);
//   auto* bar = new LinearProgress(this);  bar->setValue(0.4);

#include <optional>

#include <QColor>
#include <QWidget>

namespace corvanta::widgets {

class AnimationController;

struct CircularProgressStyle {
    int diameter = 40;
    double stroke = 4;
    QColor color;  // the theme's primary colour when not set

    static CircularProgressStyle standard() { return {}; }
    // The spinner of a busy button.
    static CircularProgressStyle small()
    {
        CircularProgressStyle s;
        s.diameter = 18;
        s.stroke = 2;
        return s;
    }
};

class CircularProgress : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CircularProgress)

public:
    explicit CircularProgress(CircularProgressStyle style = CircularProgressStyle::standard(), QWidget* parent = nullptr);

    void setValue(std::optional<double> value);
    std::optional<double> value() const { return value_; }
    void setColor(const QColor& color);
    QSize sizeHint() const override { return {style_.diameter, style_.diameter}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void spin();

    CircularProgressStyle style_;
    std::optional<double> value_;
    AnimationController* turn_;
};

struct LinearProgressStyle {
    int height = 4;
    QColor color, trackColor;  // primary and surface-container-highest when not set
};

class LinearProgress : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LinearProgress)

public:
    explicit LinearProgress(QWidget* parent = nullptr, LinearProgressStyle style = {});

    void setValue(std::optional<double> value);
    std::optional<double> value() const { return value_; }
    QSize sizeHint() const override { return {120, style_.height}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void run();

    LinearProgressStyle style_;
    std::optional<double> value_;
    AnimationController* sweep_;
};

}  // namespace corvanta::widgets
